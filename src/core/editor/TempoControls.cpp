/*
 * Keeps a slider value, a field text and a speed text in step. SliderMoved sets all three, while
 * FieldChanged stores the text and returns a clamped value that counts only once it is passed to
 * SliderMoved. PlaybackSpeed reads the speed text, so text set by hand changes it but not bpm.
 */
#include "editor/TempoControls.h"

#include "music/LeadingNumber.h"
#include "music/MusicBox.h"
#include "music/Saturate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace korrin {
namespace {

std::string SpeedText(double speed) {
    // In fixed notation the shortest digits of a finite double take under 330 characters, near
    // either end of its range, so 400 hold them all.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), speed,
                                      std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

void TempoControls::SliderMoved(int value) {
    value_ = value;
    speedText_ = SpeedText(MusicBox::CalcTEMPO2NoteSpeed(value));
    fieldText_ = std::to_string(value);
}

int TempoControls::FieldChanged(std::string text) {
    fieldText_ = std::move(text);
    // Numbers past the 32-bit range saturate, and the slider pins them to its range.
    return std::clamp(SaturateToInt32(LeadingNumber(fieldText_)), kMin, kMax);
}

std::optional<int> TempoControls::Up() const {
    return value_ < kMax ? std::optional<int>(value_ + 1) : std::nullopt;
}

std::optional<int> TempoControls::Down() const {
    return value_ > kMin ? std::optional<int>(value_ - 1) : std::nullopt;
}

float TempoControls::PlaybackSpeed() const {
    return static_cast<float>(LeadingNumber(speedText_));
}

std::int32_t TempoControls::bpm() const {
    return MusicBox::CalcTEMPO2BPM(value_);
}

std::int32_t TempoControls::quarterNotesPerMinute() const {
    return SaturateToInt32(
        std::round(TempoCurve::QuarterNotesPerMinute(MusicBox::CalcTEMPO2NoteSpeed(value_))));
}

} // namespace korrin
