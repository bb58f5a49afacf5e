#include "editor/MelodyDocument.h"

#include <algorithm>
#include <utility>

namespace korrin {

MelodyDocument::MelodyDocument(EditHistory::Limits limits) : history_(limits) {
    Reset({}, 0, -1);
}

void MelodyDocument::Reset(std::u16string text, int tempo, int instrument) {
    text_ = std::move(text);
    settings_ = {tempo, instrument};
    history_.Clear();
    stepOpen_ = false;
    stepRecorded_ = false;
    MarkSaved();
}

void MelodyDocument::Replace(std::size_t offset, std::size_t removedLength,
                             std::u16string_view inserted, bool typing) {
    offset = std::min(offset, text_.size());
    removedLength = std::min(removedLength, text_.size() - offset);
    // Only what really changed is kept: a rewrite of a whole line that changes one character
    // is a one-character step, and a rewrite with the same text is none.
    const std::u16string_view removedView =
        std::u16string_view(text_).substr(offset, removedLength);
    const auto [removedEnd, insertedEnd] =
        std::mismatch(removedView.begin(), removedView.end(), inserted.begin(), inserted.end());
    const std::size_t prefix = static_cast<std::size_t>(removedEnd - removedView.begin());
    std::size_t suffix = 0;
    while (suffix < removedLength - prefix && suffix < inserted.size() - prefix &&
           removedView[removedLength - 1 - suffix] == inserted[inserted.size() - 1 - suffix]) {
        ++suffix;
    }
    if (prefix == removedLength && prefix == inserted.size()) {
        return;
    }
    Record(offset + prefix,
           std::u16string(removedView.substr(prefix, removedLength - prefix - suffix)),
           inserted.substr(prefix, inserted.size() - prefix - suffix), typing);
}

void MelodyDocument::Record(std::size_t offset, std::u16string removed,
                            std::u16string_view inserted, bool typing) {
    if (stepOpen_) {
        EditStep& step = OpenStep();
        Compose(step, offset, removed, inserted, text_);
        text_.replace(offset, removed.size(), inserted);
        history_.Grown();
        return;
    }
    text_.replace(offset, removed.size(), inserted);
    EditStep step;
    step.offset = offset;
    step.removed = std::move(removed);
    step.inserted = std::u16string(inserted);
    step.typing = typing;
    history_.Record(std::move(step));
}

// The open step, recorded on its first change of the text (or at its end for the settings),
// so that a step that never changes anything leaves the redo steps alone.
EditStep& MelodyDocument::OpenStep() {
    if (!stepRecorded_) {
        EditStep step;
        step.before = stepBefore_;
        step.after = settings_;
        history_.Record(std::move(step));
        stepRecorded_ = true;
    }
    return *history_.Last();
}

// `step` followed by replacing `removed` at `offset` of `textBefore` (the text after `step`)
// by `inserted`, as one replacement of the text before `step`. The step grows in place by the
// parts it did not cover, so a text put in piece by piece costs each piece once.
void MelodyDocument::Compose(EditStep& step, std::size_t offset, std::u16string_view removed,
                             std::u16string_view inserted, const std::u16string& textBefore) {
    if (step.removed.empty() && step.inserted.empty()) {
        step.offset = offset;
        step.removed = removed;
        step.inserted = inserted;
        return;
    }
    const std::size_t begin = std::min(step.offset, offset);
    const std::size_t stepEnd = step.offset + step.inserted.size();
    const std::size_t end = std::max(stepEnd, offset + removed.size());
    const std::u16string_view before =
        std::u16string_view(textBefore).substr(begin, step.offset - begin);
    const std::u16string_view after =
        std::u16string_view(textBefore).substr(stepEnd, end - stepEnd);
    step.removed.insert(0, before);
    step.removed.append(after);
    step.inserted.insert(0, before);
    step.inserted.append(after);
    step.offset = begin;
    step.inserted.replace(offset - begin, removed.size(), inserted);
}

// Drops the common start and end of what a step removed and inserted.
void MelodyDocument::Trim(EditStep& step) {
    const auto [removedEnd, insertedEnd] = std::mismatch(
        step.removed.begin(), step.removed.end(), step.inserted.begin(), step.inserted.end());
    const std::size_t prefix = static_cast<std::size_t>(removedEnd - step.removed.begin());
    std::size_t suffix = 0;
    while (suffix < step.removed.size() - prefix && suffix < step.inserted.size() - prefix &&
           step.removed[step.removed.size() - 1 - suffix] ==
               step.inserted[step.inserted.size() - 1 - suffix]) {
        ++suffix;
    }
    step.removed.erase(step.removed.size() - suffix);
    step.removed.erase(0, prefix);
    step.inserted.erase(step.inserted.size() - suffix);
    step.inserted.erase(0, prefix);
    step.offset += prefix;
}

void MelodyDocument::SetTempo(int tempo) {
    settings_.tempo = tempo;
    SettingsChanged();
}

void MelodyDocument::SetInstrument(int instrument) {
    settings_.instrument = instrument;
    SettingsChanged();
}

void MelodyDocument::SettingsChanged() {
    // A step with no text change yet is recorded at its end, if the settings differ then.
    if (stepOpen_ && stepRecorded_) {
        history_.Last()->after = settings_;
    }
}

void MelodyDocument::Import(std::u16string_view text, int tempo, std::optional<int> instrument) {
    BeginStep();
    Replace(0, text_.size(), text);
    SetTempo(tempo);
    if (instrument) {
        SetInstrument(*instrument);
    }
    EndStep();
}

void MelodyDocument::BeginStep() {
    EndStep();
    stepOpen_ = true;
    stepRecorded_ = false;
    stepBefore_ = settings_;
}

void MelodyDocument::EndStep() {
    if (!stepOpen_) {
        return;
    }
    if (!stepRecorded_ && settings_ != stepBefore_) {
        OpenStep();
    }
    stepOpen_ = false;
    if (!stepRecorded_) {
        return;
    }
    EditStep& step = *history_.Last();
    step.after = settings_;
    Trim(step);
    if (step.removed.empty() && step.inserted.empty() && step.before == step.after) {
        history_.DropLast();
    } else {
        history_.Grown();
    }
}

std::optional<MelodyDocument::Change> MelodyDocument::Undo() {
    EndStep();
    const EditStep* step = history_.Undo();
    if (step == nullptr) {
        return std::nullopt;
    }
    text_.replace(step->offset, step->inserted.size(), step->removed);
    Change change{step->offset, step->inserted.size(), step->removed, std::nullopt, std::nullopt};
    if (step->before && step->after) {
        if (step->before->tempo != step->after->tempo) {
            change.tempo = settings_.tempo = step->before->tempo;
        }
        if (step->before->instrument != step->after->instrument) {
            change.instrument = settings_.instrument = step->before->instrument;
        }
    }
    return change;
}

std::optional<MelodyDocument::Change> MelodyDocument::Redo() {
    EndStep();
    const EditStep* step = history_.Redo();
    if (step == nullptr) {
        return std::nullopt;
    }
    text_.replace(step->offset, step->removed.size(), step->inserted);
    Change change{step->offset, step->removed.size(), step->inserted, std::nullopt, std::nullopt};
    if (step->before && step->after) {
        if (step->before->tempo != step->after->tempo) {
            change.tempo = settings_.tempo = step->after->tempo;
        }
        if (step->before->instrument != step->after->instrument) {
            change.instrument = settings_.instrument = step->after->instrument;
        }
    }
    return change;
}

bool MelodyDocument::modified() const {
    return history_.state() != savedState_ || settings_ != savedSettings_;
}

void MelodyDocument::MarkSaved() {
    savedState_ = history_.state();
    savedSettings_ = settings_;
    history_.EndTypingRun();
}

} // namespace korrin
