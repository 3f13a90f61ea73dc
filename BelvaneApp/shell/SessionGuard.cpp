/*
 * Turns logind's sleep and shutdown signals, and the Unix termination signals read from a
 * descriptor, into a stop of the running recording, and holds logind's sleep lock while one runs.
 * Both routes end in releaseAfter, which waits for the stop task or a timer, whichever comes
 * first, then drops the lock and, at the session's end, ends the program. followRecordingState
 * takes or drops the lock as the recording state changes, while m_keepsDelay holds it during a
 * stop that is still saving. blockSessionSignals has to run before the constructor, which
 * otherwise sets up no signal descriptor.
 */
#include "BelvaneApp/shell/SessionGuard.h"

#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneCore/concurrency/Spawn.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace belvane {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
// logind waits at most InhibitDelayMaxSec (5 s by default) for a delay lock.
constexpr int kDelayBoundMilliseconds = 4500;

// The thread mask and the signalfd share this set. A signal in the mask alone would stay pending
// unread; one in the signalfd alone would keep its default action and end the process.
sigset_t sessionSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

// A null task counts as finished, so then runs without waiting. Both parameters are taken by value
// because the coroutine's frame must own them while it is suspended.
QCoro::Task<> joinThen(std::shared_ptr<SpawnedTask> task, std::function<void()> then)
{
    if (task)
        co_await task->join();
    then();
}

} // namespace

SessionGuard::SessionGuard(QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
    , m_systemBus(std::move(systemBus))
{
    if (m_systemBus.isConnected()) {
        // The string-based SLOT is resolved at run time: renaming the slot or changing its bool
        // parameter still compiles, but the signal no longer arrives.
        m_systemBus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                            SLOT(onPrepareForSleep(bool)));
        m_systemBus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForShutdown"), this,
                            SLOT(onPrepareForShutdown(bool)));
    }
    watchSessionSignals();
}

SessionGuard::~SessionGuard()
{
    if (m_signalDescriptor >= 0)
        ::close(m_signalDescriptor);
}

