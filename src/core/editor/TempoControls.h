#pragma once

#include "music/TempoCurve.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korrin {

// The editor's tempo controls as state: the slider's TEMPO value, the TEMPO field's text, the
// BPM it shows and the hidden speed field. The slider is the one source of truth; the loop
// between slider and field ends because the field is rewritten only when it shows something
// else than the slider's value, and a slider set to the value it has stays silent.
class TempoControls {
public:
    static constexpr int kMin = TempoCurve::kMinTempo;
    static constexpr int kMax = TempoCurve::kMaxTempo;

    // The slider now stands at `value`: the speed, the BPM and (if it shows another number)
    // the field follow.
    void SliderMoved(int value);
    // The field's text changed (typed or set): the slider value it asks for.
    int FieldChanged(std::string text);
    // The value the up or down arrow moves the slider to; nothing at the end of the range.
    std::optional<int> Up() const;
    std::optional<int> Down() const;
    // The speed field's text changed (by SliderMoved or by hand).
    void SpeedTextChanged(std::string text) { speedText_ = std::move(text); }
    // The speed a playback starts with: the speed text's leading number (not positive: the
    // player keeps its previous speed).
    float PlaybackSpeed() const;

    int value() const { return value_; }
    const std::string& fieldText() const { return fieldText_; }
    const std::string& speedText() const { return speedText_; }
    std::int32_t bpm() const;
    // The quarter notes heard per minute at the speed the slider's value sets, rounded.
    std::int32_t quarterNotesPerMinute() const;

private:
    int value_ = 0;
    std::string fieldText_;
    std::string speedText_ = "1.0";
};

} // namespace korrin
