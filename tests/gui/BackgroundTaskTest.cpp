// The worker that keeps long jobs off the GUI thread: only the newest request's outcome
// arrives, a burst of requests runs at most two jobs, and a task destroyed with a job running
// neither waits for it nor hears from it.
#include "common/BackgroundTask.h"

#include <QTest>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

using korrin::BackgroundTask;

namespace {

// A gate a job waits at until the test opens it, so the test decides when a job ends.
class Gate {
public:
    void Open() { promise_.set_value(); }
    void Wait() { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

// Jobs record on the worker that they ran and on the GUI thread that their outcome arrived.
struct Log {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<int> delivered;
};

BackgroundTask::Job Job(int id, const std::shared_ptr<Log>& log,
                        const std::shared_ptr<Gate>& gate = nullptr) {
    return [id, log, gate] {
        if (gate) {
            gate->Wait();
        }
        {
            std::lock_guard lock(log->mutex);
            log->ran.push_back(id);
        }
        return std::function<void()>([id, log] { log->delivered.push_back(id); });
    };
}

std::vector<int> Ran(Log& log) {
    std::lock_guard lock(log.mutex);
    return log.ran;
}

} // namespace

class BackgroundTaskTest : public QObject {
    Q_OBJECT

private slots:
    void oneJobDelivers() {
        BackgroundTask task;
        auto log = std::make_shared<Log>();
        task.Run(Job(1, log));
        QVERIFY(task.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!task.busy(), 10000);
        QCOMPARE(log->delivered, std::vector<int>{1});
        QCOMPARE(task.started(), 1u);
    }

    // Requests made while a job runs: only the last runs, and only its outcome arrives.
    void aBurstRunsTheFirstAndTheLast() {
        BackgroundTask task;
        auto log = std::make_shared<Log>();
        auto gate = std::make_shared<Gate>();
        task.Run(Job(1, log, gate));
        for (int id = 2; id <= 5; ++id) {
            task.Run(Job(id, log));
        }
        gate->Open();
        QTRY_VERIFY_WITH_TIMEOUT(!task.busy(), 10000);
        QCOMPARE(Ran(*log), (std::vector<int>{1, 5}));
        QCOMPARE(log->delivered, std::vector<int>{5});
    }

    void cancelDropsTheRunningOutcome() {
        BackgroundTask task;
        auto log = std::make_shared<Log>();
        auto gate = std::make_shared<Gate>();
        task.Run(Job(1, log, gate));
        task.Run(Job(2, log));
        task.Cancel();
        gate->Open();
        QTRY_VERIFY_WITH_TIMEOUT(!task.busy(), 10000);
        QCOMPARE(Ran(*log), std::vector<int>{1});
        QCOMPARE(log->delivered, std::vector<int>{});
    }

    // Destroyed with a job running: returns without waiting; the job ends on its own and its
    // outcome goes nowhere.
    void destroyedWhileRunningDoesNotWait() {
        auto log = std::make_shared<Log>();
        auto gate = std::make_shared<Gate>();
        auto task = std::make_unique<BackgroundTask>();
        task->Run(Job(1, log, gate));
        task.reset();
        gate->Open();
        // The job (and its copy of the log) is released when its thread has ended.
        QTRY_COMPARE_WITH_TIMEOUT(log.use_count(), 1L, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(Ran(*log), std::vector<int>{1});
        QCOMPARE(log->delivered, std::vector<int>{});
    }
};

QTEST_MAIN(BackgroundTaskTest)
#include "BackgroundTaskTest.moc"
