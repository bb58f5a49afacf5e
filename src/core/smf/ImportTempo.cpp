#include "smf/ImportTempo.h"

#include "music/LeadingNumber.h"
#include "music/TempoCurve.h"
#include "smf/ImportDialogRules.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace korrin {
namespace {

std::int32_t SliderTempo(double bpm) {
    return TempoCurve::BpmToTempo(LeadingNumber(FormatBpm(bpm)));
}

double SpeedOfTempo(std::int32_t tempo) {
    // The speed field shows the curve's double exactly; the playback reads it as a float.
    return static_cast<double>(static_cast<float>(TempoCurve::TempoToSpeed(tempo)));
}

// A BPM that sets the slider to `tempo`: its whole-number BPM, else the curve's own value or
// a point between it and the step below (where the curve is flat or dips, a step can be
// unreachable; then there is none).
std::optional<double> BpmReaching(std::int32_t tempo) {
    const double curve = TempoCurve::BpmAt(tempo);
    const std::array<double, 3> candidates = {static_cast<double>(TempoCurve::TempoToBpm(tempo)),
                                              curve, (TempoCurve::BpmAt(tempo - 1) + curve) / 2};
    for (const double bpm : candidates) {
        if (bpm > 0 && SliderTempo(bpm) == tempo) {
            return bpm;
        }
    }
    return std::nullopt;
}

std::vector<ImportTempoChoice> BuildChoices() {
    std::vector<ImportTempoChoice> choices;
    for (std::int32_t tempo = TempoCurve::kMinTempo; tempo <= TempoCurve::kMaxTempo; ++tempo) {
        if (const std::optional<double> bpm = BpmReaching(tempo)) {
            choices.push_back({tempo, *bpm, SpeedOfTempo(tempo)});
        }
    }
    return choices;
}

} // namespace

double ImportTempo::HeardSpeed(double bpm) {
    return SpeedOfTempo(SliderTempo(bpm));
}

ImportTempoChoice ImportTempo::Nearest(double wantedSpeed) {
    static const std::vector<ImportTempoChoice> choices = BuildChoices();
    ImportTempoChoice best = choices.front();
    double bestDistance = std::abs(std::log(best.speed / wantedSpeed));
    for (const ImportTempoChoice& choice : choices) {
        const double distance = std::abs(std::log(choice.speed / wantedSpeed));
        if (distance < bestDistance) {
            best = choice;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace korrin
