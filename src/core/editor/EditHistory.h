#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace korrin {

// The tempo and the instrument row (-1: none selected) of a melody.
struct MelodySettings {
    int tempo = 0;
    int instrument = -1;
    bool operator==(const MelodySettings&) const = default;
};

// One undoable change of a text: the UTF-16 code units [offset, offset + removed.size()) of the
// text before it were replaced by `inserted`. A step that also changed the settings (an import)
// carries them as they were before and after it.
struct EditStep {
    std::size_t offset = 0;
    std::u16string removed;
    std::u16string inserted;
    std::optional<MelodySettings> before;
    std::optional<MelodySettings> after;
    // Made by a key press: consecutive typing joins one step, as text editors do.
    bool typing = false;
};

// The undo and redo steps in one list: the first `applied` were done, the rest were undone and
// can be redone. Only the changed text is kept, never a copy of the whole text.
//
// Memory is bounded by a number of steps and a number of bytes of kept text (each step also
// counts its own size); the oldest steps are dropped first. The newest step is always kept,
// whatever its size, so an import of a text larger than the budget can still be undone; the
// bound is then that one step, about twice the text.
class EditHistory {
public:
    struct Limits {
        std::size_t maxSteps = 1000;
        std::size_t maxBytes = std::size_t{32} * 1024 * 1024;
    };

    EditHistory();
    explicit EditHistory(Limits limits);

    // Forgets every step; the present state becomes a new one.
    void Clear();
    // Adds `step` after the applied steps and drops the undone ones. A typing step that
    // continues the previous typing step (more characters after it, or more deleted next to
    // it) joins that step instead.
    void Record(EditStep step);
    // The next typing starts a step of its own.
    void EndTypingRun() { typingRun_ = false; }

    // The step to take back or do again, now counted as undone or done; nullptr when none.
    const EditStep* Undo();
    const EditStep* Redo();
    bool canUndo() const { return applied_ > 0; }
    bool canRedo() const { return applied_ < steps_.size(); }

    // The newest applied step, for a caller that grows it in place, or nullptr. Call Grown()
    // after changing it.
    EditStep* Last();
    void Grown();
    // Forgets the newest applied step (one that turned out to change nothing).
    void DropLast();

    // Names the present state: equal names, equal states. A state whose steps were dropped or
    // undone and replaced is never named again.
    std::uint64_t state() const;

    std::size_t steps() const { return steps_.size(); }
    std::size_t bytes() const { return bytes_; }
    const Limits& limits() const { return limits_; }

private:
    struct Held {
        EditStep step;
        std::size_t bytes = 0;
        std::uint64_t id = 0; // names the state after the step
    };
    static std::size_t BytesOf(const EditStep& step);
    static bool Joins(const EditStep& last, const EditStep& next);
    static void Join(EditStep& last, EditStep&& next);
    void DropRedoSteps();
    void Bound();

    Limits limits_;
    std::deque<Held> steps_;
    std::size_t applied_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t nextId_ = 0;
    std::uint64_t baseId_ = 0; // the state before the oldest kept step
    bool typingRun_ = false;
};

} // namespace korrin
