/*
 * Plays a timed list of note calls from its own thread, handing them to a step scheduler shortly
 * before they are due. Play ends an earlier run, fixes the time origin and starts Run, which
 * alternates between handing over a batch and sleeping until the next call comes within the
 * scheduler's lead. Stop only raises a flag under mutex_ and wakes that thread, which itself
 * clears the queue and ends the notes.
 */
#include "music/NoteSequencePlayback.h"

#include "music/JoinOrLetFinish.h"
#include "music/NoteOutput.h"
#include "music/NotePlayer.h"
#include "music/StepScheduler.h"

#include <algorithm>
#include <utility>

namespace korrin {
namespace {

constexpr int kHighestMidiValue = 127;
// How long a thread whose next call is due waits for a full scheduler queue to drain.
constexpr double kFullQueueWaitMs = 5.0;

StepScheduler* SchedulerOf(NoteOutput* output) {
    return output != nullptr ? output->stepScheduler() : nullptr;
}

} // namespace

NoteSequencePlayback::NoteSequencePlayback(NoteOutput* output)
    : output_(output), scheduler_(SchedulerOf(output)) {
    // The fallback scheduler lives inside this object, which cannot be copied, so the pointer to
    // it stays valid.
    if (scheduler_ == nullptr) {
        ownScheduler_.emplace(output);
        scheduler_ = &*ownScheduler_;
    }
}

NoteSequencePlayback::~NoteSequencePlayback() {
    Stop();
}

void NoteSequencePlayback::Play(std::vector<TimedNoteCall> calls, std::optional<int> program) {
    // The old thread must be gone before thread_ is assigned below: assigning over a joinable
    // std::thread terminates the program.
    Stop();
    if (program && *program >= 0 && *program <= kHighestMidiValue && output_ != nullptr) {
        output_->programChange(*program);
    }
    std::lock_guard lock(mutex_);
    calls_ = std::move(calls);
    next_ = 0;
    started_.reset();
    stopNext_ = false;
    playing_ = true;
    // The playback starts when Play is called, however late the thread gets going.
    originMs_ = scheduler_->clockMs();
    thread_ = std::thread([this] { Run(); });
}

void NoteSequencePlayback::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (playing_) {
            stopNext_ = true;
        }
    }
    scheduler_->wake();
    Join();
}

bool NoteSequencePlayback::isPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

void NoteSequencePlayback::setDonePlayingHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    donePlaying_ = std::move(handler);
}

void NoteSequencePlayback::Join() {
    JoinOrLetFinish(thread_);
}

void NoteSequencePlayback::Run() {
    std::unique_lock lock(mutex_);
    const double endMs = calls_.empty() ? 0.0 : calls_.back().atMs;
    while (true) {
        if (stopNext_) {
            // Emptying the queue first keeps a start still waiting there from sounding after its
            // note was ended.
            scheduler_->cancelPending();
            EndStartedNotes();
            stopNext_ = false;
            playing_ = false;
            calls_ = {};
            return;
        }
        const double nowMs = scheduler_->clockMs() - originMs_;
        if (HandOverDue(lock, nowMs + scheduler_->leadMs())) {
            continue;
        }
        // Even with nothing left queued, the last sound is still on its way for the output delay,
        // so the end waits for that too.
        if (next_ == calls_.size() && scheduler_->pendingCount() == 0 &&
            nowMs >= endMs + scheduler_->outputDelayMs()) {
            break;
        }
        // With a lead of 100 ms, a call at 1000 ms is handed over once 900 ms have passed.
        double deadlineMs = next_ < calls_.size() ? calls_[next_].atMs - scheduler_->leadMs()
                                                  : endMs + scheduler_->outputDelayMs();
        // Due but held back by the bound: the scheduler has to perform some first.
        deadlineMs = std::max(deadlineMs, nowMs + kFullQueueWaitMs);
        scheduler_->waitUntil(lock, originMs_ + deadlineMs);
    }
    playing_ = false;
    calls_ = {};
    // Copied under the lock but called without it: a handler asking isPlaying would otherwise
    // block on the mutex its own thread holds.
    const std::function<void()> done = donePlaying_;
    lock.unlock();
    if (done) {
        done();
    }
}

bool NoteSequencePlayback::HandOverDue(std::unique_lock<std::mutex>& lock, double horizonMs) {
    const std::size_t pending = scheduler_->pendingCount();
    std::size_t room = pending < kMaxPendingSteps ? kMaxPendingSteps - pending : 0;
    std::vector<PlaybackStep> batch;
    while (room > 0 && next_ < calls_.size() && calls_[next_].atMs <= horizonMs) {
        const TimedNoteCall& timed = calls_[next_++];
        PlaybackStep step;
        step.offsetMs = timed.atMs;
        step.timeMs = originMs_ + timed.atMs;
        step.add(timed.call);
        // The range test matches the one in Send and keeps the index inside the 128 bits. A mark
        // outlasts the note's own end, so a stop may end a pitch twice.
        if (timed.call.velocity > 0 && timed.call.note >= 0 &&
            timed.call.note <= kHighestMidiValue) {
            started_.set(static_cast<std::size_t>(timed.call.note));
        }
        batch.push_back(step);
        --room;
    }
    if (batch.empty()) {
        return false;
    }
    // Only this thread hands over and takes back; Stop waits for the lock meanwhile at most
    // one batch long.
    lock.unlock();
    for (const PlaybackStep& step : batch) {
        scheduler_->schedule(step);
    }
    lock.lock();
    return true;
}

void NoteSequencePlayback::EndStartedNotes() {
    for (std::size_t note = 0; note < started_.size(); ++note) {
        if (started_.test(note)) {
            NotePlayer::Send(output_, static_cast<std::int32_t>(note), 0);
        }
    }
    started_.reset();
}

} // namespace korrin
