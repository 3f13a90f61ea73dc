/*
 * Paints numbered circles with titles, joined by arrows, from a fixed list of titles. The size
 * hint adds up the same circle, gap, arrow and text widths that painting steps through, so a
 * change to one must be made in the other. The policy is fixed in both directions, which makes
 * that hint the size a layout gives.
 */
#include "BelvaneApp/controls/WorkflowStepsWidget.h"

#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace belvane {

WorkflowStepsWidget::WorkflowStepsWidget(QWidget* parent)
    : QWidget(parent)
{
    // The steps are painted, not built from labels, so this sentence is the text a screen reader
    // gets. It is separate from stepTitles() and has to be kept in line with it.
    setAccessibleName(QStringLiteral("Drei Schritte: Quelle wählen, Moment auswählen, Vorschau und Export"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList WorkflowStepsWidget::stepTitles()
{
    return {QStringLiteral("Quelle wählen"), QStringLiteral("Moment auswählen"), QStringLiteral("Vorschau & Export")};
}

QFont WorkflowStepsWidget::numberFont() const
{
    QFont font = textStyleFont(TextStyle::caption, QApplication::font());
    font.setBold(true);
    return font;
}

QFont WorkflowStepsWidget::titleFont() const
{
    QFont font = textStyleFont(TextStyle::caption, QApplication::font());
    font.setWeight(QFont::Medium);
    return font;
}

QSize WorkflowStepsWidget::sizeHint() const
{
    // The local variable does not hide the namespace: a name before :: is looked up only among
    // namespaces, types and templates.
    const QFontMetrics metrics(titleFont());
    int width = 0;
    const QStringList titles = stepTitles();
    for (const QString& title : titles)
        width += metrics::workflowStepCircle + metrics::compactControlGap + metrics.horizontalAdvance(title);
    // Arrows stand only between titles: three titles give two, each with a group gap on both
    // sides.
    width += static_cast<int>(titles.size() - 1) * (2 * metrics::groupGap + metrics::tinySymbol);
    return {width, std::max(metrics::workflowStepCircle, metrics.height())};
}

void WorkflowStepsWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QFontMetrics metrics(titleFont());
    const int middle = height() / 2;
    // Centres the row when there is spare width: 400 wide with a hint of 300 starts at 50. In a
    // narrower widget it starts at 0, so the first step stays visible and the end is cut.
    int x = std::max(0, (width() - sizeHint().width()) / 2);
    const QStringList titles = stepTitles();
    for (int index = 0; index < titles.size(); ++index) {
        if (index > 0) {
            x += metrics::groupGap;
            symbolIcon(QStringLiteral("go-next"), theme::tertiary(colours))
                .paint(&painter, QRect(x, middle - metrics::tinySymbol / 2, metrics::tinySymbol, metrics::tinySymbol));
            x += metrics::tinySymbol + metrics::groupGap;
        }
        const QRect circle(x, middle - metrics::workflowStepCircle / 2, metrics::workflowStepCircle, metrics::workflowStepCircle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::accent(colours));
        painter.drawEllipse(circle);
        painter.setPen(Qt::white);
        painter.setFont(numberFont());
        painter.drawText(circle, Qt::AlignCenter, QString::number(index + 1));
        x += metrics::workflowStepCircle + metrics::compactControlGap;
        painter.setFont(titleFont());
        painter.setPen(theme::secondary(colours));
        // The rectangle is one pixel wider than the text as slack against clipping; x advances by
        // the bare text width, as sizeHint() counts it.
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(titles[index]) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titles[index]);
        x += metrics.horizontalAdvance(titles[index]);
    }
}

} // namespace belvane
