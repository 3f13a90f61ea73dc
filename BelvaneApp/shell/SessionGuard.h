#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace belvane {

class EditorViewModel;
class SpawnedTask;

// Guards quitting and the session's end: every quit request goes through one
// route that the lifecycle review answers, and the system's sleep or the end
// of the session stops a running recording and keeps it. Sleep comes from logind's
// PrepareForSleep on the system bus (only from the bus name
// org.freedesktop.login1, so no other peer can stop a recording); while a
// recording runs the program holds a logind delay lock so the stop and the
// snapshot finish before the machine sleeps. The session's end arrives as
// SIGTERM, SIGHUP or SIGINT (read through a signalfd, see blockSessionSignals)
// or as logind's PrepareForShutdown. Without a system bus the program runs
// without sleep handling.
class SessionGuard final : public QObject {
    Q_OBJECT
public:
    // Answers a quit request: true when the program may end now; false when
    // the review takes over and ends the program itself later.
    using QuitReply = std::function<bool()>;

    explicit SessionGuard(QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~SessionGuard() override;

    // Blocks the session-end signals in this thread and every thread started
    // after it, so they arrive through the guard's signalfd; call first in
    // main, before any thread exists.
    static void blockSessionSignals();

    // Held weakly; null until the window exists and for good when start-up failed.
    void setModel(EditorViewModel* model);
    EditorViewModel* model() const { return m_model; }
    // The review that answers quit requests; without one the program quits at once.
    void setQuitReply(QuitReply reply);
    // Runs right before Qt is asked to quit, which closes every window first:
    // the review lets them close without asking again.
    void setBeforeQuit(std::function<void()> prepare);

    // The one route of every quit request (the menu's "Beenden", the window's close).
    void requestQuit();
    // Ends the program without asking again, once the review allowed it.
    void quitNow();

    // The system is about to sleep (true) or has woken (false).
    void handlePrepareForSleep(bool starting);
    // The session ends: a running recording is stopped and kept, a stop under
    // way and a waiting snapshot finish (within logind's bound), then the
    // program quits.
    void handleSessionEnd();

    static QString sleepMessage();
    static QString sessionEndMessage();

private slots:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    void watchSessionSignals();
    void followRecordingState();
    void takeSleepDelay();
    void releaseSleepDelay();
    void releaseAfter(std::shared_ptr<SpawnedTask> stop, bool quitAfterwards);
    // Ends the program at the session's end, whatever window is open.
    void endProgram();

    QDBusConnection m_systemBus;
    QPointer<EditorViewModel> m_model;
    QuitReply m_quitReply;
    std::function<void()> m_beforeQuit;
    QDBusUnixFileDescriptor m_sleepDelay;
    bool m_requestingDelay = false;
    bool m_endingSession = false;
    // A system-event stop is saving: the lock stays although the recording ended.
    bool m_keepsDelay = false;
    int m_signalDescriptor = -1;
    QSocketNotifier* m_signalNotifier = nullptr;
    QMetaObject::Connection m_recordingConnection;
};

} // namespace belvane
