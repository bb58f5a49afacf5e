#pragma once

#include <cstddef>
#include <vector>

namespace korrin::test {

// Small signal analysis for tests that listen to rendered audio. Signals are mono, taken from
// interleaved stereo by averaging the channels.
std::vector<float> Mono(const std::vector<float>& interleavedStereo);

// Frequency of the strongest spectral peak between minHz and maxHz in samples [begin, end),
// refined between FFT bins.
double DominantFrequency(const std::vector<float>& mono, std::size_t begin, std::size_t end,
                         double sampleRate, double minHz = 30.0, double maxHz = 8000.0);

// Root mean square of samples [begin, end).
double Rms(const std::vector<float>& mono, std::size_t begin, std::size_t end);

// Onsets are found to the block: the first sample of a block of this many frames.
constexpr std::size_t kBlockFrames = 64;

// Sample positions where a note starts: the first samples of blocks whose energy jumps well
// above that of the blocks just before.
std::vector<std::size_t> Onsets(const std::vector<float>& mono);

// The onsets of interleaved stereo, one per note: an attack raises the energy over a few
// blocks in a row.
std::vector<std::size_t> NoteStarts(const std::vector<float>& interleavedStereo);

// Magnitudes of harmonics 1..count of `fundamentalHz`, normalised to sum 1.
std::vector<double> HarmonicProfile(const std::vector<float>& mono, std::size_t begin,
                                    std::size_t end, double sampleRate, double fundamentalHz,
                                    int count);

} // namespace korrin::test
