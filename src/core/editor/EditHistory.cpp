/*
 * Keeps text changes in a deque split by `applied_`: undo and redo only move that split and hand
 * out the step, and the caller changes the text. Recording first cuts off the undone tail, then
 * either merges into the newest step or appends one, and finally trims from the front. `bytes_`
 * has to equal the sum of the held sizes throughout, so a step changed in place through Last()
 * must be followed by Grown().
 */
#include "editor/EditHistory.h"

#include <utility>

namespace korrin {

EditHistory::EditHistory() : EditHistory(Limits{}) {}

EditHistory::EditHistory(Limits limits) : limits_(limits) {}

void EditHistory::Clear() {
    steps_.clear();
    applied_ = 0;
    bytes_ = 0;
    // A fresh id, so a name taken from state() earlier does not match the cleared history.
    baseId_ = ++nextId_;
    typingRun_ = false;
}

std::size_t EditHistory::BytesOf(const EditStep& step) {
    // Replacing 3 code units by 2 counts 5 * sizeof(char16_t) on top of the fixed size.
    return sizeof(Held) + (step.removed.size() + step.inserted.size()) * sizeof(char16_t);
}

bool EditHistory::Joins(const EditStep& last, const EditStep& next) {
    if (!last.typing || !next.typing || last.before || next.before) {
        return false;
    }
    if (next.removed.empty() && !next.inserted.empty()) {
        // Typed after what the run typed.
        return !last.inserted.empty() && next.offset == last.offset + last.inserted.size();
    }
    if (next.inserted.empty() && !next.removed.empty() && last.inserted.empty()) {
        // Backspace before what the run deleted, or Delete at the same place.
        return next.offset + next.removed.size() == last.offset || next.offset == last.offset;
    }
    return false;
}

void EditHistory::Join(EditStep& last, EditStep&& next) {
    if (!next.inserted.empty()) {
        last.inserted += next.inserted;
    } else if (next.offset == last.offset) {
        last.removed += next.removed;
    } else {
        // Backspace works leftwards, so its text goes in front and the step now starts earlier.
        last.removed.insert(0, next.removed);
        last.offset = next.offset;
    }
}

void EditHistory::Record(EditStep step) {
    // Must come first: afterwards steps_.back() is the newest applied step, which the join below
    // relies on.
    DropRedoSteps();
    if (typingRun_ && applied_ > 0 && Joins(steps_.back().step, step)) {
        Join(steps_.back().step, std::move(step));
        Grown();
        return;
    }
    typingRun_ = step.typing;
    Held held;
    held.bytes = BytesOf(step);
    held.id = ++nextId_;
    held.step = std::move(step);
    bytes_ += held.bytes;
    steps_.push_back(std::move(held));
    applied_ = steps_.size();
    Bound();
}

const EditStep* EditHistory::Undo() {
    typingRun_ = false;
    if (applied_ == 0) {
        return nullptr;
    }
    --applied_;
    return &steps_[applied_].step;
}

const EditStep* EditHistory::Redo() {
    typingRun_ = false;
    if (applied_ == steps_.size()) {
        return nullptr;
    }
    // Returns the first undone step, then counts it as applied.
    return &steps_[applied_++].step;
}

EditStep* EditHistory::Last() {
    return applied_ == 0 ? nullptr : &steps_[applied_ - 1].step;
}

void EditHistory::Grown() {
    // Needs at least one applied step.
    Held& last = steps_[applied_ - 1];
    bytes_ -= last.bytes;
    last.bytes = BytesOf(last.step);
    bytes_ += last.bytes;
    // The state after the step is another one now.
    last.id = ++nextId_;
    Bound();
}

void EditHistory::DropLast() {
    if (applied_ == 0) {
        return;
    }
    DropRedoSteps();
    bytes_ -= steps_.back().bytes;
    steps_.pop_back();
    applied_ = steps_.size();
    typingRun_ = false;
}

std::uint64_t EditHistory::state() const {
    return applied_ == 0 ? baseId_ : steps_[applied_ - 1].id;
}

void EditHistory::DropRedoSteps() {
    while (steps_.size() > applied_) {
        bytes_ -= steps_.back().bytes;
        steps_.pop_back();
    }
}

void EditHistory::Bound() {
    // Stops at one applied step, so the newest survives even when it alone exceeds the byte limit.
    while (steps_.size() > 1 && applied_ > 1 &&
           (steps_.size() > limits_.maxSteps || bytes_ > limits_.maxBytes)) {
        // The state after the dropped step becomes the oldest one undo can reach, so it keeps its
        // name.
        baseId_ = steps_.front().id;
        bytes_ -= steps_.front().bytes;
        steps_.pop_front();
        --applied_;
    }
}

} // namespace korrin
