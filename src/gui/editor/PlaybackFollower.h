#pragma once

#include "editor/Utf8Positions.h"

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <memory>

namespace korrin {

class MusicBox;
class MusicStringField;
class PianoKeyboard;

// Shows what a playback sounds while it runs: the heard entry's text in the music-string
// field (a highlight: the text, the caret and the user's selection stay as they are)
// and its key on the piano keyboard. It asks the box at display rate which entry is heard,
// so the views change with the sound, not with the scheduling.
class PlaybackFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 16;
    static const QColor& HighlightColour();

    PlaybackFollower(MusicBox& box, MusicStringField& field, PianoKeyboard& keyboard,
                     QObject* parent = nullptr);

    // Starts following a playback of the box's arrays, parsed from the field's current text
    // whose byte offsets `positions` maps (null: the text has changed since, so only the
    // keyboard follows).
    void Start(std::shared_ptr<const Utf8Positions> positions);
    // Removes every highlight; nothing is followed until the next Start.
    void Stop();
    bool following() const { return timer_.isActive(); }
    // One refresh, as the display-rate timer makes it.
    void Refresh();

    // The entry shown now (0: none).
    std::size_t shownEntry() const { return shownEntry_; }
    // Whether the text is still the one the playback was parsed from.
    bool followsText() const { return positions_ != nullptr; }

signals:
    // The heard entry changed (0: none, also when following stops), at the moment the
    // field and the keyboard show it.
    void EntryShown(std::size_t entry);

private:
    void OnTextEdited();
    void ShowEntry(std::size_t entry, std::int32_t pitch, std::int32_t velocity);
    void HighlightText(std::size_t entry);
    void ClearText();

    MusicBox& box_;
    MusicStringField& field_;
    PianoKeyboard& keyboard_;
    QTimer timer_;
    std::shared_ptr<const Utf8Positions> positions_; // null once the text no longer fits the ranges
    std::size_t shownEntry_ = 0;
};

} // namespace korrin
