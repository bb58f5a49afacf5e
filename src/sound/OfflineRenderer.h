#pragma once

#include "music/PlaybackCursor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korrin {

class Synthesizer;

// Renders a playback of note arrays offline, as fast as the synthesizer computes, through the
// same sequencer timing as real-time playback: the same steps at the same times.
class OfflineRenderer {
public:
    // Loads `soundFont` (searched for when empty). Throws SoundError when there is none or it
    // cannot be loaded.
    explicit OfflineRenderer(const std::string& soundFont = {}, double sampleRate = 44100.0);
    ~OfflineRenderer();
    OfflineRenderer(const OfflineRenderer&) = delete;
    OfflineRenderer& operator=(const OfflineRenderer&) = delete;

    const std::string& soundFont() const { return soundFont_; }
    double sampleRate() const;

    // General MIDI program, 1-based; values outside 1-128 are ignored.
    void SetInstrument(int instrument);

    // Called with each block of interleaved stereo samples, in order.
    using Sink = std::function<void(const float* frames, std::size_t frameCount)>;
    // Called after each block with the milliseconds rendered and the whole length; returning
    // false ends the render there.
    using Progress = std::function<bool(double renderedMs, double totalMs)>;
    // Plays the arrays at `speed` and `tailMs` beyond the last step, calling `onStep` for each
    // step as it is scheduled (times from the start of the playback). Returns the frames made.
    std::size_t Render(const NoteArrays& notes, float speed, double tailMs, const Sink& sink,
                       const std::function<void(const PlaybackStep&)>& onStep = {},
                       const Progress& progress = {});
    // As Render, into memory.
    std::vector<float> RenderToMemory(const NoteArrays& notes, float speed, double tailMs);
    // As Render, into a 16-bit stereo WAV file written from the start of the open, seekable
    // file `descriptor` (which stays open); `name` names it in messages. Throws SoundError
    // when it cannot be written or would exceed the 4 GiB a WAV file holds (checked before
    // anything is written). Returns false when `progress` ended it early (the file then
    // holds only a part).
    bool RenderToWav(const NoteArrays& notes, float speed, double tailMs, int descriptor,
                     const std::string& name,
                     const std::function<void(const PlaybackStep&)>& onStep = {},
                     const Progress& progress = {});

    // The most steps queued on the synthesizer at once, over every render so far: as in
    // real-time playback, never more than TimerThread::kMaxPendingSteps.
    std::size_t peakPendingSteps() const { return peakPendingSteps_; }

private:
    std::unique_ptr<Synthesizer> synth_;
    std::size_t peakPendingSteps_ = 0;
    std::string soundFont_;
};

} // namespace korrin
