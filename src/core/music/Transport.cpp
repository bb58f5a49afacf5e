/*
 * Steers one playback thread at a time through state that both sides guard with the same mutex.
 * Calls change a field under the lock and wake the thread, while joins happen with the lock
 * released, because the thread needs it to finish. An ended playback's thread object stays in
 * place until the next Play or destruction, so its last pitch remains readable.
 */
#include "music/Transport.h"

#include "music/NotePlayer.h"
#include "music/StepScheduler.h"
#include "music/TimerThread.h"

namespace korrin {

Transport::Transport(NotePlayer& player) : player_(player) {}

Transport::~Transport() {
    Stop();
    // Stop returns early after a playback that ended by itself; this still joins its thread.
    tim_.reset();
}

float Transport::Speed() const {
    std::lock_guard lock(mutex_);
    return speed_;
}

void Transport::SetSpeed(float speed) {
    // Negated so that NaN, which fails every comparison, is rejected too.
    if (!(speed > 0.0f)) {
        return;
    }
    std::lock_guard lock(mutex_);
    speed_ = speed;
    if (isPlaying_) {
        tim_->ChangeSpeed(speed);
        tim_->WakeUp();
    }
}

void Transport::Play(NoteArrays notes, std::size_t firstEntry, bool loop) {
    std::unique_ptr<TimerThread> previous;
    {
        std::lock_guard lock(mutex_);
        if (isPlaying_) {
            return;
        }
        // Only moved out here: destroying it joins the thread, which would deadlock under the
        // mutex.
        previous = std::move(tim_);
    }
    // The previous thread has ended or is raising DonePlaying; let it finish first.
    previous.reset();
    std::lock_guard lock(mutex_);
    isPlaying_ = true;
    tim_ = std::make_unique<TimerThread>(*this, player_.output(), std::move(notes), speed_,
                                         firstEntry, loop);
    tim_->Start();
}

void Transport::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!isPlaying_) {
            return;
        }
        // Set before the wake-up, so the woken thread finds it.
        tim_->StopNext = true;
        tim_->WakeUp();
    }
    tim_->Join();
}

void Transport::WaitUntilEnded() {
    TimerThread* tim = nullptr;
    {
        std::lock_guard lock(mutex_);
        tim = tim_.get();
    }
    // Only Play and Stop replace or join the thread, and they run on the caller's thread.
    if (tim != nullptr) {
        tim->Join();
    }
}

bool Transport::isPlaying() const {
    std::lock_guard lock(mutex_);
    return isPlaying_;
}

Transport::Heard Transport::EntryHeardNow() const {
    std::lock_guard lock(mutex_);
    if (!isPlaying_ || !tim_) {
        return {};
    }
    const TimerThread::Heard heard = tim_->EntryHeardNow();
    return {heard.entry, heard.pitch, heard.velocity};
}

std::int32_t Transport::LastPitch() const {
    std::lock_guard lock(mutex_);
    return tim_ ? tim_->lpitch : 0;
}

void Transport::setDonePlayingHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    donePlaying_ = std::move(handler);
}

void Transport::CallDonePlaying() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the handler runs unlocked and can itself call Play, which takes this
        // non-recursive mutex.
        handler = donePlaying_;
    }
    if (handler) {
        handler();
    }
}

} // namespace korrin
