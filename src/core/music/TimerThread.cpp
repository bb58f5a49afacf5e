#include "music/TimerThread.h"

#include "music/MusicBox.h"
#include "music/NoteOutput.h"

#include <algorithm>
#include <chrono>
#include <iterator>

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
// A loop never ends, so however far ahead a scheduler would take steps, a looping playback
// hands over no more than this: the queue stays bounded and Stop has little to take back.
constexpr double kLoopLeadLimitMs = 1000.0;

bool LastsLongerThanAnInstant(const NoteArrays& notes) {
    for (std::size_t i = 1; i <= notes.upperBound(); ++i) {
        if (notes.duration[i] > 0) {
            return true;
        }
    }
    return false;
}

StepScheduler* SchedulerOf(NoteOutput* output) {
    return output != nullptr ? output->stepScheduler() : nullptr;
}

} // namespace

TimerThread::TimerThread(MusicBox& box, NoteArrays notes, std::size_t firstEntry, bool loop)
    : np(&box), scheduler_(SchedulerOf(box.output())), notes_(std::move(notes)),
      entryOffset_(firstEntry > 0 ? firstEntry - 1 : 0),
      // A loop of entries that all last 0 ms would go round for ever within one instant.
      loop_(loop && LastsLongerThanAnInstant(notes_)), cursor_(loop_) {
    if (scheduler_ == nullptr) {
        ownScheduler_.emplace(box.output());
        scheduler_ = &*ownScheduler_;
    }
}

TimerThread::~TimerThread() {
    Join();
}

void TimerThread::Start() {
    // The playback starts when Play is called, however late the thread gets going.
    originMs_ = scheduler_->clockMs();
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
        QueueDueSteps(nowMs + LeadMs(), speed);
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
        queued_.push_back({step->offsetMs, before, step->entry});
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
    // The latest step that has been performed stays, however long ago: it is the one heard.
    while (queued_.size() > 1 && queued_[1].offsetMs < nowMs - kForgetAfterMs) {
        queued_.pop_front();
    }
}

void TimerThread::WaitForNextDeadline(std::unique_lock<std::mutex>& lock, double nowMs,
                                      float speed) {
    const double deadlineMs =
        cursor_.finished() ? endMs_ + scheduler_->outputDelayMs()
                           : std::max(cursor_.NextStepMs(notes_, speed), notBeforeMs_) - LeadMs();
    double waitMs = deadlineMs - nowMs;
    waitMs = waitMs > 0.0 ? std::min(waitMs, kLongestSleepMs) : kStalledClockPollMs;
    np->wakeUp_.wait_for(lock, std::chrono::duration<double, std::milli>(waitMs));
}

} // namespace korrin

namespace korrin {

double TimerThread::LeadMs() const {
    const double lead = scheduler_->leadMs();
    return loop_ ? std::min(lead, kLoopLeadLimitMs) : lead;
}

TimerThread::Heard TimerThread::EntryHeardNow() const {
    if (queued_.empty()) {
        return {};
    }
    const double heardMs = scheduler_->clockMs() - originMs_ - scheduler_->outputDelayMs();
    // The last step whose time has been heard; the queue is in time order.
    const auto after =
        std::upper_bound(queued_.begin(), queued_.end(), heardMs,
                         [](double ms, const QueuedStep& step) { return ms < step.offsetMs; });
    if (after == queued_.begin() || std::prev(after)->entry == 0) {
        return {};
    }
    const std::size_t entry = std::prev(after)->entry;
    return {entry + entryOffset_, notes_.pitch[entry], notes_.velocity[entry]};
}

} // namespace korrin
