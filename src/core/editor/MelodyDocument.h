#pragma once

#include "editor/EditHistory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

// The melody being edited: the music string, the tempo and the instrument row, with the undo
// history of the music string. The text is held as UTF-16 and every offset and length counts
// UTF-16 code units, as the text widget does, so the window passes its positions unchanged.
// Line ends are '\n'.
//
// Every change of the text is an undo step. The tempo and the instrument on their own are not:
// they are controls the user moves back at once, and a step per slider tick would push the
// text's steps out of the history. A step made between BeginStep and EndStep (an import) also
// restores and re-applies the tempo and instrument it changed.
class MelodyDocument {
public:
    // What the widgets must do to follow an Undo or Redo: replace `removedLength` units at
    // `offset` by `inserted`, and set the tempo and instrument where given.
    struct Change {
        std::size_t offset = 0;
        std::size_t removedLength = 0;
        std::u16string inserted;
        std::optional<int> tempo;
        std::optional<int> instrument;
    };

    explicit MelodyDocument(EditHistory::Limits limits = {});

    // A new document (a new or opened file): no history, not modified.
    void Reset(std::u16string text, int tempo, int instrument);

    const std::u16string& text() const { return text_; }
    int tempo() const { return settings_.tempo; }
    int instrument() const { return settings_.instrument; }

    // Replaces `removedLength` units at `offset` (both clamped to the text) by `inserted`.
    // Records what changed only, so the cost is that of the edit plus the splice. A change
    // that leaves the text as it was records nothing.
    void Replace(std::size_t offset, std::size_t removedLength, std::u16string_view inserted,
                 bool typing = false);
    void SetTempo(int tempo);
    void SetInstrument(int instrument);
    // The whole text, the tempo and (when given) the instrument, as one step.
    void Import(std::u16string_view text, int tempo, std::optional<int> instrument);

    // Everything from BeginStep to EndStep is one step, the settings included. A step that
    // changes nothing is not kept.
    void BeginStep();
    void EndStep();
    bool stepOpen() const { return stepOpen_; }

    // Nothing when there is nothing to take back or do again.
    std::optional<Change> Undo();
    std::optional<Change> Redo();
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }

    // Differs from the state last marked saved; undoing back to it reads as unmodified.
    bool modified() const;
    void MarkSaved();

    const EditHistory& history() const { return history_; }

private:
    void Record(std::size_t offset, std::u16string removed, std::u16string_view inserted,
                bool typing);
    EditStep& OpenStep();
    void SettingsChanged();
    static void Compose(EditStep& step, std::size_t offset, std::u16string_view removed,
                        std::u16string_view inserted, const std::u16string& textBefore);
    static void Trim(EditStep& step);

    std::u16string text_;
    MelodySettings settings_;
    EditHistory history_;
    std::uint64_t savedState_ = 0;
    MelodySettings savedSettings_;
    bool stepOpen_ = false;
    bool stepRecorded_ = false;
    MelodySettings stepBefore_;
};

} // namespace korrin
