#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace korrin {

// Runs long work off the GUI thread, one job at a time, and hands the outcome of the newest
// job back to the GUI thread. A job runs on a thread of its own and returns what is to be
// done with its outcome on the GUI thread. Run while a job is running keeps only the newest
// request: it starts once the running job has ended, and the running job's outcome is
// dropped. So a burst of requests costs at most two jobs, and what arrives is always what was
// asked for last.
//
// Destroying the task does not wait for a running job: its thread finishes on its own and its
// outcome is dropped. A job must therefore own everything it touches (copies, shared
// pointers), never the object that started it.
class BackgroundTask : public QObject {
public:
    // Runs on the worker thread; the returned function (if any) runs on the GUI thread.
    using Job = std::function<std::function<void()>()>;

    explicit BackgroundTask(QObject* parent = nullptr);
    ~BackgroundTask() override;
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    void Run(Job job);
    // Drops the waiting request and the outcome of the running job.
    void Cancel();
    // A job is running or waiting to run.
    bool busy() const { return running_ || static_cast<bool>(waiting_); }
    // Jobs started so far.
    std::uint64_t started() const { return runs_; }

private:
    struct Shared;
    void Start(Job job);
    void Finished(std::uint64_t run, std::function<void()> deliver);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool running_ = false;
    Job waiting_;
    std::uint64_t runs_ = 0;   // jobs started so far
    std::uint64_t wanted_ = 0; // the run whose outcome is to be delivered
};

} // namespace korrin
