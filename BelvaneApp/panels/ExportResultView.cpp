/*
 * Builds the card for a finished export and fills it from an ExportVerification. The constructor
 * creates both button variants and the labels, then calls setExport for the contents and arrange
 * for the outer layout. setExport can run again later to show another export in the same widgets,
 * while arrange installs the card's layout and belongs to construction alone. The file suffix
 * decides between the two forms: an .m4a offers the next steps through the hand-off closure,
 * another file offers sharing. Revealing and sharing both end in the model's exports part.
 */
#include "BelvaneApp/panels/ExportResultView.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ProminentButton.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace belvane {

namespace {

const QColor successGreen(52, 168, 83);

QPushButton* actionButton(const QString& identifier, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(identifier);
    // Inside a QDialog, a push button is auto-default unless told otherwise, and Enter could then
    // trigger it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The card takes over the closure but not the model. Both may be missing later: the clicks test
// the closure and the model pointer before using them.
ExportResultView::ExportResultView(EditorViewModel* model, const ExportVerification& verification, bool compact,
                                   std::function<void()> showIPhoneHandoff, QWidget* parent)
    : QFrame(parent)
    , m_model(model)
    , m_showIPhoneHandoff(std::move(showIPhoneHandoff))
    , m_compact(compact)
{
    setObjectName(QStringLiteral("export.result"));
    // Set before the parts are built, because the calls below pass font() on to textStyleFont and
    // so start from this font.
    setFont(textStyleFont(TextStyle::note, font()));

    m_summary = new QWidget(this);
    auto* summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(metrics::controlGap);
    // The symbol is as tall as a line of title text, so it grows with the user's font size.
    const int iconSize = QFontMetrics(textStyleFont(TextStyle::title, font())).height();
    summary->addWidget(makeSymbol(QStringLiteral("checkmark.circle.fill"), fixedColour(successGreen), iconSize, m_summary), 0,
                       Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(metrics::lineGap);
    m_title = styledLabel(QString(), TextStyle::headline, theme::primary(palette()), m_summary);
    m_title->setObjectName(QStringLiteral("export.result.title"));
    texts->addWidget(m_title);
    m_detail = new ElidingLabel(m_summary);
    // It never widens the card: the path ends in "…" instead.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detail->setObjectName(QStringLiteral("export.result.detail"));
    m_detail->setFont(textStyleFont(TextStyle::caption, font()));
    setForeground(m_detail, theme::secondary(palette()));
    texts->addWidget(m_detail);
    summary->addLayout(texts, 1);

    m_actions = new QWidget(this);
    // In the narrow inspector the two buttons stand one above the other: the
    // file manager's longer name does not leave room for both on one row.
    auto* actions = compact ? static_cast<QBoxLayout*>(new QVBoxLayout(m_actions)) : new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(metrics::itemGap);
    m_reveal = actionButton(QStringLiteral("export.reveal"), QStringLiteral("Im Dateimanager zeigen"), m_actions);
    m_showGuide = actionButton(QStringLiteral("export.iphone.show-guide"), QStringLiteral("Nächste Schritte"), m_actions);
    makeProminent(m_showGuide, theme::accent(palette()), QStringLiteral("arrow.right.circle.fill"));
    m_share = actionButton(QStringLiteral("export.share"), QStringLiteral("Datei teilen"), m_actions);
    m_share->setIcon(symbolIcon(QStringLiteral("document-send")));
    m_share->setToolTip(QStringLiteral("Zeigt die Datei im Dateimanager, von dort lässt sie sich weitergeben."));
    // Three buttons go into the layout, but setExport hides either the guide or the share button,
    // so two take up room at a time.
    for (QPushButton* button : {m_reveal, m_showGuide, m_share}) {
        if (compact)
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button);
    }

    connect(m_reveal, &QPushButton::clicked, this, &ExportResultView::reveal);
    // Sharing does the same as revealing; the button differs in its name, icon and tooltip.
    connect(m_share, &QPushButton::clicked, this, &ExportResultView::reveal);
    connect(m_showGuide, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a card built without a hand-off closure
        // ignores the click.
        if (m_showIPhoneHandoff)
            m_showIPhoneHandoff();
    });
    // The labels are still empty and both alternative buttons are still unhidden here; this call
    // gives them their first state.
    setExport(verification);
    arrange();
}

QString ExportResultView::detailLine(const ExportVerification& verification)
{
    // Joins the parts in a fixed order. The name comes from the decoded URL path, so
    // "Mein%20Lied.m4a" reads "Mein Lied.m4a", and a bit rate of 256000 is shown as "256 kbit/s".
    const QString separator = QStringLiteral(" · ");
    return QFileInfo(verification.url.path()).fileName() + separator + verification.formatDescription + separator
        + QStringLiteral("%1 kbit/s").arg(verification.bitRate / 1000) + separator
        + formatTime(verification.duration, true);
}

bool ExportResultView::isGarageBandFile(const QUrl& url)
{
    // Only the part after the last dot counts, in lower case: "Song.v2.M4A" gives "m4a" and
    // matches, while "Song.m4a.caf" gives "caf" and does not. A name without a dot has an empty
    // suffix and does not match.
    return QFileInfo(url.path()).suffix().toLower() == QLatin1String("m4a");
}

void ExportResultView::setExport(const ExportVerification& verification)
{
    // Title and buttons hang on this one flag, so they cannot disagree about the kind of file.
    const bool garageBand = isGarageBandFile(verification.url);
    m_title->setText(garageBand ? QStringLiteral("Für dein iPhone vorbereitet") : QStringLiteral("Klingeltondatei gespeichert"));
    m_detail->setFullText(detailLine(verification));
    // The accessible name carries the whole line, even where the label on screen elides it.
    m_detail->setAccessibleName(m_detail->fullText());
    // Where the file went, in full; plain text like every description.
    m_detail->setToolTip(QDir::toNativeSeparators(verification.url.toLocalFile()));
    // Exactly one of the two is visible. Both are set each time, so a card that goes from an .m4a
    // to another file swaps its button.
    m_showGuide->setVisible(garageBand);
    m_share->setVisible(!garageBand);
    setAccessibleName(m_title->text());
}

void ExportResultView::arrange()
{
    // Runs once, from the constructor: a widget holds a single layout, and Qt refuses a second one
    // while the first is in place.
    m_detail->setMaximumLines(m_compact ? 2 : 1);
    QBoxLayout* layout = m_compact ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_compact ? metrics::controlGap : metrics::groupGap);
    // The summary takes the free width, so the actions keep to the trailing edge.
    layout->addWidget(m_summary, 1);
    if (m_compact)
        layout->addWidget(m_actions);
    else
        layout->addWidget(m_actions, 0, Qt::AlignVCenter);
}

void ExportResultView::reveal()
{
    // The model reveals its own last export and gets no URL from here, so the card has to show
    // that same export for the button to match its text.
    if (m_model)
        m_model->exports().revealLastExportInFileManager();
}

} // namespace belvane
