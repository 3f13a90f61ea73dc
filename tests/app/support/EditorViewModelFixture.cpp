/*
 * Puts an EditorViewModel on fake services and a virtual scheduler and drives its coroutines from
 * plain test code. The fixture keeps a shared pointer to each fake it hands over, so a test can
 * script an answer, hold a gate or read the recorded calls while the view model is at work.
 * Helpers that start an operation end in settle(), so the test can look at the outcome, or at the
 * held state, as soon as they return.
 */
#include "tests/app/support/EditorViewModelFixture.h"

#include <QDateTime>

namespace belvane::test {

EditorViewModelFixture::EditorViewModelFixture()
{
    makeViewModel();
}

// The members are destroyed after this body, so the fakes are still alive during the last settle.
EditorViewModelFixture::~EditorViewModelFixture()
{
    destroyViewModel();
    releaseGates();
    settle();
}

// A second call builds a new view model on the same fakes, as a next start of the program would.
// Call destroyViewModel() first: otherwise the new one is constructed while the old one still
// exists, and the assignment destroys the old one only afterwards.
void EditorViewModelFixture::makeViewModel()
{
    EditorEnvironment environment;
    environment.scheduler = scheduler;
    environment.fileRevealer = fileRevealer;
    // The lambda holds its own reference to the fake. The call is recorded before the failure is
    // thrown, so a test can count failed attempts too; a successful bookmark is simply the local
    // path in UTF-8.
    environment.makeBookmark = [bookmarks = bookmarks](const QUrl& url) {
        bookmarks->calls.push_back(url);
        if (bookmarks->fails)
            throw std::runtime_error("Das Lesezeichen konnte nicht erstellt werden.");
        return url.toLocalFile().toUtf8();
    };
    m_vm = std::make_unique<EditorViewModel>(importer, analyzer, deviceProvider, permissions, captureFactory, previewer,
                                             exporter, recovery, QUrl::fromLocalFile(QStringLiteral("/data/Recordings/")),
                                             std::move(environment));
    m_vm->project().setUndoStack(&undoStack);
    m_vm->exports().setExportDestinationChooser(destinationChooser);
}

void EditorViewModelFixture::destroyViewModel()
{
    m_vm.reset();
    settle();
}

// Each call makes a new id, so two documents of equal length are still different documents. A
// recording also gets a file name of its own, while the user's file is the same path each time.
AudioDocument EditorViewModelFixture::document(double duration, bool temporaryRecording)
{
    const QUrl url = temporaryRecording
        ? QUrl::fromLocalFile(QStringLiteral("/data/Recordings/input-%1.caf").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()))
        : QUrl::fromLocalFile(QStringLiteral("/music/song.mp3"));
    return AudioDocument(QUuid::createUuid(), url, url.fileName(), duration, 44100.0, 2, temporaryRecording,
                         QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

TimeSelection EditorViewModelFixture::selection(double start, double end, double sourceDuration)
{
    return TimeSelection(start, end, sourceDuration);
}

RecordingState EditorViewModelFixture::recordingState()
{
    const AudioSource microphone = AudioSource::inputDevice(FakeAudioDeviceProvider::device(7, QStringLiteral("Mikrofon"), true));
    return RecordingState::Recording{
        RecordingSession(QUuid::createUuid(), microphone, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), 900.0)};
}

AudioInputDevice EditorViewModelFixture::microphoneDevice()
{
    return FakeAudioDeviceProvider::device(7, QStringLiteral("Mikrofon"), true);
}

std::shared_ptr<FakeAudioCaptureSession> EditorViewModelFixture::startRecording(const AudioSource& source)
{
    vm().recording().startRecording(source);
    settle();
    return captureFactory->lastSession();
}

// The selection takes its source duration from the document, so the two agree: a 60 s document
// with an end of 30 gives 0 to 30 of 60 s.
void EditorViewModelFixture::seedProject(const AudioDocument& document, double selectionEnd)
{
    vm().project().setDocument(document);
    vm().project().setSelection(selection(0.0, selectionEnd, document.duration()));
}

void EditorViewModelFixture::offerRecoveredSong()
{
    // The snapshot must be stored before the load runs. Its time is built as local time, so it
    // reads 03:05:22 in whatever zone the test runs.
    recovery->setStored(ProjectSnapshot(ProjectSnapshot::currentSchemaVersion, std::nullopt, QStringLiteral("input-1.caf"),
                                        QStringLiteral("Song"), 60.0, TimeSelection::unchecked(12.5, 42.5, 60.0),
                                        ExportConfiguration::standard(), false, std::nullopt,
                                        QDateTime(QDate(2027, 1, 2), QTime(3, 5, 22), Qt::LocalTime)));
    run(vm().recovery().loadPendingRecovery());
}

void EditorViewModelFixture::markChanged()
{
    vm().project().mutateDirty([](DirtyState& state) { state.markChanged(); });
}

void EditorViewModelFixture::run(QCoro::Task<> task)
{
    // A suspended task goes on without its handle.
    static_cast<void>(task);
    settle();
}

namespace {

// Both parameters are taken by value, so the coroutine's frame owns the task and a share of the
// answer and stays valid after the caller has returned.
QCoro::Task<> keepAnswer(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> answer)
{
    *answer = co_await std::move(task);
}

} // namespace

std::shared_ptr<std::optional<bool>> EditorViewModelFixture::run(QCoro::Task<bool> task)
{
    // Three outcomes can be told apart: empty, false and true. An operation that throws also
    // leaves it empty, because the assignment after the co_await is never reached.
    auto answer = std::make_shared<std::optional<bool>>();
    QCoro::Task<> keeping = keepAnswer(std::move(task), answer);
    settle();
    return answer;
}

namespace {

// The flag is set only after a normal return; an exception leaves it false, just like a task that
// still waits.
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

std::shared_ptr<bool> EditorViewModelFixture::runTracked(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> marking = markDone(std::move(task), done);
    settle();
    return done;
}

void EditorViewModelFixture::releaseGates()
{
    // A released call resumes on a later turn and then reads its fake, so the
    // fakes must outlive the settle that follows.
    importer->inspectGate().release();
    analyzer->analyzeGate().release();
    deviceProvider->currentGate().release();
    permissions->requestGate().release();
    captureFactory->makeGate().release();
    // Each session made during the test has gates of its own, so releasing only the last one could
    // leave an earlier call suspended.
    for (const auto& session : captureFactory->sessions()) {
        session->startGate().release();
        session->stopGate().release();
        session->cancelGate().release();
    }
    previewer->playGate().release();
    previewer->seekGate().release();
    previewer->pauseGate().release();
    previewer->currentTimeGate().release();
    exporter->exportGate().release();
    recovery->saveGate().release();
    recovery->loadGate().release();
    recovery->clearGate().release();
    recovery->cleanGate().release();
}

} // namespace belvane::test
