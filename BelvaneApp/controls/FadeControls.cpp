/*
 * Switches the two fades of the export configuration with a pair of check boxes. A toggle copies
 * the project's configuration, changes one duration and passes the copy to the view model with a
 * German action name. refresh() then sets both boxes from what the project holds, and the
 * project's exportConfigurationChanged signal leads there as well.
 */
#include "BelvaneApp/controls/FadeControls.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace belvane {

FadeControls::FadeControls(EditorViewModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // The label font is set on the container, so the check boxes inherit it.
    setFont(textStyleFont(TextStyle::note, font()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::controlGap);
    row->addWidget(styledLabel(QStringLiteral("Schnittschutz"), TextStyle::note, theme::secondary(palette()), this));
    m_fadeIn = new QCheckBox(QStringLiteral("Fade-in"), this);
    m_fadeIn->setObjectName(QStringLiteral("export.fade-in"));
    m_fadeOut = new QCheckBox(QStringLiteral("Fade-out"), this);
    m_fadeOut->setObjectName(QStringLiteral("export.fade-out"));
    row->addWidget(m_fadeIn);
    row->addWidget(m_fadeOut);
    row->addStretch(1);
    connect(m_fadeIn, &QCheckBox::toggled, this, [this](bool on) { toggle(true, on); });
    connect(m_fadeOut, &QCheckBox::toggled, this, [this](bool on) { toggle(false, on); });
    connect(&model->project(), &ProjectModel::exportConfigurationChanged, this, &FadeControls::refresh);
    refresh();
}

void FadeControls::toggle(bool fadeIn, bool on)
{
    if (m_model) {
        // Working on a copy leaves the other fade and the remaining fields as they were: switching
        // the fade-in on changes 0 to 0.02 and nothing else.
        ExportConfiguration configuration = m_model->project().exportConfiguration();
        const double duration = on ? standardFade : 0.0;
        if (fadeIn)
            configuration.fadeInDuration = duration;
        else
            configuration.fadeOutDuration = duration;
        m_model->setExportConfiguration(configuration, fadeIn ? QStringLiteral("Fade-in ändern") : QStringLiteral("Fade-out ändern"),
                                        true);
    }
    // The view model may have ignored it (busy project): show what it holds.
    refresh();
}

void FadeControls::refresh()
{
    if (!m_model)
        return;
    const ExportConfiguration& configuration = m_model->project().exportConfiguration();
    // The boxes report through toggled, which setChecked() emits too. Without the blockers,
    // showing a stored fade of 0.5 s would check the box, run toggle() and replace the 0.5 with
    // 0.02.
    const QSignalBlocker blockIn(m_fadeIn);
    const QSignalBlocker blockOut(m_fadeOut);
    // A NaN compares false, so it reads as off.
    m_fadeIn->setChecked(configuration.fadeInDuration > 0);
    // The test is for any length above 0, not for the standard one, so a 0.5 s fade also reads as
    // on.
    m_fadeOut->setChecked(configuration.fadeOutDuration > 0);
}

} // namespace belvane
