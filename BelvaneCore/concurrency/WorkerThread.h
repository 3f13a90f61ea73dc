#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace belvane {

// One thread that runs posted jobs in order. `service`, when given, runs on
// every wake-up before the jobs and again before each job, for work that is
// signalled without a job (audio waiting in a ring): wake() neither allocates
// nor locks, so an audio thread may call it, even after stop().
//
// A plain thread with a locked queue rather than a QThreadPool: the hand-over
// of each job is then a lock that ThreadSanitizer can see (Qt's own locks are
// invisible to it, Qt not being built with it).
class WorkerThread {
public:
    // `name`: the thread's name as the system shows it (15 characters at most), or null.
    explicit WorkerThread(const char* name = nullptr, std::function<void()> service = {});
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void post(std::function<void()> job);
    void wake() noexcept;
    // Runs what is queued, then ends the thread; a job posted later never
    // runs. The destructor does this too.
    void stop();

private:
    void run(const char* name);
    bool runNextJob();

    std::function<void()> m_service;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    std::atomic<std::uint32_t> m_wake = 0;
    std::atomic<bool> m_quit = false;
    std::thread m_thread; // last: starts once everything it uses exists
};

} // namespace belvane
