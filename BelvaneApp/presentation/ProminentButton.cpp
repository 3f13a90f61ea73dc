#include "BelvaneApp/presentation/ProminentButton.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVariant>

namespace belvane {

namespace {

constexpr char faceProperty[] = "belvane.prominentFace";
constexpr char ringProperty[] = "belvane.prominentFocusRing";
constexpr double kOuterWidth = 2;
constexpr double kInnerWidth = 1;

// The style sheet's own focus frame is a faint rectangle inside the filled
// face. The ring is drawn over the face's edge instead: an outer line in the
// palette's highlight (its text colour where the highlight is too faint) sets
// the button off from the window, an inner white line (black on a pale tint)
// sets the ring off from the face. Like Fusion's frame it shows once the
// keyboard has moved the focus.
class FocusRing final : public QObject {
public:
    explicit FocusRing(QAbstractButton* button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = static_cast<QAbstractButton*>(watched);
        const QColor face = button->property(faceProperty).value<QColor>();
        if (event->type() != QEvent::Paint || !face.isValid() || !button->hasFocus()
            || !button->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return false;
        // The button paints itself first; the ring lies over it.
        static_cast<QObject*>(button)->event(event);
        paintRing(button, face);
        return true;
    }

private:
    static void paintRing(QAbstractButton* button, const QColor& face)
    {
        // The style sheet puts the tint into the button's own palette; the
        // window's colours are its parent's.
        const QWidget* around = button->parentWidget() ? button->parentWidget() : button;
        const QPalette& palette = around->palette();
        QColor outer = palette.color(QPalette::Highlight);
        if (theme::contrastRatio(outer, palette.color(QPalette::Window)) < 3)
            outer = palette.color(QPalette::WindowText);
        // White like the text on the face, which the tints are chosen for.
        const QColor inner = theme::contrastRatio(Qt::white, face) >= 3 ? QColor(Qt::white) : QColor(Qt::black);

        QPainter painter(button);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        const QRectF bounds = QRectF(button->rect());
        const double outerInset = kOuterWidth / 2;
        painter.setPen(QPen(outer, kOuterWidth));
        painter.drawRoundedRect(bounds.adjusted(outerInset, outerInset, -outerInset, -outerInset), metrics::buttonRadius,
                                metrics::buttonRadius);
        const double innerInset = kOuterWidth + kInnerWidth / 2;
        painter.setPen(QPen(inner, kInnerWidth));
        painter.drawRoundedRect(bounds.adjusted(innerInset, innerInset, -innerInset, -innerInset),
                                metrics::buttonRadius - kOuterWidth, metrics::buttonRadius - kOuterWidth);
    }
};

} // namespace

void makeProminent(QAbstractButton* button, const QColor& tint, const QString& symbol)
{
    // A style sheet, because Fusion draws a palette's button colour as a pale
    // gradient and the prominent button must read as filled.
    const QString sheet = QStringLiteral(
        "QAbstractButton { background-color: %1; color: white; border: 1px solid %2; border-radius: 5px;"
        " padding: 4px 12px; outline: none; }"
        "QAbstractButton:hover { background-color: %3; }"
        "QAbstractButton:pressed { background-color: %2; }"
        "QAbstractButton:disabled { background-color: %4; border-color: %4; color: rgba(255, 255, 255, 190); }"
        "QAbstractButton::menu-indicator { image: none; }");
    QColor disabled = tint;
    disabled.setAlphaF(0.4F);
    button->setStyleSheet(sheet.arg(tint.name(), tint.darker(125).name(), tint.lighter(108).name(),
                                    disabled.name(QColor::HexArgb)));
    button->setProperty(faceProperty, tint);
    if (!button->property(ringProperty).toBool()) {
        new FocusRing(button);
        button->setProperty(ringProperty, true);
    }
    if (!symbol.isEmpty())
        setProminentSymbol(button, symbol);
}

void clearProminent(QAbstractButton* button)
{
    button->setStyleSheet(QString());
    button->setProperty(faceProperty, QVariant());
}

void setProminentSymbol(QAbstractButton* button, const QString& symbol)
{
    button->setIcon(symbolIcon(symbol, Qt::white));
}

} // namespace belvane
