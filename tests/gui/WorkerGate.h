#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korrin::test {

// A point a worker thread passes only while the test lets it: Hold() closes it, Pass() (on the
// worker) waits there until Open(), and AwaitWorker() returns once a worker waits there, so a
// test knows where the worker stands without sleeping. A gate that is never opened gives way
// after a minute, so that a fault shows as a failed check rather than a hung test.
class WorkerGate {
public:
    void Hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
        --waiting_;
    }
    // Blocks until a worker waits at the closed gate.
    void AwaitWorker() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(1), [this] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

} // namespace korrin::test
