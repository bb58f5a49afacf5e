/*
 * Measures rendered audio in numbers, so that tests can check pitch, loudness, note starts and
 * harmonic balance. Frequency questions share one path: Spectrum windows and pads a range of
 * samples, Fft transforms it in place, and DominantFrequency and HarmonicProfile turn its bins
 * into Hz using the size it hands back. Note starts are found in the time domain instead:
 * NoteStarts mixes to mono, lets Onsets mark the blocks that jump in energy, then merges close
 * ones. Nothing is kept between calls, and callers must keep begin and end inside the signal.
 */
#include "AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace korrin::test {
namespace {

void Fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    // Reorders the input by reversed index bits: j counts along with i, but carries from the top
    // bit downwards. For n = 8, i = 1, 2, 3 gives j = 4, 2, 6. The size must be a power of two.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        // Swaps each pair once; without the test, the second visit would undo the first.
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    // Merges neighbouring transforms of half the length into one, doubling until a single one
    // covers all the data. The result is not scaled by n.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = data[i + k];
                const std::complex<double> odd = data[i + k + length / 2] * w;
                data[i + k] = even + odd;
                data[i + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Hann-windowed magnitude spectrum of [begin, end), zero-padded to a power of two >= 4x.
std::vector<double> Spectrum(const std::vector<float>& mono, std::size_t begin, std::size_t end,
                             std::size_t& size) {
    const std::size_t count = end - begin;
    size = 1;
    // Padding narrows the bin spacing: 1000 samples give 4096 bins, about 10.8 Hz each at 44100
    // Hz.
    while (size < 4 * count) {
        size <<= 1;
    }
    std::vector<std::complex<double>> data(size);
    for (std::size_t i = 0; i < count; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(count - 1));
        data[i] = window * mono[begin + i];
    }
    Fft(data);
    // The input is real, so the upper half of the transform only mirrors the lower one.
    std::vector<double> magnitude(size / 2);
    for (std::size_t i = 0; i < magnitude.size(); ++i) {
        magnitude[i] = std::abs(data[i]);
    }
    return magnitude;
}

} // namespace

std::vector<float> Mono(const std::vector<float>& interleavedStereo) {
    std::vector<float> mono(interleavedStereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = 0.5f * (interleavedStereo[2 * i] + interleavedStereo[2 * i + 1]);
    }
    return mono;
}

double DominantFrequency(const std::vector<float>& mono, std::size_t begin, std::size_t end,
                         double sampleRate, double minHz, double maxHz) {
    std::size_t size = 0;
    const std::vector<double> magnitude = Spectrum(mono, begin, end, size);
    const double binHz = sampleRate / static_cast<double>(size);
    // Must come out as at least 1, because the interpolation reads the bin below the peak. With
    // bins of 10.77 Hz, 30 Hz truncates to bin 2.
    const auto first = static_cast<std::size_t>(minHz / binHz);
    // Stopping at the second to last bin keeps peak + 1 readable.
    const auto last = std::min(magnitude.size() - 2, static_cast<std::size_t>(maxHz / binHz));
    std::size_t peak = first;
    for (std::size_t i = first; i <= last; ++i) {
        if (magnitude[i] > magnitude[peak]) {
            peak = i;
        }
    }
    // Parabolic interpolation on the log magnitudes around the peak.
    const double a = std::log(magnitude[peak - 1] + 1e-12);
    const double b = std::log(magnitude[peak] + 1e-12);
    const double c = std::log(magnitude[peak + 1] + 1e-12);
    // Offset of the parabola's vertex in bins, towards the larger neighbour: a = 1, b = 3, c = 2
    // gives about +0.17.
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (static_cast<double>(peak) + shift) * binHz;
}

double Rms(const std::vector<float>& mono, std::size_t begin, std::size_t end) {
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += static_cast<double>(mono[i]) * mono[i];
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

std::vector<std::size_t> Onsets(const std::vector<float>& mono) {
    // Energy of the first difference: it stresses the attack of a new note over the steady
    // sound of the one before.
    const std::size_t blocks = mono.size() / kBlockFrames;
    // Frames after the last whole block are ignored.
    std::vector<double> energy(blocks, 0.0);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = b * kBlockFrames; i < (b + 1) * kBlockFrames; ++i) {
            const double difference = i == 0 ? mono[i] : mono[i] - mono[i - 1];
            energy[b] += difference * difference;
        }
    }
    const double loudest = *std::max_element(energy.begin(), energy.end());
    std::vector<std::size_t> onsets;
    for (std::size_t b = 0; b < blocks; ++b) {
        // Blocks before the start count as silence, so a note sounding from the first block is
        // found too.
        const double before = std::max(b >= 1 ? energy[b - 1] : 0.0, b >= 2 ? energy[b - 2] : 0.0);
        // The first test drops faint noise, the second needs a fourfold jump. Energies 0, 1, 5, 6
        // mark blocks 1 and 2, but not 3, as 6 is below 4 * 5.
        if (energy[b] > 0.01 * loudest && energy[b] > 4.0 * before) {
            onsets.push_back(b * kBlockFrames);
        }
    }
    return onsets;
}

std::vector<std::size_t> NoteStarts(const std::vector<float>& interleavedStereo) {
    std::vector<std::size_t> starts;
    for (const std::size_t onset : Onsets(Mono(interleavedStereo))) {
        // Measured from the last kept start, not the last onset: after 64, an onset at 320 is
        // dropped and one at 384 is kept.
        if (starts.empty() || onset > starts.back() + 4 * kBlockFrames) {
            starts.push_back(onset);
        }
    }
    return starts;
}

std::vector<double> HarmonicProfile(const std::vector<float>& mono, std::size_t begin,
                                    std::size_t end, double sampleRate, double fundamentalHz,
                                    int count) {
    std::size_t size = 0;
    const std::vector<double> magnitude = Spectrum(mono, begin, end, size);
    const double binHz = sampleRate / static_cast<double>(size);
    std::vector<double> profile;
    double total = 0.0;
    for (int h = 1; h <= count; ++h) {
        const auto center = static_cast<std::size_t>(std::lround(h * fundamentalHz / binHz));
        double strongest = 0.0;
        // Takes the strongest of seven bins, as a harmonic rarely falls exactly on one. A harmonic
        // past the end of the spectrum stays 0 but keeps its place in the profile.
        for (std::size_t i = center - 3; i <= center + 3 && i < magnitude.size(); ++i) {
            strongest = std::max(strongest, magnitude[i]);
        }
        profile.push_back(strongest);
        total += strongest;
    }
    for (double& value : profile) {
        value /= total;
    }
    return profile;
}

} // namespace korrin::test
