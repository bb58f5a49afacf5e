#include "common/BackgroundTask.h"

#include <mutex>
#include <utility>

namespace korrin {

// What the worker threads share with the task: once the task is gone they post nothing.
struct BackgroundTask::Shared {
    std::mutex mutex;
    bool abandoned = false;
};

BackgroundTask::BackgroundTask(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {}

BackgroundTask::~BackgroundTask() {
    {
        // A worker posts its outcome under this lock, so after it none is posted; one posted
        // before is removed with this object's pending events.
        std::lock_guard lock(shared_->mutex);
        shared_->abandoned = true;
    }
    if (thread_.joinable()) {
        thread_.detach();
    }
}

void BackgroundTask::Run(Job job) {
    if (running_) {
        waiting_ = std::move(job);
        return;
    }
    Start(std::move(job));
}

void BackgroundTask::Cancel() {
    waiting_ = nullptr;
    wanted_ = 0;
}

void BackgroundTask::Start(Job job) {
    running_ = true;
    const std::uint64_t run = ++runs_;
    wanted_ = run;
    thread_ = std::thread([this, run, shared = shared_, job = std::move(job)] {
        std::function<void()> deliver = job();
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) {
            return;
        }
        // `this` is alive here: the destructor waits for the lock before it goes on.
        QMetaObject::invokeMethod(
            this,
            [this, run, deliver = std::move(deliver)]() mutable {
                Finished(run, std::move(deliver));
            },
            Qt::QueuedConnection);
    });
}

void BackgroundTask::Finished(std::uint64_t run, std::function<void()> deliver) {
    // The thread has posted this as its last act.
    thread_.join();
    running_ = false;
    if (waiting_) {
        Start(std::exchange(waiting_, nullptr));
        return;
    }
    if (run == wanted_ && deliver) {
        deliver();
    }
}

} // namespace korrin
