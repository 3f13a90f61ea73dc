// Starting, stopping and cancelling recordings against held capture sessions,
// permission answers and device lists, and the ends for sleep and for a device
// that goes away: whatever the interleaving, at most one recording is adopted.
#include "BelvaneCore/domain/InterruptedRecording.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/support/RowNames.h"

#include <QObject>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace belvane::test {
namespace {

using test::PrintTo;

// The failure the tests push into fake results. Its text has to come back unchanged in the failed
// state and in the alert, which shows that the model passes the capture's own message on.
struct CaptureBroken : std::runtime_error {
    CaptureBroken()
        : std::runtime_error("Das Gerät antwortet nicht.")
    {
    }
};

// Expected for a refusal before the start and for an access withdrawn during the recording, so
// both must show the same words.
const QString microphoneAccessMessage
    = QStringLiteral("Erlaube Belvane in den Toneinstellungen des Desktops den Zugriff auf Audioeingänge.");

// The recording states as the views saw them, by case name.
class StateTrail {
public:
    // Records only changes made after its construction, so it has to be created before the start
    // whose states are compared.
    explicit StateTrail(EditorViewModel& vm)
    {
        // The context object ends the connection when the trail is destroyed. The lambda holds
        // this, and the view model of the fixture outlives a trail that is local to a test.
        QObject::connect(&vm.recording(), &RecordingModel::recordingStateChanged, &m_context,
                         [this](const RecordingState& state) { m_names.push_back(state.caseName()); });
    }
    const std::vector<QString>& names() const { return m_names; }

private:
    QObject m_context;
    std::vector<QString> m_names;
};

// Builds the expected trail from plain literals, so that it compares directly with the names a
// StateTrail collected, order and repeats included.
std::vector<QString> names(std::initializer_list<const char*> list)
{
    std::vector<QString> result;
    for (const char* name : list)
        result.push_back(QString::fromLatin1(name));
    return result;
}

// Only the elapsed time matters to the callers; the level and the samples are fixed values that
// are not zero.
CaptureProgress progressAt(double elapsed, std::size_t samples = 1)
{
    return CaptureProgress(elapsed, 0.5F, std::vector<WaveformSample>(samples, WaveformSample(0.4F, 0.2F)));
}

// Shared steps and checks for the recording tests. The tests steer time through gates and results
// of the fakes: a held gate stops the model at one point, and settle() lets the pending work run
// until it waits again.
class EditorViewModelRecordingTest : public EditorViewModelFixture {
protected:
    AudioSource mic() const { return AudioSource::inputDevice(microphoneDevice()); }
    // A microphone recording with the access already granted, running.
    std::shared_ptr<FakeAudioCaptureSession> recordFromMicrophone()
    {
        // With the access granted beforehand the start asks nothing, so a held request gate would
        // not stop it.
        permissions->setState(PermissionKind::microphone, PermissionState::granted);
        return startRecording(mic());
    }
    void send(FakeAudioCaptureSession& session, CaptureProgress progress)
    {
        // An ASSERT in a helper leaves only the helper, so the calling test goes on after a
        // failure here. Settling makes the model handle the value before the caller looks at it.
        ASSERT_TRUE(session.sendProgress(std::move(progress)));
        settle();
    }
    // The recording's document became the project, once.
    void expectAdopted(const FakeAudioCaptureSession& session)
    {
        // Stops the helper before the document is dereferenced; a test without a document fails
        // here and not with a crash.
        ASSERT_TRUE(vm().project().document());
        EXPECT_TRUE(vm().project().document()->isTemporaryRecording());
        EXPECT_EQ(session.stopCalls(), 1);
        // Adopting a recording starts one progressive analysis, so a second adoption would show as
        // a count of 2. Together with the single stop and revision 1 this proves that nothing ran
        // twice, even when the helper is called again later in a test.
        EXPECT_EQ(analyzer->progressiveCalls().size(), 1U) << "adopted once";
        EXPECT_EQ(vm().project().dirtyState().currentRevision, 1);
        EXPECT_FALSE(vm().recording().activeCapture());
        // The ids and the task handle are what a running recording or stop leaves in the model.
        // One left over would make the recording still look active.
        EXPECT_FALSE(Access::activeRecordingID(vm()));
        EXPECT_FALSE(Access::task(vm(), Access::Task::recordingStop));
        EXPECT_FALSE(Access::activeStopID(vm()));
    }
    // Compares the whole title and is false when no alert is shown, so it serves for both
    // expectations.
    bool hasAlert(const char* title) { return vm().alert() && vm().alert()->title == QString::fromUtf8(title); }
};

// Start and stop from each kind of source.
struct SourceCase {
    const char* name;
    bool fromMicrophone;
    // Absent leaves the fake's initial answer in place, with which the start has to ask.
    std::optional<PermissionState> status;
    // How many permission requests the start may make. Status queries are not counted here.
    std::size_t requests;
};

class RecordingSourceTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(RecordingSourceTest, StartsRecordsAndStopsIntoTheDocument)
{
    const SourceCase& row = GetParam();
    if (row.status)
        permissions->setState(PermissionKind::microphone, *row.status);
    const AudioSource source = row.fromMicrophone ? mic() : AudioSource::systemAudio();
    // Has to exist before the start, or the first states would be missing from the trail.
    StateTrail trail(vm());

