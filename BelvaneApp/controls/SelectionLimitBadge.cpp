/*
 * Shows a symbol and a short text that turn from grey to red once the selection is too long.
 * setDuration() settles symbol, colours, text and accessible name together from a single test, so
 * they cannot disagree.
 */
#include "BelvaneApp/controls/SelectionLimitBadge.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/controls/SelectionChecks.h"

#include <QHBoxLayout>
#include <QLabel>

namespace belvane {

SelectionLimitBadge::SelectionLimitBadge(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("selection.limit"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::hintGap);
    // The symbol is as high as a caption line, to match the label beside it.
    const int size = QFontMetrics(textStyleFont(TextStyle::caption, font())).height();
    m_symbol = makeSymbol(QStringLiteral("checkmark.circle"), theme::secondary, size, this);
    row->addWidget(m_symbol);
    m_label = styledLabel(QString(), TextStyle::caption, theme::secondary(palette()), this);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Needs both children, which setDuration() uses unchecked. A length of 0 passes the
    // upper-limit test, so the badge starts in grey.
    setDuration(0);
}

void SelectionLimitBadge::setDuration(double seconds)
{
    const bool valid = selection_checks::isWithinLimit(seconds);
    const QColor colour = valid ? theme::secondary(palette()) : theme::recordRed();
    m_symbol->setSymbol(valid ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.circle"));
    // The grey is handed over as a function of the palette and the red as a fixed colour, whereas
    // the label gets a colour worked out at this call.
    m_symbol->setColour(valid ? DecorativeSymbol::Colour(theme::secondary) : fixedColour(theme::recordRed()));
    m_label->setText(valid ? QStringLiteral("1–30 Sekunden") : QStringLiteral("Auswahl zu lang"));
    setForeground(m_label, colour);
    // Puts the state into words for a screen reader, which gets nothing from the colour.
    setAccessibleName(valid ? QStringLiteral("Gültige Dauer zwischen 1 und 30 Sekunden")
                            : QStringLiteral("Ungültig: Auswahl ist länger als 30 Sekunden"));
}

QString SelectionLimitBadge::text() const
{
    return m_label->text();
}

} // namespace belvane
