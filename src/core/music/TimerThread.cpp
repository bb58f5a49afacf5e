#include "music/TimerThread.h"

#include "music/MusicBox.h"
#include "music/NoteOutput.h"

#include <algorithm>
#include <chrono>

namespace korrin {
namespace {

// A clock that advances in steps (an audio clock moves once per driver period) can leave a
// deadline unmet after waking; polling it this often is cheap and never busy.
constexpr double kStalledClockPollMs = 2.0;
// Bounds a single sleep, so that a scheduler clock running apart from the system clock is
// re-read now and then even during a note that lasts for days.
constexpr double kLongestSleepMs = 500.0;
// Steps older than this have certainly been performed and need no winding back to.
constexpr double kForgetAfterMs = 2000.0;

StepScheduler* SchedulerOf(NoteOutput* output) {
    return output != nullptr ? output->stepScheduler() : nullptr;
}

} // namespace

TimerThread::TimerThread(MusicBox& box, NoteArrays notes)
    : np(&box), scheduler_(SchedulerOf(box.output())), notes_(std::move(notes)) {
    if (scheduler_ == nullptr) {
        ownScheduler_.emplace(box.output());
        scheduler_ = &*ownScheduler_;
    }
}

TimerThread::~TimerThread() {
    Join();
}

void TimerThread::Start() {
    thread_ = std::thread([this] { Run(); });
}

void TimerThread::Join() {
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void TimerThread::Run() {
    std::unique_lock lock(np->mutex_);
    originMs_ = scheduler_->clockMs();
    while (true) {
        // Stop and natural end are told apart here, under the lock, and nowhere else.
        if (StopNext) {
            ObeyStop();
            return;
        }
        const double nowMs = scheduler_->clockMs() - originMs_;
        if (speedChanged) {
            speedChanged = false;
            TakeBackPending();
            notBeforeMs_ = nowMs;
        }
        const float speed = np->speed_;
        QueueDueSteps(nowMs + scheduler_->leadMs(), speed);
        ForgetPerformed(nowMs);
        if (cursor_.finished() && nowMs >= endMs_ + scheduler_->outputDelayMs()) {
            break;
        }
        WaitForNextDeadline(lock, nowMs, speed);
    }
    np->isPlaying_ = false;
    MusicBox* box = np;
    lock.unlock();
    box->CallDonePlaying();
}

void TimerThread::QueueDueSteps(double horizonMs, float speed) {
    while (!cursor_.finished() &&
           std::max(cursor_.NextStepMs(notes_, speed), notBeforeMs_) <= horizonMs) {
        const PlaybackCursor before = cursor_;
        std::optional<PlaybackStep> step = cursor_.Next(notes_, speed, notBeforeMs_);
        step->timeMs = originMs_ + step->offsetMs;
        lpitch = cursor_.lpitch();
        if (step->final) {
            endMs_ = step->offsetMs;
        }
        queued_.push_back({step->offsetMs, before});
        scheduler_->schedule(*step);
    }
}

void TimerThread::TakeBackPending() {
    const std::size_t dropped = std::min(scheduler_->cancelPending(), queued_.size());
    if (dropped == 0) {
        return;
    }
    cursor_ = queued_[queued_.size() - dropped].before;
    queued_.resize(queued_.size() - dropped);
    lpitch = cursor_.lpitch();
}

void TimerThread::ObeyStop() {
    TakeBackPending();
    np->isPlaying_ = false;
    np->PlayNote(lpitch, 0);
    if (cursor_.noteZeroSounding() && lpitch != 0) {
        np->PlayNote(0, 0);
    }
    StopNext = false;
}

void TimerThread::ForgetPerformed(double nowMs) {
    while (queued_.size() > 1 && queued_.front().offsetMs < nowMs - kForgetAfterMs) {
        queued_.pop_front();
    }
}

void TimerThread::WaitForNextDeadline(std::unique_lock<std::mutex>& lock, double nowMs,
                                      float speed) {
    const double deadlineMs =
        cursor_.finished()
            ? endMs_ + scheduler_->outputDelayMs()
            : std::max(cursor_.NextStepMs(notes_, speed), notBeforeMs_) - scheduler_->leadMs();
    double waitMs = deadlineMs - nowMs;
    waitMs = waitMs > 0.0 ? std::min(waitMs, kLongestSleepMs) : kStalledClockPollMs;
    np->wakeUp_.wait_for(lock, std::chrono::duration<double, std::milli>(waitMs));
}

} // namespace korrin