void SessionGuard::blockSessionSignals()
{
    const sigset_t set = sessionSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SessionGuard::watchSessionSignals()
{
    sigset_t blocked;
    // With a null new set this call only reads the current mask. SIGTERM stands for all three
    // signals, since blockSessionSignals blocks them together.
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    if (!sigismember(&blocked, SIGTERM))
        return;
    const sigset_t set = sessionSignals();
    // Non-blocking, because the loop below reads until nothing is left; a blocking read would then
    // hang the event loop.
    m_signalDescriptor = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_signalDescriptor < 0)
        return;
    m_signalNotifier = new QSocketNotifier(m_signalDescriptor, QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info {};
        bool received = false;
        // Drains the descriptor first: SIGTERM and SIGHUP pending together give two reads but one
        // handleSessionEnd.
        while (::read(m_signalDescriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            received = true;
        if (received)
            handleSessionEnd();
    });
}

void SessionGuard::setModel(EditorViewModel* model)
{
    if (m_model == model)
        return;
    // The old model's state changes must no longer drive the delay lock.
    disconnect(m_recordingConnection);
    m_model = model;
    if (!m_model)
        return;
    m_recordingConnection = connect(&m_model->recording(), &RecordingModel::recordingStateChanged, this, [this] { followRecordingState(); });
    // The signal reports changes only, so a recording already running when the model is set has to
    // be picked up here.
    followRecordingState();
}

void SessionGuard::setQuitReply(QuitReply reply)
{
    m_quitReply = std::move(reply);
}

void SessionGuard::setBeforeQuit(std::function<void()> prepare)
{
    m_beforeQuit = std::move(prepare);
}

void SessionGuard::requestQuit()
{
    if (m_quitReply && !m_quitReply())
        return;
    quitNow();
}

void SessionGuard::quitNow()
{
    if (m_beforeQuit)
        m_beforeQuit();
    QCoreApplication::quit();
}

// Tries the ordinary quit first, so that windows get their close events, and then makes the
// running loop exit with status 0.
void SessionGuard::endProgram()
{
    quitNow();
    // A question that must be answered (the recovery prompt) refuses to
    // close, and Qt's quit gives way to it; the session's end does not.
    // Without a running loop (a test driving the guard) nothing is left to end.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

QString SessionGuard::sleepMessage()
{
    return QStringLiteral("Der Computer wechselt in den Ruhezustand. Bereits aufgezeichnetes Material bleibt erhalten.");
}

QString SessionGuard::sessionEndMessage()
{
    return QStringLiteral("Die Sitzung wird beendet. Bereits aufgezeichnetes Material bleibt erhalten.");
}

void SessionGuard::onPrepareForSleep(bool starting)
{
    handlePrepareForSleep(starting);
}

void SessionGuard::onPrepareForShutdown(bool starting)
{
    // Only the announcement ends the session; a false value starts nothing.
    if (starting)
        handleSessionEnd();
}

void SessionGuard::handlePrepareForSleep(bool starting)
{
    // On waking, the current state decides anew: a running recording asks for a lock if none is
    // held, and otherwise the lock goes unless a stop is still saving.
    if (!starting) {
        followRecordingState();
        return;
    }
    if (!m_model) {
        releaseSleepDelay();
        return;
    }
    releaseAfter(m_model->stopRecordingForSystemEvent(sleepMessage()), false);
}

void SessionGuard::handleSessionEnd()
{
    // One session end can arrive twice, say as SIGTERM and as PrepareForShutdown. The flag is
    // never reset, so the second call does nothing.
    if (m_endingSession)
        return;
    m_endingSession = true;
    std::shared_ptr<SpawnedTask> stop;
    if (m_model)
        stop = m_model->finishForSessionEnd(sessionEndMessage());
    releaseAfter(std::move(stop), true);
}

// The delay lock and the program stay until the stop and the snapshot are
// done, but never past logind's own bound.
void SessionGuard::releaseAfter(std::shared_ptr<SpawnedTask> stop, bool quitAfterwards)
{
    // The timer and the task each hold a copy of finish, but share this flag. If the stop takes
    // 800 ms, finish runs then, and the timer at 4500 ms returns at once; without the flag it
    // could drop a lock taken for a newer recording.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, done, quitAfterwards] {
        if (*done)
            return;
        *done = true;
        m_keepsDelay = false;
        releaseSleepDelay();
        if (quitAfterwards)
            endProgram();
    };
    if (!stop) {
        finish();
        return;
    }
    // Makes followRecordingState leave the lock alone when the recording has ended but its stop is
    // still being saved.
    m_keepsDelay = true;
    QTimer::singleShot(kDelayBoundMilliseconds, this, finish);
    // The timer is dropped with the guard, its context object, but the spawned task is not, so it
    // tests a weak pointer before calling finish.
    spawn([stop, finish, guard = QPointer<SessionGuard>(this)](std::stop_token) {
        return joinThen(stop, [finish, guard] {
            if (guard)
                finish();
        });
    });
}

void SessionGuard::followRecordingState()
{
    if (m_model && m_model->recording().recordingState().is<RecordingState::Recording>()) {
        takeSleepDelay();
        return;
    }
    if (!m_keepsDelay)
        releaseSleepDelay();
}

void SessionGuard::takeSleepDelay()
{
    // State changes can come while logind has not yet answered; without m_requestingDelay each
    // would send another Inhibit call.
    if (m_sleepDelay.isValid() || m_requestingDelay || !m_systemBus.isConnected())
        return;
    m_requestingDelay = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    // The arguments are what is held up, who asks, why, and the mode; "delay" postpones sleep for
    // a limited time, where "block" would forbid it.
    call << QStringLiteral("sleep") << QStringLiteral("Belvane") << QStringLiteral("Aufnahme sichern")
         << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_requestingDelay = false;
        // After an error the recording goes on without a lock. The request flag is already
        // cleared, so the next state change while recording asks again.
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError())
            return;
        m_sleepDelay = reply.value();
        // The recording may have ended while logind answered.
        if (!m_model || !m_model->recording().recordingState().is<RecordingState::Recording>())
            releaseSleepDelay();
    });
}

void SessionGuard::releaseSleepDelay()
{
    // logind ends a lock when its descriptor is closed. Assigning an empty one gives up the hold,
    // and changes nothing when none is held.
    m_sleepDelay = QDBusUnixFileDescriptor();
}

} // namespace belvane
