#include "CliSupport.h"

#include "io/CappedRead.h"
#include "music/TempoCurve.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korrin::cli {

std::string ReadTextArgument(const std::string& text, bool given) {
    if (given && text != "-") {
        return text;
    }
    std::string input;
    switch (ReadCapped(stdin, input)) {
    case CappedReadOutcome::Read:
        return input;
    case CappedReadOutcome::TooLarge:
        throw CommandError(kExitFailure, TooLargeMessage("standard input"));
    case CappedReadOutcome::Failed:
        break;
    }
    throw CommandError(kExitFailure, "cannot read standard input");
}

double ParseNumberArgument(std::string_view what, const std::string& text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (!text.empty() && text.front() == '+') {
        ++begin;
    }
    const auto result = std::from_chars(begin, end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        throw CommandError(kExitUsage,
                           std::string(what) + " must be a decimal number, not '" + text + "'");
    }
    return value;
}

long long ParseIntegerArgument(std::string_view what, const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (!text.empty() && text.front() == '+') {
        ++begin;
    }
    long long value = 0;
    const auto result = std::from_chars(begin, end, value);
    const bool digits =
        result.ptr == end && begin != end && (*begin != '-' || begin == text.data());
    if (result.ec == std::errc::result_out_of_range && digits) {
        throw CommandError(kExitUsage, std::string(what) + " " + text + " is out of range");
    }
    if (result.ec != std::errc() || !digits) {
        throw CommandError(kExitUsage,
                           std::string(what) + " must be a whole number, not '" + text + "'");
    }
    return value;
}

float PlaybackSpeedArgument(const std::string& tempoText, const std::string& speedText) {
    constexpr double kDefaultTempo = 130.0;
    if (!speedText.empty()) {
        const auto speed = static_cast<float>(ParseNumberArgument("--speed", speedText));
        if (!(speed > 0.0f) || std::isinf(speed)) {
            throw CommandError(kExitUsage,
                               "--speed must be greater than 0, not '" + speedText + "'");
        }
        return speed;
    }
    const double tempo =
        tempoText.empty() ? kDefaultTempo : ParseNumberArgument("--tempo", tempoText);
    if (tempo < TempoCurve::kMinTempo || tempo > TempoCurve::kMaxTempo) {
        throw CommandError(kExitUsage, "--tempo must be from 1 to 255, not '" + tempoText + "'");
    }
    return static_cast<float>(TempoCurve::TempoToSpeed(std::trunc(tempo)));
}

void CheckInstrumentArgument(int instrument) {
    if (instrument < 1 || instrument > 128) {
        throw CommandError(kExitUsage,
                           "--instrument must be from 1 to 128, not " + std::to_string(instrument));
    }
}

std::string ShortestDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void WriteStdout(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        throw CommandError(kExitFailure, "cannot write to standard output");
    }
}

} // namespace korrin::cli
