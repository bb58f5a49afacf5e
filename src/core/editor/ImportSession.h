#pragma once

#include "smf/ChannelNoteCounts.h"
#include "smf/FaithfulConverter.h"
#include "smf/FaithfulImportReport.h"
#include "smf/KestoMusicConverter.h"
#include "smf/ZanMidiClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

// One conversion the import dialog asks for: a track and channel of a file, with a mapping
// factor, plainly or faithfully. A value, so that a worker thread can run it.
struct ConversionRequest {
    std::shared_ptr<const ZanMidiClass> midi;
    std::size_t track = 0;
    std::int32_t channel = 0;
    double noteLen = 1.0;
    bool faithful = false;

    bool operator==(const ConversionRequest&) const = default;
};

// What a conversion hands back: its result, and the notes of each channel of the track, so
// the dialog can tell where the notes are when the chosen channel has none. Made on the same
// thread as the conversion, since counting reads the whole track too.
struct TrackConversion {
    FaithfulMusicResult result;
    ChannelNoteCounts notes;
};

// The SMF import dialog without its widgets: the loaded file, the choices of track, channel,
// mapping and faithful conversion, the result of the conversion made with those choices, and
// the text OK hands back. Every choice says which conversion it needs; the caller runs it
// (anywhere: Convert is pure) and hands the result back with Take, which refuses a result made
// for choices no longer current. Texts are UTF-8.
class ImportSession {
public:
    // The mapping menu's rows: "8 =" an eighth, a sixteenth or a thirty-second note.
    static constexpr std::array<double, 3> kMappingFactors = {1.0, 2.0, 4.0};

    // What the dialog has to tell after taking a conversion.
    enum class Message {
        None,
        NoNotes,         // the track has no events on the channel; the previous result stays
        ZeroDivision,    // the file's quarter note has 0 ticks; the result is gone
        UnusableMapping, // the mapping makes lengths that cannot be written; the result is gone
        MusicCut,        // converted, but the music string was cut at its limit
    };
    struct Taken {
        // Made with the current choices; otherwise nothing changed.
        bool current = false;
        // The result (music, BPM, program, zero-length flag, report) was replaced or cleared.
        bool resultChanged = false;
        Message message = Message::None;
    };
    // Which music OK hands back.
    enum class OkMusic { Conversion, EditedText };

    // The conversion itself, with the track's notes per channel; a pure function of the
    // request.
    static TrackConversion Convert(const ConversionRequest& request);

    // A new file is being read: the previous file and its result are gone, and no choice
    // converts until Loaded. Returns the request the reader converts the default track with
    // once it has the file (it fills in `midi` and `track`).
    ConversionRequest BeginLoad();
    // The file that was read (an empty tree when it could not be): its default track becomes
    // the chosen one. The reader's conversion is then handed to Take.
    void Loaded(std::shared_ptr<const ZanMidiClass> midi, std::size_t bytes);
    // A load or conversion given up (the dialog was cancelled).
    void Cancelled();
    // The file, handed over to whoever frees it; the session forgets it.
    std::shared_ptr<const ZanMidiClass> ReleaseFile();

    // The choices: each returns the conversion it needs, nothing while there is no file or
    // no track. A track row below 0 is no track; a mapping row outside the menu keeps the
    // factor.
    std::optional<ConversionRequest> ChooseTrack(int row);
    std::optional<ConversionRequest> ChooseChannel(std::int32_t channel);
    std::optional<ConversionRequest> ChooseMapping(int row);
    std::optional<ConversionRequest> ChooseFaithful(bool faithful);
    // The editor's own factor, taken without a menu row and without converting.
    void SetMappingFactor(double noteLen) { noteLen_ = noteLen; }
    // The conversion the current choices need, if any.
    std::optional<ConversionRequest> Request();

    // Takes a conversion's result. The music string is kept as handed over: a caller that
    // holds the text in a form of its own may hand it over empty.
    Taken Take(const ConversionRequest& request, TrackConversion conversion);

    // The BPM field changed: keeps its text for OK and returns the label's number (the
    // field's leading number, truncated and saturated).
    std::int32_t BpmTextChanged(std::string_view text);
    static std::int32_t BpmLabelValue(std::string_view text);

    // OK may be pressed: a result is there and nothing it could be replaced by is on its way.
    bool CanTake() const { return haveResult_ && !loading_ && !awaiting_; }
    // OK takes the untouched conversion, without the field's display line breaks, unless the
    // user edited the field; a field still being filled cannot have been edited.
    static OkMusic MusicOnOk(bool fieldEdited, bool fieldFilling);
    // The import result text OK hands back: music, BPM text and program, joined.
    std::string ResultText(std::string_view music) const;
    // The same text after the music, for a caller that appends it to its own copy.
    std::string ResultTail() const;

    const ZanMidiClass* file() const { return midi_.get(); }
    std::size_t fileBytes() const { return fileBytes_; }
    std::optional<std::size_t> track() const { return track_; }
    std::int32_t channel() const { return channel_; }
    int mappingRow() const { return mappingRow_; }
    double noteLen() const { return noteLen_; }
    bool faithful() const { return faithful_; }
    bool loading() const { return loading_; }

    bool haveResult() const { return haveResult_; }
    const std::string& music() const { return music_; }
    const std::string& bpmText() const { return bpmText_; }
    const std::string& program() const { return program_; }
    bool includeZero() const { return includeZero_; }
    // The faithful conversion's report, while the result shown is one.
    const std::optional<FaithfulImportReport>& report() const { return report_; }
    // The notes of each channel of the chosen track, once a conversion of it was taken;
    // nothing while loading, without a track, or while another track's conversion is awaited.
    const std::optional<ChannelNoteCounts>& notes() const { return notes_; }
    // A conversion of the chosen track and channel was taken, and the channel holds no notes:
    // whatever the result field shows did not come from this channel.
    bool ChannelHasNoNotes() const { return notes_ && (*notes_)[ChannelIndex()] == 0; }

private:
    void ClearResult();
    std::optional<ConversionRequest> Ask(ConversionRequest request);
    std::uint32_t ChannelIndex() const;

    std::shared_ptr<const ZanMidiClass> midi_;
    std::size_t fileBytes_ = 0;
    std::optional<std::size_t> track_;
    std::int32_t channel_ = 0;
    int mappingRow_ = 0;
    double noteLen_ = kMappingFactors[0];
    bool faithful_ = false;
    bool loading_ = false;
    bool awaiting_ = false;

    bool haveResult_ = false;
    std::string music_;
    std::string bpmText_ = "120";
    std::string program_;
    bool includeZero_ = false;
    std::optional<FaithfulImportReport> report_;
    std::optional<ChannelNoteCounts> notes_;
};

} // namespace korrin