    const auto session = startRecording(source);
    ASSERT_TRUE(session);
    // System audio passes through requestingPermission too, although it asks nothing; the state
    // names a step of the start and does not prove that a request was made.
    EXPECT_EQ(trail.names(), names({"requestingPermission", "preparing", "recording"}));
    ASSERT_EQ(captureFactory->makeCalls().size(), 1U);
    // 900 seconds is the longest recording. The factory gets it and the state's session carries
    // it, so both ends agree on the limit that the threshold test approaches.
    EXPECT_EQ(captureFactory->makeCalls()[0].maximumDuration, 900.0);
    EXPECT_EQ(captureFactory->makeCalls()[0].source, source);
    const auto* recording = std::get_if<RecordingState::Recording>(&vm().recording().recordingState().value);
    ASSERT_TRUE(recording);
    // The id in the state is the one the model holds as active. Work that comes late can be told
    // from the current recording only while these two agree.
    EXPECT_EQ(recording->session.id, Access::activeRecordingID(vm()));
    EXPECT_EQ(recording->session.maximumDuration, 900.0);
    EXPECT_EQ(recording->session.source, source);
    // The model publishes its own copy of the machine's state; the two must not drift apart,
    // neither here nor after the stop.
    EXPECT_EQ(vm().recording().stateMachine().state(), vm().recording().recordingState());
    EXPECT_EQ(permissions->requestCalls().size(), row.requests);
    // For system audio the model neither queries a status nor stores one, so the whole permission
    // map stays empty. For the microphone the stored entry has to be granted, also when it was
    // given only on request.
    if (!row.fromMicrophone) {
        EXPECT_TRUE(permissions->statusCalls().empty());
        EXPECT_TRUE(vm().devices().permissionStates().empty());
    } else {
        EXPECT_EQ(vm().devices().permissionStates().at(PermissionKind::microphone), PermissionState::granted);
    }
    EXPECT_EQ(vm().recording().activeCapture(), session);
    EXPECT_EQ(session->startCalls(), 1);
    EXPECT_FALSE(Access::task(vm(), Access::Task::recording)) << "the start task cleared its handle";
    EXPECT_FALSE(Access::recordingStartID(vm()));
    // The progress task lives as long as the recording. It has to be there now and gone after the
    // stop.
    EXPECT_TRUE(Access::task(vm(), Access::Task::progress));

