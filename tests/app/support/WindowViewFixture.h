#pragma once

#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace belvane::test {

// A view model on the fakes with the fixed view look, and the steps the
// window's views are tested in.
class WindowViewFixture : public EditorViewModelFixture {
protected:
    WindowViewFixture() { useFixedViewLook(); }

    // A 60-second document whose analysis has started and waits for updates.
    AudioDocument startAnalysis(double duration = 60.0)
    {
        const AudioDocument song = document(duration);
        seedProject(song, std::min(duration, 30.0));
        vm().analysis().startAnalysis();
        settle();
        return song;
    }
    void reportAnalysisProgress(double progress)
    {
        const WaveformAnalysisUpdate update(FakeWaveformAnalyzer::envelopeFor(60.0, 4), progress, false,
                                            WaveformAnalysisUpdate::Source::analysis);
        analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).yield(update);
        settle();
    }
    void failAnalysis(const QString& message)
    {
        analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1)
            .finish(std::make_exception_ptr(std::runtime_error(message.toStdString())));
        settle();
    }
    // The device list the provider answers, then a refresh that applies it.
    void useDevices(std::vector<AudioInputDevice> devices)
    {
        deviceProvider->setDevices(std::move(devices));
        vm().devices().refreshInputDevices();
        settle();
    }

    // "Zum Start", discarding what was not exported, as the window follows it.
    void closeProjectDiscarding()
    {
        vm().requestClearProject();
        letLayoutsFollow();
        if (vm().showsPendingProjectDialog())
            vm().discardChangesForPendingAction();
        letLayoutsFollow();
    }

    static QString accessibleText(QWidget* widget, QAccessible::Text text)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(text) : QString();
    }
    static bool hiddenFromAccessibility(QWidget* widget)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible && accessible->state().invisible;
    }
};

} // namespace belvane::test

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
