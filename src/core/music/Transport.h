#pragma once

#include "music/PlaybackCursor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace korrin {

class NotePlayer;
class TimerThread;

// Starts, steers and stops the playbacks of one note player, one at a time: the state they
// share with their thread (playing flag, speed, the DonePlaying handler) and the thread itself.
// Every member may be called from any thread.
class Transport {
public:
    explicit Transport(NotePlayer& player);
    // Stops a running playback and waits for its thread; no note is left sounding.
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    float Speed() const;
    // Ignores 0, negative values and NaN. During a playback the sounding entry and all that
    // follow take the new speed at once.
    void SetSpeed(float speed);

    // Plays `notes` on a new thread, numbering them from `firstEntry`; returns at once.
    // Ignored while playing.
    void Play(NoteArrays notes, std::size_t firstEntry, bool loop);
    // Ends the playback before returning: queued notes are dropped, the sounding note is
    // ended and the thread has finished (its copy of the notes freed). No DonePlaying.
    void Stop();
    // True from Play until the playback has ended, by Stop or by reaching its end.
    bool isPlaying() const;
    // Waits until the thread of the current or last playback has finished, DonePlaying
    // included: a playback still running blocks the caller until it reaches its end. For a
    // caller that moves the scheduler's clock itself; call it from the thread that plays and
    // stops.
    void WaitUntilEnded();

    // The entry heard now (0 when none), with its pitch and velocity.
    struct Heard {
        std::size_t entry = 0;
        std::int32_t pitch = 0;
        std::int32_t velocity = 0;
    };
    Heard EntryHeardNow() const;

    void setDonePlayingHandler(std::function<void()> handler);
    void CallDonePlaying();
    // The thread of the current or last playback; null before the first Play.
    const TimerThread* tim() const { return tim_.get(); }
    // Pitch of the entry started last by the current or last playback (0 before any).
    std::int32_t LastPitch() const;

private:
    // The playback thread shares the state below, under mutex_.
    friend class TimerThread;

    NotePlayer& player_;
    mutable std::mutex mutex_;
    float speed_ = 1.0f;
    bool isPlaying_ = false;
    std::function<void()> donePlaying_;
    std::unique_ptr<TimerThread> tim_;
};

} // namespace korrin
