/*
 * While the timer runs, each Refresh asks the box for the heard entry and passes a changed one to
 * ShowEntry, which updates the keyboard, then the text, then emits EntryShown. The text part
 * depends on positions_: an edit drops it, and the keyboard follows on alone. Stop undoes all of
 * this, and Refresh calls it itself once the box no longer plays.
 */
#include "editor/PlaybackFollower.h"

#include "editor/MusicStringField.h"
#include "editor/PianoKeyboard.h"
#include "music/MusicBox.h"

namespace korrin {

const QColor& PlaybackFollower::HighlightColour() {
    static const QColor colour(255, 196, 64);
    return colour;
}

PlaybackFollower::PlaybackFollower(MusicBox& box, MusicStringField& field, PianoKeyboard& keyboard,
                                   QObject* parent)
    : QObject(parent), box_(box), field_(field), keyboard_(keyboard) {
    timer_.setInterval(kRefreshMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PlaybackFollower::Refresh);
    connect(&field_, &MusicStringField::textChanged, this, &PlaybackFollower::OnTextEdited);
}

void PlaybackFollower::Start(std::shared_ptr<const Utf8Positions> positions) {
    // Clears what an earlier playback still shows, so listeners get EntryShown(0) before the new
    // entries.
    Stop();
    positions_ = std::move(positions);
    timer_.start();
    // Shows the first entry without waiting for a tick. The box must already be playing, or this
    // call ends the following at once.
    Refresh();
}

void PlaybackFollower::Stop() {
    timer_.stop();
    positions_.reset();
    const bool shown = shownEntry_ != 0;
    // Reset before the signal, so that a listener asking shownEntry() gets 0.
    shownEntry_ = 0;
    ClearText();
    keyboard_.setPlaybackNote(-1);
    if (shown) {
        emit EntryShown(0);
    }
}

void PlaybackFollower::OnTextEdited() {
    // The ranges point into the text as it was parsed; the keyboard still shows true notes.
    if (positions_) {
        positions_.reset();
        ClearText();
    }
}

void PlaybackFollower::Refresh() {
    if (!timer_.isActive()) {
        return;
    }
    if (!box_.isPlaying()) {
        Stop();
        return;
    }
    const MusicBox::HeardEntry heard = box_.EntryHeardNow();
    // An entry heard over many ticks is shown once, so the field is not scrolled back every 16 ms.
    if (heard.entry != shownEntry_) {
        ShowEntry(heard.entry, heard.pitch, heard.velocity);
    }
}

void PlaybackFollower::ShowEntry(std::size_t entry, std::int32_t pitch, std::int32_t velocity) {
    shownEntry_ = entry;
    // Rests (velocity 0) light no key; notes off the keyboard light none either.
    keyboard_.setPlaybackNote(entry != 0 && velocity > 0 ? pitch : -1);
    if (positions_) {
        HighlightText(entry);
    }
    emit EntryShown(entry);
}

void PlaybackFollower::HighlightText(std::size_t entry) {
    const SourceRange range = box_.SourceRangeOf(entry);
    if (entry == 0 || range.empty()) {
        ClearText();
        return;
    }
    // Ranges count bytes, the field characters: after one three-byte character, byte 3 is
    // character 1.
    const int begin = positions_->CharacterAt(range.begin);
    const int end = positions_->CharacterAt(range.end);
    field_.setHighlight(begin, end, HighlightColour());
    // Scrolls by whole lines without moving the caret.
    field_.ensureVisible(begin);
}

void PlaybackFollower::ClearText() {
    if (field_.highlightBegin() != field_.highlightEnd()) {
        field_.setHighlight(0, 0);
    }
}

} // namespace korrin