    run(vm().recording().stopRecording());
    EXPECT_EQ(trail.names(), names({"requestingPermission", "preparing", "recording", "stopping", "completed"}));
    expectAdopted(*session);
    EXPECT_EQ(vm().recording().stateMachine().state(), vm().recording().recordingState());
    EXPECT_FALSE(Access::task(vm(), Access::Task::progress));
    // The level returns to zero, so a meter does not stay at its last value after the end.
    EXPECT_EQ(vm().recording().liveLevel(), 0.0F);
    EXPECT_FALSE(vm().alert());
}

// The first two rows reach the same states by different ways: a granted status needs 0 requests,
// an undecided one needs 1.
INSTANTIATE_TEST_SUITE_P(
    Sources, RecordingSourceTest,
    testing::Values(SourceCase{"MicrophoneAlreadyGranted", true, PermissionState::granted, 0},
                    SourceCase{"MicrophoneGrantedWhenAsked", true, std::nullopt, 1},
                    SourceCase{"SystemAudioAsksNothing", false, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The microphone access refused before or when asked.
struct RefusalCase {
    const char* name;
    PermissionState status;
    // The answer to a request, absent where the status alone decides and no request may be made.
    std::optional<PermissionState> answer;
};

class RecordingRefusalTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RecordingRefusalTest, EndsFailedWithoutASession)
{
    const RefusalCase& row = GetParam();
    permissions->setState(PermissionKind::microphone, row.status);
    if (row.answer)
        permissions->setRequestAnswer(PermissionKind::microphone, *row.answer);

    // The session returned by the helper is not used, since a refusal must come before one is
    // made; the empty list of factory calls below checks that.
    startRecording(mic());
    EXPECT_EQ(permissions->requestCalls().size(), row.answer ? 1U : 0U);
    // The stored state is the latest knowledge: Restricted without an answer stays restricted,
    // while notDetermined answered with denied becomes denied.
    EXPECT_EQ(vm().devices().permissionStates().at(PermissionKind::microphone), row.answer.value_or(row.status));
    const auto* failed = std::get_if<RecordingState::Failed>(&vm().recording().recordingState().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure.message, microphoneAccessMessage);
    EXPECT_EQ(failed->failure.recoverySuggestion, RecordingStateMachine::permissionDeniedSuggestion());
    ASSERT_TRUE(hasAlert("Freigabe erforderlich"));
    EXPECT_EQ(vm().alert()->message, microphoneAccessMessage);
    EXPECT_TRUE(captureFactory->makeCalls().empty());
    EXPECT_FALSE(Access::activeRecordingID(vm()));
    EXPECT_FALSE(Access::task(vm(), Access::Task::recording));
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
}

// PickerMediated is no grant for a microphone and is refused without asking.
// StillUndecidedAfterAsking shows that only granted lets the start go on: an answer that decides
// nothing ends like a denial.
INSTANTIATE_TEST_SUITE_P(
    Answers, RecordingRefusalTest,
    testing::Values(RefusalCase{"Denied", PermissionState::denied, std::nullopt},
                    RefusalCase{"Restricted", PermissionState::restricted, std::nullopt},
                    RefusalCase{"PickerMediated", PermissionState::pickerMediated, std::nullopt},
                    RefusalCase{"DeniedWhenAsked", PermissionState::notDetermined, PermissionState::denied},
                    RefusalCase{"StillUndecidedAfterAsking", PermissionState::notDetermined, PermissionState::notDetermined}),
    [](const auto& info) { return std::string(info.param.name); });

// A cancel at every point of the start, and after it.
enum class CancelPoint { beforeTheTaskRuns, whileAskingPermission, whileMakingTheSession, whileStarting, whileRecording };

struct CancelCase {
    const char* name;
    CancelPoint point;
    // Compared with the state's caseName(), so it has to be spelled as the state machine spells
    // it.
    const char* finalState;
    // Summed over all sessions the factory made, so 0 covers both no session at all and a session
    // that was never cancelled.
    int sessionCancels;
};

class RecordingCancelTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(RecordingCancelTest, LeavesNoRecordingAndAcceptsTheNextStart)
{
    const CancelCase& row = GetParam();
    // Only an undecided access leads to a request, so this point needs notDetermined to reach the
    // request gate. The other points start with a granted access and pass it.
    permissions->setState(PermissionKind::microphone,
                          row.point == CancelPoint::whileAskingPermission ? PermissionState::notDetermined : PermissionState::granted);
    if (row.point == CancelPoint::whileAskingPermission)
        permissions->requestGate().hold();
    if (row.point == CancelPoint::whileMakingTheSession)
        captureFactory->makeGate().hold();
    // The gate belongs to the session, which does not exist yet, so it is held by the
    // configuration that runs when the factory makes one.
    if (row.point == CancelPoint::whileStarting)
        captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.startGate().hold(); });
    // Calls the model and not the fixture's helper, and settles only in the next step. Without
    // that split the case where the start task has not run yet could not be reached.
    vm().recording().startRecording(mic());
    if (row.point != CancelPoint::beforeTheTaskRuns)
        settle();

    const auto cancelled = runTracked(vm().recording().cancelRecording());
    // At these two points the start task is suspended in a service call, and the cancel waits
    // until it has returned. While starting, the cancel finishes although the start gate is still
    // held.
    if (row.point == CancelPoint::whileAskingPermission || row.point == CancelPoint::whileMakingTheSession) {
        EXPECT_FALSE(*cancelled) << "waits for the start task's answer";
        permissions->requestGate().release();
        // Both gates are released, though only one is held in each of these rows.
        captureFactory->makeGate().release();
        settle();
    }
    ASSERT_TRUE(*cancelled);
    EXPECT_EQ(vm().recording().recordingState().caseName(), QString::fromLatin1(row.finalState));
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
    EXPECT_FALSE(Access::activeRecordingID(vm()));
    EXPECT_FALSE(Access::recordingStartID(vm()));
    EXPECT_FALSE(Access::task(vm(), Access::Task::progress));
    if (row.point == CancelPoint::whileAskingPermission) {
        EXPECT_FALSE(vm().devices().permissionStates().contains(PermissionKind::microphone)) << "the late answer is dropped";
    }
    // A session that was started has to be cancelled once; none may be stopped, since a stop would
    // produce a recording to adopt, and none may be left running.
    int cancels = 0;
    for (const auto& session : captureFactory->sessions()) {
        cancels += session->cancelCalls();
        EXPECT_EQ(session->stopCalls(), 0);
        EXPECT_FALSE(session->isRunning());
    }
    EXPECT_EQ(cancels, row.sessionCancels);
    EXPECT_TRUE(vm().recording().liveSamples().empty());

    // Clears the configuration, or the next session would be held at its start in the
    // whileStarting row. The access is granted again for the row that began undecided.
    captureFactory->setConfigure({});
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    // The same model has to record again: a handle or an id left by the cancelled start would
    // block this one.
    const auto next = startRecording(mic());
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    EXPECT_EQ(vm().recording().activeCapture(), next);
}

// Before the task runs no state has changed yet, so the cancel leaves idle. From the first step
// on, the recording ends as cancelled.
INSTANTIATE_TEST_SUITE_P(
    Points, RecordingCancelTest,
    testing::Values(CancelCase{"BeforeTheTaskRuns", CancelPoint::beforeTheTaskRuns, "idle", 0},
                    CancelCase{"WhileAskingPermission", CancelPoint::whileAskingPermission, "cancelled", 0},
                    // A session made after the cancel was never started and is just released.
                    CancelCase{"WhileMakingTheSession", CancelPoint::whileMakingTheSession, "cancelled", 0},
                    CancelCase{"WhileStarting", CancelPoint::whileStarting, "cancelled", 1},
                    CancelCase{"WhileRecording", CancelPoint::whileRecording, "cancelled", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A second stop or a cancel that comes while a stop waits joins it.
struct JoinCase {
    const char* name;
    // Chooses whether the second call is a cancel or another stop; the expectations are the same
    // for both.
    bool secondIsCancel;
};

class RecordingStopJoinTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<JoinCase> {};

TEST_P(RecordingStopJoinTest, TheStopStandsAndAdoptsOnce)
{
    const auto session = recordFromMicrophone();
    // Keeps the first stop waiting inside the session, so that the second call surely arrives
    // during it.
    session->stopGate().hold();
    const auto stopped = runTracked(vm().recording().stopRecording());
    const auto second = runTracked(GetParam().secondIsCancel ? vm().recording().cancelRecording() : vm().recording().stopRecording());
    EXPECT_FALSE(*stopped);
    EXPECT_FALSE(*second) << "waits for the running stop";
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Stopping>());
    EXPECT_TRUE(vm().isRecordingInTransition());

    // One release has to finish both callers, since the second waits for the first stop and has
    // none of its own.
    session->stopGate().release();
    settle();
    EXPECT_TRUE(*stopped);
    EXPECT_TRUE(*second);
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    expectAdopted(*session);
    // A cancel that reached the session could discard the take that is just being finished, so the
    // session must not see one.
    EXPECT_EQ(session->cancelCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, RecordingStopJoinTest,
                         testing::Values(JoinCase{"SecondStop", false}, JoinCase{"Cancel", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start's failures, the picker's cancel among them.
struct StartFailureCase {
    const char* name;
    // The factory itself fails, so no session exists and the start error set up in the
    // configuration is never used.
    bool sessionRefused;
    bool pickerCancelled;
    const char* finalState;
    // A session that exists has to be cancelled after its start failed, to release it; with no
    // session there is nothing to cancel.
    int cancels;
};

class RecordingStartFailureTest : public EditorViewModelRecordingTest,
                                  public testing::WithParamInterface<StartFailureCase> {};

TEST_P(RecordingStartFailureTest, EndsTheRecordingAndShowsOnlyRealFailures)
{
    const StartFailureCase& row = GetParam();
    if (row.sessionRefused)
        captureFactory->makeResults().pushError(CaptureBroken());
    // Captures the row by reference, which holds because the parameter outlives the start made
    // inside this test.
    captureFactory->setConfigure([&row](FakeAudioCaptureSession& session) {
        if (row.pickerCancelled)
            session.startResults().pushError(Cancelled());
        else
            session.startResults().pushError(CaptureBroken());
    });
    startRecording(AudioSource::systemAudio());

    EXPECT_EQ(vm().recording().recordingState().caseName(), QString::fromLatin1(row.finalState));
    // Giving up in the picker is the user's own choice, so it ends as cancelled and shows nothing.
    // Errors of the factory and of the session both end as failed and give the same alert.
    if (row.pickerCancelled) {
        EXPECT_FALSE(vm().alert());
    } else {
        ASSERT_TRUE(hasAlert("Aufnahme konnte nicht gestartet werden"));
        EXPECT_EQ(vm().alert()->message, QStringLiteral("Das Gerät antwortet nicht."));
        const auto& failure = std::get<RecordingState::Failed>(vm().recording().recordingState().value).failure;
        EXPECT_EQ(failure.recoverySuggestion, QStringLiteral("Prüfe die Quelle und die Datenschutzfreigaben."));
    }
    // There is no last session when the factory refused, and that counts as 0 cancels.
    const auto session = captureFactory->lastSession();
    EXPECT_EQ(session ? session->cancelCalls() : 0, row.cancels);
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
    EXPECT_FALSE(Access::activeRecordingID(vm()));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RecordingStartFailureTest,
    testing::Values(StartFailureCase{"SessionRefused", true, false, "failed", 0},
                    StartFailureCase{"StartFails", false, false, "failed", 1},
                    StartFailureCase{"PickerCancelled", false, true, "cancelled", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorViewModelRecordingTest, FailedStopKeepsNoDocumentAndSaysSo)
{
    const auto session = recordFromMicrophone();
    // Queued before the stop, whose call to the session takes it as its result.
    session->stopResults().pushError(CaptureBroken());
    run(vm().recording().stopRecording());
    const auto* failed = std::get_if<RecordingState::Failed>(&vm().recording().recordingState().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure.message, QStringLiteral("Das Gerät antwortet nicht."));
    // A failed stop suggests choosing the source again, unlike a failed start, which points to the
    // source and the privacy settings.
    EXPECT_EQ(failed->failure.recoverySuggestion, QStringLiteral("Wähle die Quelle erneut aus."));
    EXPECT_TRUE(hasAlert("Aufnahme wurde beendet"));
    EXPECT_FALSE(vm().project().document());
    EXPECT_EQ(session->cancelCalls(), 0) << "the session's own rule decides about its file";
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
}

// A capture that could not keep up ends its progress; what it kept before the
// loss becomes the project as a finished recording does, and the recording
// still ends as failed, saying that the take was kept. Each source says its
// own reason for the loss.
struct InterruptedCase {
    const char* name;
    bool fromMicrophone;
    // The capture's own sentence. The model has to put it in front and add that the take up to the
    // loss was kept.
    const char* reason;
};

class InterruptedRecordingTest : public EditorViewModelRecordingTest,
                                 public testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedRecordingTest, AnInterruptedTakeIsAdoptedAndTheRecordingFails)
{
    const InterruptedCase& row = GetParam();
    const auto session = row.fromMicrophone ? recordFromMicrophone() : startRecording(AudioSource::systemAudio());
    ASSERT_TRUE(session);
    // The live progress stands at 4 seconds, the length of the document that the stop hands over
    // below.
    send(*session, CaptureProgress(4.0, 0.3F, {WaveformSample(0.3F, 0.2F)}));
    const AudioDocument kept = document(4.0, true);
    const InterruptedRecording interrupted(kept, QString::fromUtf8(row.reason));
    // The error itself carries the document. The stop therefore throws and still delivers
    // something to adopt, which sets it apart from the plain CaptureBroken.
    session->stopResults().pushError(interrupted);
    // No stop is called here: the end of the progress makes the model stop the session, and the
    // queued error is the result of that stop.
    session->finishProgress();
    settle();

    expectAdopted(*session);
    // The id proves that the project took the very document out of the error and not one made by
    // the fake.
    EXPECT_EQ(vm().project().document()->id(), kept.id());
    EXPECT_EQ(vm().project().selection(), TimeSelection::initial(4.0));
    // Adoption and failure stand side by side: the document is in the project, yet the state is
    // Failed and not Completed, so the loss cannot be overlooked.
    const auto* failed = std::get_if<RecordingState::Failed>(&vm().recording().recordingState().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure.message,
              QString::fromUtf8(row.reason) + QStringLiteral(" Die Aufnahme bis zum ersten Verlust wurde behalten."));
    ASSERT_TRUE(hasAlert("Aufnahme wurde beendet"));
    EXPECT_EQ(vm().alert()->message, failed->failure.message);
    EXPECT_EQ(session->cancelCalls(), 0) << "the kept take stays";
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InterruptedRecordingTest,
    testing::Values(InterruptedCase{"Microphone", true,
                                    "Die Audioaufnahme konnte die eingehenden Buffer nicht verlustfrei verarbeiten."},
                    InterruptedCase{"SystemAudio", false,
                                    "Systemaudio konnte nicht aufgenommen werden: Der verlustfreie Audio-Writer "
                                    "konnte mit dem Systemaudio nicht Schritt halten."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorViewModelRecordingTest, StopWhilePreparingIsAFailedStopAndTheLateStartIsCancelled)
{
    // Holds the session in its start, so the model stays in preparing until the gate is released.
    captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.startGate().hold(); });
    const auto session = recordFromMicrophone();
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Preparing>());
    // Finishes although the start is still held. Nothing has been recorded at this point, so the
    // stop can only fail.
    run(vm().recording().stopRecording());
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Failed>());
    EXPECT_TRUE(hasAlert("Aufnahme wurde beendet"));
    EXPECT_FALSE(vm().project().document());

    // The start now succeeds after the recording was given up. Its session has to be cancelled
    // once, or it would go on capturing with nobody to stop it; the state stays Failed and no
    // progress task begins.
    session->startGate().release();
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Failed>());
    EXPECT_EQ(session->cancelCalls(), 1);
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
    EXPECT_FALSE(Access::task(vm(), Access::Task::progress));
}

TEST_F(EditorViewModelRecordingTest, RequestsWhileAStartOrAStopRunsAreIgnoredSilently)
{
    captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.startGate().hold(); });
    const auto session = recordFromMicrophone();
    // Tries both ways in, the view model's request and the recording model's direct start. The
    // count of factory calls stays at 1, and no alert may appear, since a repeated click is no
    // error.
    vm().requestRecording(AudioSource::systemAudio());
    vm().recording().startRecording(AudioSource::systemAudio());
    settle();
    EXPECT_FALSE(vm().alert());
    EXPECT_EQ(captureFactory->makeCalls().size(), 1U);

    session->startGate().release();
    settle();
    // The second half repeats both attempts while a stop waits, when the recording is no longer
    // preparing but has not ended either.
    session->stopGate().hold();
    const auto stopped = runTracked(vm().recording().stopRecording());
    vm().requestRecording(AudioSource::systemAudio());
    vm().recording().startRecording(AudioSource::systemAudio());
    settle();
    EXPECT_FALSE(vm().alert());
    EXPECT_EQ(captureFactory->makeCalls().size(), 1U);
    session->stopGate().release();
    settle();
    EXPECT_TRUE(*stopped);
}

TEST_F(EditorViewModelRecordingTest, UnexportedChangesParkTheRequestAndRefuseADirectStart)
{
    // A project with unexported changes is what a new recording would replace, so it is what
    // blocks the start.
    seedProject(document(60.0), 30.0);
    markChanged();
    vm().requestRecording(AudioSource::systemAudio());
    // The request is kept as a pending action for the dialog to decide. The recording state stays
    // idle and no alert is shown, because nothing has been refused yet.
    ASSERT_TRUE(vm().pendingProjectAction());
    EXPECT_TRUE(std::holds_alternative<PendingProjectAction::StartRecording>(vm().pendingProjectAction()->action));
    EXPECT_TRUE(vm().showsPendingProjectDialog());
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Idle>());
    EXPECT_FALSE(vm().alert());

    // The direct start has no dialog to fall back on, so it refuses with an alert and must not
    // reach the factory either.
    vm().recording().startRecording(AudioSource::systemAudio());
    settle();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->message, Access::refusalMessage(ProjectOperationBlocker::unexportedChanges));
    EXPECT_TRUE(captureFactory->makeCalls().empty());
}

TEST_F(EditorViewModelRecordingTest, InputDeviceRequestNeedsAListedSelection)
{
    // No devices have been listed yet, so there is nothing to select and the request ends in the
    // alert.
    vm().requestInputDeviceRecording();
    EXPECT_TRUE(hasAlert("Kein Audioeingang"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Schließe ein Mikrofon oder Audioeingabegerät an und wähle es aus."));

    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    // The microphone with id 7 stands second in the list, so the recording that follows shows that
    // the selection was used and not simply the first device.
    vm().devices().applyInputDevices({FakeAudioDeviceProvider::device(3, QStringLiteral("Headset")), microphoneDevice()});
    vm().devices().selectInputDevice(7);
    // Removes the alert of the first request, so that the last check speaks only about the second.
    vm().setAlert(std::nullopt);
    vm().requestInputDeviceRecording();
    settle();
    ASSERT_EQ(captureFactory->makeCalls().size(), 1U);
    EXPECT_EQ(captureFactory->makeCalls()[0].source, mic());
    EXPECT_FALSE(vm().alert());
}

// The monitor's threshold; a NaN elapsed time triggers nothing.
struct ThresholdCase {
    const char* name;
    double elapsed;
    bool stops;
    // Queries caused by this one progress value, without those made by the start.
    std::size_t permissionQueries;
};

class RecordingThresholdTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(RecordingThresholdTest, StopsJustBeforeTheMaximum)
{
    const ThresholdCase& row = GetParam();
    const auto session = recordFromMicrophone();
    // The start queries the status as well; taking the count here leaves only what the progress
    // adds.
    const std::size_t startQueries = permissions->statusCalls().size();
    send(*session, progressAt(row.elapsed));
    // Reaching the threshold runs the ordinary stop, so the state is already Completed after the
    // value has settled, with the document adopted.
    EXPECT_EQ(vm().recording().recordingState().is<RecordingState::Completed>(), row.stops);
    EXPECT_EQ(permissions->statusCalls().size() - startQueries, row.permissionQueries);
    if (row.stops) {
        expectAdopted(*session);
    } else {
        EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    }
}

// The maximum is 900: 899.98 goes on and 899.99 stops. The value just below causes the first
// permission query of the recording, while the one that stops makes none. Comparisons with NaN are
// false, so that value neither stops nor queries.
INSTANTIATE_TEST_SUITE_P(Elapsed, RecordingThresholdTest,
                         testing::Values(ThresholdCase{"JustUnder", 899.98, false, 1}, ThresholdCase{"AtTheThreshold", 899.99, true, 0},
                                         ThresholdCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// How often a running recording asks again for the microphone.
struct SpacingCase {
    const char* name;
    bool fromMicrophone;
    double step;
    int values;
    // The permission state the model itself holds, which may differ from what the service would
    // answer.
    PermissionState stored;
    std::size_t queries;
};

class RecordingPermissionSpacingTest : public EditorViewModelRecordingTest,
                                       public testing::WithParamInterface<SpacingCase> {};

TEST_P(RecordingPermissionSpacingTest, AsksAtMostEveryTwoSecondsOfRecording)
{
    const SpacingCase& row = GetParam();
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    const auto session = startRecording(row.fromMicrophone ? mic() : AudioSource::systemAudio());
    // Overwrites the stored state after the start, while the service still says granted. The
    // NotGrantedNever row thus shows that the model asks again only as long as it believes it has
    // the access.
    vm().devices().setPermissionState(PermissionKind::microphone, row.stored);
    const std::size_t startQueries = permissions->statusCalls().size();
    // Elapsed times begin at 0, so five values with step 1.0 are 0, 1, 2, 3 and 4 seconds.
    for (int i = 0; i < row.values; ++i)
        send(*session, progressAt(i * row.step));
    EXPECT_EQ(permissions->statusCalls().size() - startQueries, row.queries);
    // An exact comparison is fine, since steps of 0.5 and 1.0 have exact binary values: ten
    // half-second values end at 4.5.
    EXPECT_EQ(vm().recording().recordingElapsed(), (row.values - 1) * row.step);
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
}

// Both microphone rows query at 0, 2 and 4 seconds, which gives 3 whether values come each second
// or twice as often. The spacing follows the recorded time and not the number of values.
INSTANTIATE_TEST_SUITE_P(
    Spacing, RecordingPermissionSpacingTest,
    testing::Values(SpacingCase{"EverySecond", true, 1.0, 5, PermissionState::granted, 3},
                    SpacingCase{"EveryHalfSecond", true, 0.5, 10, PermissionState::granted, 3},
                    SpacingCase{"SystemAudioNever", false, 1.0, 5, PermissionState::granted, 0},
                    SpacingCase{"NotGrantedNever", true, 1.0, 5, PermissionState::denied, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorViewModelRecordingTest, WithdrawnPermissionStopsKeepsTheRecordingAndSaysSo)
{
    const auto session = recordFromMicrophone();
    // The first value makes the first check and sets its time to 0, so the next check is due at 2
    // seconds.
    send(*session, progressAt(0.0));
    EXPECT_EQ(Access::lastPermissionCheckElapsed(vm()), 0.0);
    // Changes only the service's answer. The model cannot know it until the value at 2.0 makes it
    // ask again.
    permissions->setState(PermissionKind::microphone, PermissionState::denied);
    send(*session, progressAt(2.0));
    EXPECT_EQ(vm().devices().permissionStates().at(PermissionKind::microphone), PermissionState::denied);
    // Withdrawn access ends through a normal stop, so the state is Completed and not Failed; the
    // reason appears only in the alert.
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    expectAdopted(*session);
    ASSERT_TRUE(hasAlert("Freigabe entzogen"));
    EXPECT_EQ(vm().alert()->message, microphoneAccessMessage);
}

TEST_F(EditorViewModelRecordingTest, LiveWaveformKeepsTheNewestSamplesWithTwoWrites)
{
    const auto session = startRecording(AudioSource::systemAudio());
    // One sample below the limit of 24000. The first two samples differ from the rest, so it can
    // be seen which of them is dropped.
    std::vector<WaveformSample> first(23999, WaveformSample(0.1F, 0.05F));
    first[0] = WaveformSample(0.9F, 0.9F);
    first[1] = WaveformSample(0.8F, 0.7F);
    send(*session, CaptureProgress(1.5, 0.25F, first));
    EXPECT_EQ(vm().recording().liveSamples().size(), 23999U);
    EXPECT_EQ(vm().recording().recordingElapsed(), 1.5);
    EXPECT_EQ(vm().recording().liveLevel(), 0.25F);

    // Counts from here on, so the signals of the first progress value are left out.
    SignalCount revisions(&vm().project(), &ProjectModel::waveformRevisionChanged);
    // 23999 and 2 samples make 24001, one too many. The oldest, first[0], goes, first[1] becomes
    // the front, and the new samples stand at the end.
    send(*session, CaptureProgress(1.6, 0.3F, std::vector<WaveformSample>(2, WaveformSample(0.5F, 0.25F))));
    ASSERT_EQ(vm().recording().liveSamples().size(), 24000U);
    EXPECT_EQ(vm().recording().liveSamples().front(), WaveformSample(0.8F, 0.7F)) << "only the oldest sample went";
    EXPECT_EQ(vm().recording().liveSamples().back(), WaveformSample(0.5F, 0.25F));
    // Two changes for one progress value, as adding the new samples and dropping the old one each
    // raise the revision. Code that merges or splits these writes changes this count.
    EXPECT_EQ(revisions.value(), 2);
}

// A progress stream that ends by itself, plainly or with the capture's error.
class RecordingStreamEndTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<bool> {};

TEST_P(RecordingStreamEndTest, StopsAndAdoptsWhileStillRecording)
{
    const auto session = recordFromMicrophone();
    // A null exception_ptr means a plain end. Both ends must give the same result, because whether
    // the take is usable is decided by the stop and not by how the progress ended.
    session->finishProgress(GetParam() ? std::make_exception_ptr(CaptureBroken()) : std::exception_ptr());
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    expectAdopted(*session);
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordingStreamEndTest, testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("WithAnError") : std::string("Plainly"); });

// Lists that arrive while recording from device 7.
struct DisconnectCase {
    const char* name;
    std::optional<bool> deviceAlive; // absent: not listed
    // False only for the device listed alive; an entry that is not alive counts the same as a
    // missing one.
    bool stops;
};

class RecordingDisconnectTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<DisconnectCase> {};

TEST_P(RecordingDisconnectTest, AVanishedDeviceEndsTheRecordingOnce)
{
    const DisconnectCase& row = GetParam();
    // The device is known before the recording starts, so the later list really takes it away.
    deviceProvider->setDevices({microphoneDevice()});
    vm().devices().refreshInputDevices();
    const auto session = recordFromMicrophone();
    // The list is not empty: another input remains, and its presence must not hide that the
    // recorded device is gone.
    InputDeviceList list{FakeAudioDeviceProvider::device(3, QStringLiteral("Headset"))};
    if (row.deviceAlive) {
        AudioInputDevice seven = microphoneDevice();
        seven.isAlive = *row.deviceAlive;
        list.push_back(seven);
    }
    // Two lists before anything runs: one disconnect task each, one stop.
    deviceProvider->publish(list);
    // Follows the published list without settling, so both reports are pending together when the
    // model runs.
    vm().devices().applyInputDevices(list);
    settle();

    if (!row.stops) {
        EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
        EXPECT_EQ(session->stopCalls(), 0);
        // The remaining checks describe the disconnect, which this row must not have.
        return;
    }
    // The state is Failed, yet expectAdopted below has to hold too: the stop kept the take, and
    // only afterwards the outcome was set to disconnected.
    const auto* failed = std::get_if<RecordingState::Failed>(&vm().recording().recordingState().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure.message, QStringLiteral("Das Audioeingabegerät wurde während der Aufnahme getrennt."));
    EXPECT_EQ(failed->failure.recoverySuggestion, QStringLiteral("Schließe das Gerät erneut an und starte eine neue Aufnahme."));
    expectAdopted(*session);
    ASSERT_TRUE(hasAlert("Audioeingang getrennt"));
    EXPECT_EQ(vm().alert()->message,
              QStringLiteral("Die Aufnahme wurde sicher beendet. Bereits aufgezeichnetes Material bleibt erhalten."));
}

INSTANTIATE_TEST_SUITE_P(Lists, RecordingDisconnectTest,
                         testing::Values(DisconnectCase{"NotListed", std::nullopt, true},
                                         DisconnectCase{"ListedButNotAlive", false, true},
                                         DisconnectCase{"ListedAndAlive", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stream of an unplugged device ends before the list says it is gone; the
// list then still gives the disconnect outcome, and only a list that holds
// the device alive closes the question.
class RecordingLateListTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<bool> {};

TEST_P(RecordingLateListTest, AListAfterTheStreamEndedDecidesTheOutcome)
{
    const bool alive = GetParam();
    deviceProvider->setDevices({microphoneDevice()});
    vm().devices().refreshInputDevices();
    const auto session = recordFromMicrophone();
    session->finishProgress();
    settle();
    // Without news about the device, the end of the stream counts as an ordinary finish. This is
    // the state the list may still correct.
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    expectAdopted(*session);
    InputDeviceList list{FakeAudioDeviceProvider::device(3, QStringLiteral("Headset"))};
    if (alive)
        list.push_back(microphoneDevice());
    vm().devices().applyInputDevices(list);
    settle();
    // A list without the device turns Completed into Failed, one that holds it alive leaves
    // Completed.
    EXPECT_EQ(vm().recording().recordingState().is<RecordingState::Failed>(), !alive);
    EXPECT_EQ(hasAlert("Audioeingang getrennt"), !alive);
    // Checked a second time, because the correction changes only the state and the alert; it must
    // not stop the session or adopt the document again.
    expectAdopted(*session);
    // Once answered, a later list changes nothing.
    vm().devices().applyInputDevices({});
    settle();
    // In the alive case an empty list comes after the question was closed, so the recording stays
    // Completed although the device is now missing. In the other case it stays Failed.
    EXPECT_EQ(vm().recording().recordingState().is<RecordingState::Completed>(), alive);
}

// The list comes while the stream's end waits to be handled: the stop of the
// ended stream runs first, and the disconnect is still the outcome.
TEST_F(EditorViewModelRecordingTest, AListWhileTheEndedStreamStopsReportsTheDisconnect)
{
    deviceProvider->setDevices({microphoneDevice()});
    vm().devices().refreshInputDevices();
    const auto session = recordFromMicrophone();
    session->finishProgress();
    // No settle() lies between the end of the stream and this list, so the list arrives before the
    // model has handled the end.
    vm().devices().applyInputDevices({});
    settle();
    const auto* failed = std::get_if<RecordingState::Failed>(&vm().recording().recordingState().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure.message, QStringLiteral("Das Audioeingabegerät wurde während der Aufnahme getrennt."));
    EXPECT_TRUE(hasAlert("Audioeingang getrennt"));
    expectAdopted(*session);
    // The end of the stream and the vanished device both ask for a stop, but the session may be
    // stopped only once.
    EXPECT_EQ(session->stopCalls(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, RecordingLateListTest, testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("DeviceAlive") : std::string("DeviceGone"); });

TEST_F(EditorViewModelRecordingTest, VanishedDeviceWhilePreparingOrForSystemAudioChangesNothing)
{
    captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.startGate().hold(); });
    const auto session = recordFromMicrophone();
    // An empty list takes the device away while the session still waits in its start. The
    // disconnect rule concerns running recordings, so the start goes on and reaches Recording once
    // the gate opens.
    vm().devices().applyInputDevices({});
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Preparing>());
    session->startGate().release();
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    // Ends the first recording, since a start during a running one would be ignored.
    run(vm().recording().cancelRecording());

    captureFactory->setConfigure({});
    const auto systemAudio = startRecording(AudioSource::systemAudio());
    // System audio does not come from a listed input device, so even an empty list says nothing
    // about it.
    vm().devices().applyInputDevices({});
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    EXPECT_EQ(systemAudio->stopCalls(), 0);
}

TEST_F(EditorViewModelRecordingTest, DisconnectAfterAFailedStopKeepsTheStopsAlert)
{
    const auto session = recordFromMicrophone();
    // The list below triggers the stop, and that stop fails. The order of the two alerts is the
    // point: the disconnect text promises kept material and must not replace the one that tells of
    // the failure.
    session->stopResults().pushError(CaptureBroken());
    vm().devices().applyInputDevices({});
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Failed>());
    EXPECT_TRUE(hasAlert("Aufnahme wurde beendet")) << "nothing was kept, so nothing claims it was";
    EXPECT_FALSE(vm().project().document());
}

// System sleep: stop, keep, save at once; the alert only when the recording was kept.
enum class SleepOutcome { kept, stopFails, tooShort, saveFails };

struct SleepCase {
    const char* name;
    SleepOutcome outcome;
    // Each outcome shows its own title; the promise of kept material belongs to the first alone.
    const char* alertTitle;
};

class RecordingSleepTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<SleepCase> {};

TEST_P(RecordingSleepTest, StopsSavesAndTellsOnlyWhatIsTrue)
{
    const SleepCase& row = GetParam();
    const auto session = recordFromMicrophone();
    if (row.outcome == SleepOutcome::stopFails)
        session->stopResults().pushError(CaptureBroken());
    // The stop succeeds with a document of half a second, too short to be adopted, so the failure
    // comes from the adoption and not from the session.
    if (row.outcome == SleepOutcome::tooShort)
        session->stopResults().push(document(0.5, true));
    // Here the take is adopted, but writing it for recovery fails. The alert then has to tell of
    // the failed save instead of saying that the recording was kept.
    if (row.outcome == SleepOutcome::saveFails)
        recovery->saveResults().pushError(CaptureBroken());
    const QString message = QStringLiteral("Der Computer wechselt in den Ruhezustand. Bereits aufgezeichnetes Material bleibt erhalten.");

    // The stop runs as a task of its own. The returned handle lets the caller hold up the sleep
    // until the stop and the save are finished, so it must not be finished before the model has
    // run.
    const std::shared_ptr<SpawnedTask> task = vm().stopRecordingForSystemEvent(message);
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->isFinished());
    settle();
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(session->stopCalls(), 1);
    ASSERT_TRUE(hasAlert(row.alertTitle)) << (vm().alert() ? vm().alert()->title.toStdString() : std::string("no alert"));
    if (row.outcome == SleepOutcome::kept) {
        EXPECT_EQ(vm().alert()->message, message);
        ASSERT_EQ(recovery->saveCalls().size(), 1U) << "saved at once, not after the pause";
        // The recovery data names the recording by its file name alone, relative to its folder and
        // not as a full path.
        EXPECT_EQ(recovery->saveCalls()[0].temporaryRecordingRelativePath, vm().project().document()->url().fileName());
        EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RecordingSleepTest,
    testing::Values(SleepCase{"Kept", SleepOutcome::kept, "Aufnahme beendet"},
                    SleepCase{"StopFails", SleepOutcome::stopFails, "Aufnahme wurde beendet"},
                    SleepCase{"TooShortToAdopt", SleepOutcome::tooShort, "Aufnahme ist zu kurz"},
                    SleepCase{"SaveFails", SleepOutcome::saveFails, "Wiederherstellung konnte nicht gesichert werden"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorViewModelRecordingTest, SleepWhilePreparingOrStoppingLeavesTheRecordingAlone)
{
    captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.startGate().hold(); });
    const auto session = recordFromMicrophone();
    // Nothing is recording yet, so there is no stop to wait for and no task comes back. The start
    // is left to finish as if nothing had happened.
    EXPECT_FALSE(vm().stopRecordingForSystemEvent(QStringLiteral("Ruhezustand")));
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Preparing>());
    EXPECT_EQ(session->stopCalls(), 0);

    session->startGate().release();
    settle();
    session->stopGate().hold();
    const auto stopped = runTracked(vm().recording().stopRecording());
    // A stop is already under way and will keep the take, so a second one is not begun and the
    // event's message is not shown.
    EXPECT_FALSE(vm().stopRecordingForSystemEvent(QStringLiteral("Ruhezustand")));
    session->stopGate().release();
    settle();
    EXPECT_TRUE(*stopped);
    expectAdopted(*session);
    // The immediate save belongs to the system event's own stop. An ordinary stop leaves the
    // saving for later, so none has happened yet.
    EXPECT_TRUE(recovery->saveCalls().empty()) << "no save at once";
}

// The view model goes away while a recording waits somewhere.
enum class HeldAt { permissionRequest, start, stop, sleepStop };

class RecordingTeardownTest : public EditorViewModelRecordingTest, public testing::WithParamInterface<HeldAt> {};

TEST_P(RecordingTeardownTest, DestroyingTheViewModelLeavesTheWaitsHarmless)
{
    const HeldAt held = GetParam();
    permissions->setState(PermissionKind::microphone,
                          held == HeldAt::permissionRequest ? PermissionState::notDetermined : PermissionState::granted);
    // Held in all rows, but only the undecided access of the permissionRequest row ever gets to
    // it.
    permissions->requestGate().hold();
    // Captures the value and not a reference, so the configuration does not depend on this test's
    // local variable.
    captureFactory->setConfigure([held](FakeAudioCaptureSession& session) {
        if (held == HeldAt::start)
            session.startGate().hold();
        if (held == HeldAt::stop || held == HeldAt::sleepStop)
            session.stopGate().hold();
    });
    // Holding the session here keeps it alive past the view model, so a wait inside it can still
    // be released afterwards.
    const auto session = startRecording(mic());
    if (held == HeldAt::stop)
        run(vm().recording().stopRecording());
    if (held == HeldAt::sleepStop)
        vm().stopRecordingForSystemEvent(QStringLiteral("Ruhezustand"));
    settle();
    // The view model goes while a coroutine is still suspended in a service or a session. When the
    // gates open later, what resumes must not touch the destroyed model; a mistake shows as a
    // crash or a sanitizer report and not as a failed check.
    destroyViewModel();
    // The fixture releases every gate after this and settles again.
    SUCCEED();
}

// Has no name function, so the rows appear as 0 to 3 in this order.
INSTANTIATE_TEST_SUITE_P(Waits, RecordingTeardownTest,
                         testing::Values(HeldAt::permissionRequest, HeldAt::start, HeldAt::stop, HeldAt::sleepStop));

} // namespace
} // namespace belvane::test
