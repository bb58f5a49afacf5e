#include "editor/ImportSession.h"

#include "music/LeadingNumber.h"
#include "music/Saturate.h"
#include "smf/ImportDialogRules.h"

#include <utility>

namespace korrin {

TrackConversion ImportSession::Convert(const ConversionRequest& request) {
    TrackConversion out;
    if (!request.midi) {
        out.result.result.outcome = KestoMusicResult::Outcome::NoSuchTrack;
        return out;
    }
    if (request.track < request.midi->mTrack.size()) {
        out.notes = ChannelNoteCounts::Of(request.midi->mTrack[request.track]);
    }
    if (request.faithful) {
        out.result = FaithfulConverter::Convert(*request.midi, request.track, request.channel,
                                                request.noteLen);
        return out;
    }
    out.result.result = KestoMusicConverter::Convert(*request.midi, request.track, request.channel,
                                                     request.noteLen);
    return out;
}

ConversionRequest ImportSession::BeginLoad() {
    // Whatever the new file yields, the previous file's result must not be taken over.
    ClearResult();
    midi_.reset();
    fileBytes_ = 0;
    track_.reset();
    notes_.reset();
    loading_ = true;
    awaiting_ = false;
    return ConversionRequest{nullptr, 0, channel_, noteLen_, faithful_};
}

void ImportSession::Loaded(std::shared_ptr<const ZanMidiClass> midi, std::size_t bytes) {
    midi_ = std::move(midi);
    fileBytes_ = bytes;
    loading_ = false;
    track_.reset();
    if (midi_ && !midi_->mTrack.empty()) {
        track_ = DefaultTrackIndex(midi_->mTrack.size());
        // The reader's conversion of the default track is on its way to Take.
        awaiting_ = true;
    }
}

void ImportSession::Cancelled() {
    loading_ = false;
    awaiting_ = false;
}

std::shared_ptr<const ZanMidiClass> ImportSession::ReleaseFile() {
    track_.reset();
    notes_.reset();
    fileBytes_ = 0;
    return std::exchange(midi_, nullptr);
}

std::optional<ConversionRequest> ImportSession::ChooseTrack(int row) {
    if (!track_ || row < 0 || static_cast<std::size_t>(row) != *track_) {
        // Another track's notes are counted with its conversion.
        notes_.reset();
    }
    track_.reset();
    if (row >= 0) {
        track_ = static_cast<std::size_t>(row);
    }
    return Request();
}

std::optional<ConversionRequest> ImportSession::ChooseChannel(std::int32_t channel) {
    channel_ = channel;
    return Request();
}

std::optional<ConversionRequest> ImportSession::ChooseMapping(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < kMappingFactors.size()) {
        mappingRow_ = row;
        noteLen_ = kMappingFactors[static_cast<std::size_t>(row)];
    }
    return Request();
}

std::optional<ConversionRequest> ImportSession::ChooseFaithful(bool faithful) {
    faithful_ = faithful;
    if (!faithful_) {
        // The report belongs to the faithful conversion, even if the plain one fails.
        report_.reset();
    }
    return Request();
}

std::optional<ConversionRequest> ImportSession::Request() {
    if (!midi_ || !track_ || loading_) {
        return std::nullopt;
    }
    awaiting_ = true;
    return ConversionRequest{midi_, *track_, channel_, noteLen_, faithful_};
}

ImportSession::Taken ImportSession::Take(const ConversionRequest& request,
                                         TrackConversion conversion) {
    // Made for another file or other choices: a newer request is on its way, or was taken.
    if (!midi_ || !track_ ||
        request != ConversionRequest{midi_, *track_, channel_, noteLen_, faithful_}) {
        return Taken{};
    }
    awaiting_ = false;
    notes_ = conversion.notes;
    FaithfulMusicResult& result = conversion.result;
    KestoMusicResult& converted = result.result;
    switch (converted.outcome) {
    case KestoMusicResult::Outcome::Converted:
        music_ = std::move(converted.music);
        bpmText_ = FormatBpm(converted.bpm);
        program_ = std::move(converted.program);
        includeZero_ = converted.includeZero;
        report_.reset();
        if (request.faithful) {
            report_ = result.report;
        }
        haveResult_ = true;
        return Taken{true, true, converted.cut ? Message::MusicCut : Message::None};
    case KestoMusicResult::Outcome::NoChannelEvents:
        // The previous result stays, so OK still takes over what the user last saw.
        return Taken{true, false, Message::NoNotes};
    case KestoMusicResult::Outcome::UnusableTiming:
        ClearResult();
        return Taken{true, true,
                     midi_->mDeltatime <= 0 ? Message::ZeroDivision : Message::UnusableMapping};
    case KestoMusicResult::Outcome::NoSuchTrack:
        break;
    }
    return Taken{true, false, Message::None};
}

std::int32_t ImportSession::BpmTextChanged(std::string_view text) {
    bpmText_ = text;
    return BpmLabelValue(text);
}

std::int32_t ImportSession::BpmLabelValue(std::string_view text) {
    return SaturateToInt32(LeadingNumber(text));
}

ImportSession::OkMusic ImportSession::MusicOnOk(bool fieldEdited, bool fieldFilling) {
    return fieldEdited && !fieldFilling ? OkMusic::EditedText : OkMusic::Conversion;
}

std::string ImportSession::ResultText(std::string_view music) const {
    return ImportResultText(music, bpmText_, program_);
}

std::string ImportSession::ResultTail() const {
    return ResultText({});
}

std::uint32_t ImportSession::ChannelIndex() const {
    // A channel outside 0-15 matches no event, so it holds no notes.
    return channel_ < 0 ? static_cast<std::uint32_t>(ChannelNoteCounts::kChannels)
                        : static_cast<std::uint32_t>(channel_);
}

// Nothing converted from the current file yet: OK would hand back a result built from
// nothing, or from the previous file.
void ImportSession::ClearResult() {
    haveResult_ = false;
    music_.clear();
    program_.clear();
    includeZero_ = false;
    report_.reset();
}

} // namespace korrin
