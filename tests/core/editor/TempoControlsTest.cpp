#include "editor/TempoControls.h"

#include "music/MusicBox.h"

#include <gtest/gtest.h>

namespace korrin {
namespace {

// The window's loop: the field's text asks for a slider value; a slider that moves (it stays
// silent when set to the value it has) brings the field back to its number.
void TypeInField(TempoControls& tempo, const std::string& text) {
    const int wanted = tempo.FieldChanged(text);
    if (wanted != tempo.value()) {
        tempo.SliderMoved(wanted);
    }
}

TEST(TempoControlsTest, SliderMovesSpeedBpmAndField) {
    TempoControls tempo;
    for (const int value : {1, 100, 110, 130, 255}) {
        tempo.SliderMoved(value);
        EXPECT_EQ(tempo.value(), value);
        EXPECT_EQ(tempo.fieldText(), std::to_string(value));
        EXPECT_EQ(tempo.bpm(), MusicBox::CalcTEMPO2BPM(value));
        EXPECT_FLOAT_EQ(tempo.PlaybackSpeed(),
                        static_cast<float>(MusicBox::CalcTEMPO2NoteSpeed(value)));
    }
    tempo.SliderMoved(130);
    EXPECT_EQ(tempo.bpm(), 144);
    tempo.SliderMoved(1);
    EXPECT_EQ(tempo.bpm(), 25);
    tempo.SliderMoved(255);
    EXPECT_EQ(tempo.bpm(), 1353);
}

// The quarter notes heard per minute beside the BPM the label shows: the two part ways all
// along the curve (the label's 144 at TEMPO 130 plays 160 quarters a minute, its 84 at 60 only
// 35), and the rate follows the slider.
TEST(TempoControlsTest, QuarterNotesPerMinuteFollowTheSlider) {
    struct Case {
        int slider;
        std::int32_t bpm;
        std::int32_t quarters;
    };
    const Case cases[] = {{1, 25, 16},     {22, 77, 16},    {33, 83, 32},    {60, 84, 35},
                          {100, 111, 99},  {108, 120, 117}, {130, 144, 160}, {150, 163, 188},
                          {200, 278, 311}, {255, 1353, 677}};
    TempoControls tempo;
    for (const Case& c : cases) {
        tempo.SliderMoved(c.slider);
        EXPECT_EQ(tempo.bpm(), c.bpm) << "TEMPO " << c.slider;
        EXPECT_EQ(tempo.quarterNotesPerMinute(), c.quarters) << "TEMPO " << c.slider;
    }
}

TEST(TempoControlsTest, FieldTextSetsTheSlider) {
    struct Case {
        const char* typed;
        int slider;
        const char* field;
    };
    const Case cases[] = {{"100", 100, "100"}, {"300", 255, "255"}, {"12.9", 12, "12"},
                          {"", 1, "1"},        {"abc", 1, "1"},     {"0100", 100, "100"},
                          {"99x", 99, "99"},   {"-5", 1, "1"},      {"99999999999", 255, "255"}};
    for (const Case& c : cases) {
        TempoControls tempo;
        tempo.SliderMoved(130);
        TypeInField(tempo, c.typed);
        EXPECT_EQ(tempo.value(), c.slider) << c.typed;
        EXPECT_EQ(tempo.fieldText(), c.field) << c.typed;
        EXPECT_EQ(tempo.bpm(), MusicBox::CalcTEMPO2BPM(c.slider)) << c.typed;
    }
}

// Typed one key at a time: a prefix whose number the slider already has stays as typed.
TEST(TempoControlsTest, TypingKeyByKeyKeepsTextTheSliderAlreadyHas) {
    struct Case {
        const char* typed;
        int slider;
        const char* field;
    };
    const Case cases[] = {{"100", 100, "100"}, {"300", 255, "255"}, {"12.9", 12, "12.9"}};
    for (const Case& c : cases) {
        TempoControls tempo;
        tempo.SliderMoved(130);
        const std::string typed = c.typed;
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            TypeInField(tempo, typed.substr(0, n));
        }
        EXPECT_EQ(tempo.value(), c.slider) << c.typed;
        EXPECT_EQ(tempo.fieldText(), c.field) << c.typed;
    }
    TempoControls tempo;
    tempo.SliderMoved(1);
    TypeInField(tempo, "");
    EXPECT_EQ(tempo.fieldText(), "");
}

TEST(TempoControlsTest, ArrowsStopAtTheBounds) {
    TempoControls tempo;
    tempo.SliderMoved(255);
    EXPECT_FALSE(tempo.Up().has_value());
    EXPECT_EQ(tempo.Down(), 254);
    tempo.SliderMoved(1);
    EXPECT_FALSE(tempo.Down().has_value());
    EXPECT_EQ(tempo.Up(), 2);
}

TEST(TempoControlsTest, SpeedTextThatIsNoSpeedAsksForNone) {
    TempoControls tempo;
    EXPECT_FLOAT_EQ(tempo.PlaybackSpeed(), 1.0f);
    const std::pair<const char*, float> cases[] = {{"4.0", 4.0f},  {"2", 2.0f},   {"0", 0.0f},
                                                   {"fast", 0.0f}, {"-2", -2.0f}, {"", 0.0f}};
    for (const auto& [text, speed] : cases) {
        tempo.SpeedTextChanged(text);
        EXPECT_FLOAT_EQ(tempo.PlaybackSpeed(), speed) << text;
    }
}

} // namespace
} // namespace korrin
