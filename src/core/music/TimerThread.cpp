#include "music/TimerThread.h"

#include "music/JoinOrLetFinish.h"
#include "music/NoteOutput.h"
#include "music/NotePlayer.h"
#include "music/Transport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace korrin {
namespace {

// A loop never ends, so however far ahead a scheduler would take steps, a looping playback
// hands over no more than this: the queue stays bounded and Stop has little to take back.
constexpr double kLoopLeadLimitMs = 1000.0;
// Steps are made under the transport's mutex but handed over without it; making this many at a
// time keeps Stop, SetSpeed, isPlaying and EntryHeardNow from waiting more than microseconds.
constexpr std::size_t kMaxStepsPerBatch = 64;
// Performed steps are kept only until a later one is heard; when notes are too short for
// that to happen, this many is still enough to tell which one is heard.
constexpr std::size_t kMaxRememberedSteps = 2 * TimerThread::kMaxPendingSteps;
// An audio clock moves a driver period at a time and runs up to its buffer ahead of what is
// heard; beyond that and this much, a difference from real time is a stall.
constexpr double kStallToleranceMs = 10.0;
// While steps are queued ahead, the thread looks at the clocks this often, so that a stall is
// followed before the queued steps after it are performed late.
constexpr double kStallCheckMs = 10.0;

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

TimerThread::TimerThread(Transport& transport, NoteOutput* output, NoteArrays notes, float speed,
                         std::size_t firstEntry, bool loop)
    : transport_(transport), scheduler_(SchedulerOf(output)), notes_(std::move(notes)),
      entryOffset_(firstEntry > 0 ? firstEntry - 1 : 0),
      // A loop of entries that all last 0 ms would go round for ever within one instant.
      loop_(loop && LastsLongerThanAnInstant(notes_)), cursor_(loop_), speed_(speed) {
    if (scheduler_ == nullptr) {
        ownScheduler_.emplace(output);
        scheduler_ = &*ownScheduler_;
    }
}

TimerThread::~TimerThread() {
    Join();
}

void TimerThread::Start() {
    // The playback starts when Play is called, however late the thread gets going.
    originMs_ = scheduler_->clockMs();
    realOriginMs_ = scheduler_->realTimeMs();
    thread_ = std::thread([this] { Run(); });
}

void TimerThread::Join() {
    JoinOrLetFinish(thread_);
}

void TimerThread::Run() {
    std::vector<PlaybackStep> batch;
    std::unique_lock lock(transport_.mutex_);
    while (true) {
        // Stop and natural end are told apart here, under the lock, and nowhere else.
        if (StopNext) {
            ObeyStop();
            lock.unlock();
            ReleaseNotes();
            return;
        }
        const bool originMoved = KeepToRealTime();
        const double nowMs = scheduler_->clockMs() - originMs_;
        ForgetPerformed(nowMs);
        batch.clear();
        if (retimeNeeded_ || originMoved) {
            TakeBackRetimed(batch, retimeNeeded_ ? retimeFromMs_
                                                 : std::numeric_limits<double>::infinity());
            retimeNeeded_ = false;
        }
        TakeDueSteps(nowMs + LeadMs(), batch);
        if (!batch.empty()) {
            // Only this thread hands over and takes back, so the scheduler's queue still
            // matches ours when the lock is taken again, whatever happened meanwhile.
            lock.unlock();
            for (const PlaybackStep& step : batch) {
                scheduler_->schedule(step);
            }
            lock.lock();
            continue;
        }
        if (cursor_.finished() && nowMs >= endMs_ + scheduler_->outputDelayMs()) {
            break;
        }
        WaitForNextDeadline(lock);
    }
    transport_.isPlaying_ = false;
    Transport& transport = transport_;
    lock.unlock();
    ReleaseNotes();
    transport.CallDonePlaying();
}

void TimerThread::ChangeSpeed(float speed) {
    if (speedChange_) {
        // The thread has not yet handed over every step due before the earlier change: the
        // entries from that change on take the latest speed.
        speedChange_->speed = speed;
    } else {
        speedChange_ = SpeedChange{scheduler_->clockMs() - originMs_, speed};
    }
    retimeFromMs_ = speedChange_->atMs;
    retimeNeeded_ = true;
    // Steps handed over after the change are taken back before any other is made (Run), so a
    // cursor that has gone past the change stands where the change applies once wound back.
    ApplyReachedSpeedChange();
}

void TimerThread::ApplyReachedSpeedChange() {
    // Steps due before a speed change keep their times, however late they are handed over; the
    // entry sounding at the change lasts at the new speed from its own start, but ends no
    // earlier than the change.
    if (speedChange_ &&
        (cursor_.finished() || cursor_.NextStepMs(notes_, speed_) > speedChange_->atMs)) {
        speed_ = speedChange_->speed;
        notBeforeMs_ = std::max(notBeforeMs_, speedChange_->atMs);
        speedChange_.reset();
    }
}

double TimerThread::NextStepMs() const {
    // A change not applied yet is one the cursor has not reached: the next step is before it.
    return std::max(cursor_.NextStepMs(notes_, speed_), notBeforeMs_);
}

PlaybackStep TimerThread::NextStep() {
    PlaybackStep step = *cursor_.Next(notes_, speed_, notBeforeMs_);
    ApplyReachedSpeedChange();
    return step;
}

void TimerThread::TakeDueSteps(double horizonMs, std::vector<PlaybackStep>& batch) {
    const std::size_t pending = scheduler_->pendingCount() + batch.size();
    std::size_t room = pending < kMaxPendingSteps ? kMaxPendingSteps - pending : 0;
    room = std::min(room, kMaxStepsPerBatch);
    while (room > 0 && !cursor_.finished() && NextStepMs() <= horizonMs) {
        const PlaybackCursor before = cursor_;
        PlaybackStep step = NextStep();
        step.timeMs = originMs_ + step.offsetMs;
        lpitch = cursor_.lpitch();
        if (step.final) {
            endMs_ = step.offsetMs;
        }
        queued_.push_back({step, before});
        batch.push_back(step);
        --room;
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

void TimerThread::TakeBackRetimed(std::vector<PlaybackStep>& batch, double keepUntilMs) {
    const std::size_t dropped = std::min(scheduler_->cancelPending(), queued_.size());
    std::size_t kept = queued_.size() - dropped;
    // Steps a late scheduler has not performed although their time has come are still due at
    // that time: they go back at their offsets, so that a stall never moves the notes after it.
    while (kept < queued_.size() && queued_[kept].step.offsetMs <= keepUntilMs) {
        PlaybackStep& step = queued_[kept].step;
        step.timeMs = originMs_ + step.offsetMs;
        batch.push_back(step);
        ++kept;
    }
    if (kept == queued_.size()) {
        return;
    }
    cursor_ = queued_[kept].before;
    queued_.resize(kept);
    lpitch = cursor_.lpitch();
}

void TimerThread::ObeyStop() {
    TakeBackPending();
    transport_.isPlaying_ = false;
    transport_.player_.PlayNote(lpitch, 0);
    if (cursor_.noteZeroSounding() && lpitch != 0) {
        transport_.player_.PlayNote(0, 0);
    }
    StopNext = false;
}

void TimerThread::ReleaseNotes() {
    // The box keeps this object until the next Play: what it needs no more goes now, so that
    // memory is back where it was before Play as soon as the playback ends. Called once the
    // playback has ended, without the lock: no one else looks at these then, and freeing a
    // long melody's copy takes milliseconds that the box's other calls need not wait for.
    notes_ = NoteArrays{};
    std::deque<QueuedStep>().swap(queued_);
}

bool TimerThread::KeepToRealTime() {
    // Each step is due at its offset from the start on the real clock. A scheduler's clock that
    // stood still for a while (or jumped) no longer says so: the origin on it moves by the
    // difference, so the steps after a stall are heard where they belong, not all late by it.
    const double lostMs =
        (scheduler_->realTimeMs() - realOriginMs_) - (scheduler_->clockMs() - originMs_);
    if (queued_.size() <= scheduler_->pendingCount()) {
        // Nothing performed yet: the audio is not flowing (a stream that starts, samples that
        // load for a new instrument). Nothing has a place on the timeline to keep, so the
        // melody starts when the sound can, its notes as far apart as ever.
        realOriginMs_ += lostMs;
        return false;
    }
    if (std::abs(lostMs) <= kStallToleranceMs + scheduler_->outputDelayMs()) {
        return false;
    }
    originMs_ -= lostMs;
    return true;
}

void TimerThread::ForgetPerformed(double nowMs) {
    // Pending steps stay (a stop or a speed change winds back to them), and so does the latest
    // step heard, however long ago: EntryHeardNow finds it. A step is superseded once the
    // step after it has been heard or falls at the same instant.
    const double heardMs = nowMs - scheduler_->outputDelayMs();
    const std::size_t pending = std::min(scheduler_->pendingCount(), queued_.size());
    while (queued_.size() >= 2 && queued_.size() > pending) {
        const double nextMs = queued_[1].step.offsetMs;
        if (nextMs > heardMs && nextMs != queued_.front().step.offsetMs &&
            queued_.size() <= kMaxRememberedSteps) {
            break;
        }
        queued_.pop_front();
    }
}

void TimerThread::WaitForNextDeadline(std::unique_lock<std::mutex>& lock) {
    double deadlineMs =
        cursor_.finished() ? endMs_ + scheduler_->outputDelayMs() : NextStepMs() - LeadMs();
    if (scheduler_->pendingCount() > 0) {
        deadlineMs = std::min(deadlineMs, scheduler_->clockMs() - originMs_ + kStallCheckMs);
    }
    scheduler_->waitUntil(lock, originMs_ + deadlineMs);
}

void TimerThread::WakeUp() {
    scheduler_->wake();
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
    const auto after = std::upper_bound(
        queued_.begin(), queued_.end(), heardMs,
        [](double ms, const QueuedStep& queued) { return ms < queued.step.offsetMs; });
    if (after == queued_.begin() || std::prev(after)->step.entry == 0) {
        return {};
    }
    const std::size_t entry = std::prev(after)->step.entry;
    return {entry + entryOffset_, notes_.pitch[entry], notes_.velocity[entry]};
}

} // namespace korrin
