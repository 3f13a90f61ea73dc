#include "BelvaneApp/dialogs/IPhoneHandoffGuide.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/dialogs/IPhoneHandoffStep.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace belvane {

namespace {

struct StepText {
    const char* identifier;
    QString title;
    QString detail;
    bool isAction;
};

QHBoxLayout* headingRow(QWidget* guide)
{
    const QPalette& colours = guide->palette();
    auto* row = new QHBoxLayout;
    row->addWidget(makeSymbol(QStringLiteral("iphone"), theme::primary, metrics::regularSymbol, guide), 0, Qt::AlignVCenter);
    row->addWidget(styledLabel(QStringLiteral("So wird daraus ein Klingelton"), TextStyle::headline, theme::primary(colours), guide));
    row->addStretch(1);
    QLabel* remaining = styledLabel(QStringLiteral("Noch 3 Schritte"), TextStyle::caption, theme::accent(colours), guide);
    QFont semibold = remaining->font();
    semibold.setWeight(QFont::DemiBold);
    remaining->setFont(semibold);
    row->addWidget(remaining);
    return row;
}

} // namespace

IPhoneHandoffGuide::IPhoneHandoffGuide(const QUrl& url, QWidget* parent)
    : QFrame(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("export.iphone-guide"));
    setAccessibleName(QStringLiteral("So wird daraus ein Klingelton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(metrics::cardInset, metrics::cardInset, metrics::cardInset, metrics::cardInset);
    column->setSpacing(metrics::controlGap);
    column->addLayout(headingRow(this));

    QLabel* explanation = styledLabel(QStringLiteral("Die .m4a ist die Übergabedatei: Sie enthält deinen fertigen Schnitt. "
                                                     "GarageBand registriert ihn anschließend als Klingelton auf dem iPhone."),
                                      TextStyle::note, theme::secondary(palette()), this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    // There is no AirDrop on Linux: the first step says how the file gets to
    // the phone instead; the GarageBand steps happen on the iPhone as before.
    const StepText steps[] = {
        {"export.iphone.step.airdrop", QStringLiteral("Aufs iPhone übertragen"), QStringLiteral("Per Kabel, Cloud oder Nachricht"), true},
        {"export.iphone.step.garageband", QStringLiteral("In GarageBand öffnen"), QStringLiteral("Auf dem iPhone"), false},
        {"export.iphone.step.ringtone", QStringLiteral("Als Klingelton exportieren"), QStringLiteral("Teilen → Klingelton"), false},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(metrics::itemGap);
    int number = 1;
    for (const StepText& text : steps) {
        if (number > 1)
            row->addWidget(makeSymbol(QStringLiteral("go-next"), theme::tertiary, metrics::tinySymbol, this));
        auto* step = new IPhoneHandoffStep(number++, text.title, text.detail, text.isAction, this);
        step->setObjectName(QString::fromLatin1(text.identifier));
        row->addWidget(step, 1);
    }
    column->addLayout(row);
}

void IPhoneHandoffGuide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme::accent(palette());
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(panel, theme::withOpacity(accent, 0.07));
    painter.strokePath(panel, QPen(theme::withOpacity(accent, 0.22), 1));
}

} // namespace belvane
