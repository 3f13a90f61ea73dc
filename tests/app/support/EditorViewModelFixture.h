#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/viewmodel/SignalSender.h"
#include "tests/app/support/EditorViewModelTestAccess.h"
#include "tests/app/support/FakeShellServices.h"
#include "tests/app/support/VirtualScheduler.h"
#include "tests/app/support/Wakeup.h"
#include "tests/support/fakes/FakeAudioCaptureSessionFactory.h"
#include "tests/support/fakes/FakeAudioDeviceProvider.h"
#include "tests/support/fakes/FakeAudioExporter.h"
#include "tests/support/fakes/FakeAudioImporter.h"
#include "tests/support/fakes/FakeAudioPreviewer.h"
#include "tests/support/fakes/FakePermissionProvider.h"
#include "tests/support/fakes/FakeProjectRecovery.h"
#include "tests/support/fakes/FakeWaveformAnalyzer.h"

#include <QObject>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace belvane::test {

// A recovery store that cannot be reached, for the failure paths.
struct StoreBroken : std::runtime_error {
    StoreBroken()
        : std::runtime_error("Der Speicher ist nicht erreichbar.")
    {
    }
};

using Access = EditorViewModelTestAccess;

// Counts the emissions of one signal.
class SignalCount {
public:
    // A signal of a part may be named with the view model as its sender.
    template <typename Object, typename Signal>
    SignalCount(Object* sender, Signal signal)
    {
        using Sender = typename QtPrivate::FunctionPointer<Signal>::Object;
        if constexpr (std::is_same_v<Object, EditorViewModel>)
            QObject::connect(senderIn<Sender>(sender), signal, &m_context, [this] { ++m_count; });
        else
            QObject::connect(sender, signal, &m_context, [this] { ++m_count; });
    }
    int value() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

// A bookmark maker that records its calls and can be told to fail.
struct FakeBookmarks {
    std::vector<QUrl> calls;
    bool fails = false;
};

// A view model on the fakes, virtual time and an undo stack. The view model is
// destroyed first; then every gate is released and the event loop settled, so
// no fake is resumed after it is gone.
class EditorViewModelFixture : public testing::Test {
protected:
    EditorViewModelFixture();
    ~EditorViewModelFixture() override;

    EditorViewModel& vm() { return *m_vm; }
    void makeViewModel();
    // Destroys the view model with its tasks wherever they are, then settles.
    void destroyViewModel();

    // A user's file of the given length (or a temporary recording).
    static AudioDocument document(double duration, bool temporaryRecording = false);
    static TimeSelection selection(double start, double end, double sourceDuration);
    // The state of a running microphone recording.
    static RecordingState recordingState();
    // Puts a document and its selection in place without going through an open.
    void seedProject(const AudioDocument& document, double selectionEnd);
    // An autosaved edit of "Song" (00:12.50–00:42.50 of 60 s) found at start:
    // stored, then loaded, so the view model offers the recovery prompt.
    void offerRecoveredSong();
    void markChanged();
    // Device 7, the fake provider's microphone.
    static AudioInputDevice microphoneDevice();
    // Starts a recording and lets it go as far as it can (to `recording` when
    // nothing holds it); the session it made, if any.
    std::shared_ptr<FakeAudioCaptureSession> startRecording(const AudioSource& source);
    // Runs an operation the way a view starts it and lets it go as far as it can.
    void run(QCoro::Task<> task);
    // The same for an operation with an answer; empty while it still waits.
    std::shared_ptr<std::optional<bool>> run(QCoro::Task<bool> task);
    // The same, telling when the operation has returned.
    std::shared_ptr<bool> runTracked(QCoro::Task<> task);

    std::shared_ptr<FakeAudioImporter> importer = std::make_shared<FakeAudioImporter>();
    std::shared_ptr<FakeWaveformAnalyzer> analyzer = std::make_shared<FakeWaveformAnalyzer>();
    std::shared_ptr<FakeAudioDeviceProvider> deviceProvider = std::make_shared<FakeAudioDeviceProvider>();
    std::shared_ptr<FakePermissionProvider> permissions = std::make_shared<FakePermissionProvider>();
    std::shared_ptr<FakeAudioCaptureSessionFactory> captureFactory = std::make_shared<FakeAudioCaptureSessionFactory>();
    std::shared_ptr<FakeAudioPreviewer> previewer = std::make_shared<FakeAudioPreviewer>();
    std::shared_ptr<FakeAudioExporter> exporter = std::make_shared<FakeAudioExporter>();
    std::shared_ptr<FakeProjectRecovery> recovery = std::make_shared<FakeProjectRecovery>();
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<FakeBookmarks> bookmarks = std::make_shared<FakeBookmarks>();
    std::shared_ptr<FakeDestinationChooser> destinationChooser = std::make_shared<FakeDestinationChooser>();
    std::shared_ptr<FakeFileRevealer> fileRevealer = std::make_shared<FakeFileRevealer>();
    QUndoStack undoStack;

private:
    void releaseGates();

    std::unique_ptr<EditorViewModel> m_vm;
};

} // namespace belvane::test
