/*
 * Keeps a parse that fits the field's present text and hands it to whoever asks. Each edit raises
 * generation_, drops the kept parse and restarts a rest timer; when that runs out, Request gives a
 * snapshot of the text to the worker, and the result comes back through Delivered. Parse itself
 * uses no member, so the same code serves the worker and a caller that wants a short text parsed
 * at once.
 */
#include "editor/MusicStringParse.h"

#include "editor/MusicStringField.h"
#include "editor/MusicStringReading.h"
#include "music/MusicTextReport.h"

#include <utility>

namespace korrin {

MusicStringParse::MusicStringParse(MusicStringField& field, QObject* parent)
    : QObject(parent), field_(field), task_(this) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (followEdits_) {
            Request();
        }
    });
    connect(&field_, &MusicStringField::textChanged, this, &MusicStringParse::TextChanged);
}

void MusicStringParse::TextChanged() {
    ++generation_;
    latest_.reset();
    settle_.start();
}

std::shared_ptr<ParsedMusicString> MusicStringParse::TakeCurrent() {
    if (latest_ && latest_->generation == generation_) {
        return std::exchange(latest_, nullptr);
    }
    return nullptr;
}

std::shared_ptr<ParsedMusicString> MusicStringParse::ParseHereIfShort() {
    if (field_.textLength() > parseHereLimit_) {
        return nullptr;
    }
    return Parse(field_.toPlainText(), generation_);
}

void MusicStringParse::Request() {
    settle_.stop();
    // The busy check matters: once a parse was delivered and taken, the same generation may have
    // to be made again.
    if (requested_ == generation_ && task_.busy()) {
        return;
    }
    if (latest_ && latest_->generation == generation_) {
        return;
    }
    requested_ = generation_;
    // The text, generation and step are copied on the GUI thread, so the worker doesn't read
    // members that an edit may change meanwhile.
    task_.Run([text = field_.toPlainText(), generation = generation_, step = workerStep_, this]() {
        std::shared_ptr<ParsedMusicString> parsed = Parse(text, generation);
        if (step) {
            step(*parsed);
        }
        // Runs on the GUI thread, and only while this object (the task's parent) exists.
        return std::function<void()>([this, parsed] { Delivered(parsed); });
    });
}

void MusicStringParse::setFollowEdits(bool follow) {
    followEdits_ = follow;
    // A timer that ran out while following was off asked for nothing, so the rest starts again for
    // a text neither requested nor kept.
    if (follow && requested_ != generation_ && !(latest_ && latest_->generation == generation_)) {
        settle_.start();
    }
}

void MusicStringParse::Delivered(std::shared_ptr<ParsedMusicString> parsed) {
    // An overtaken parse is not kept but still goes to onParsed, as a Play may be waiting for just
    // that generation.
    if (parsed->generation == generation_) {
        latest_ = parsed;
    }
    if (onParsed) {
        onParsed(std::move(parsed));
    }
}

std::shared_ptr<ParsedMusicString> MusicStringParse::Parse(const QString& text,
                                                           std::uint64_t generation) {
    auto parsed = std::make_shared<ParsedMusicString>();
    parsed->generation = generation;
    parsed->box = std::make_unique<MusicBox>();
    parsed->box->setKeepSources(true);
    const std::string bytes = text.toStdString();
    MusicTextReport report(true, bytes.size());
    parsed->box->ParseLine(bytes, report);
    // The report counts UTF-8 bytes and the field UTF-16 units, so Convert needs these positions
    // first.
    parsed->positions = std::make_shared<const Utf8Positions>(text);
    MusicStringReading::Convert(report, *parsed->positions, text.size(), *parsed);
    parsed->whole =
        std::make_shared<const NoteArrays>(parsed->box->CopyOf({1, parsed->box->EntryCount()}));
    parsed->notes = *parsed->whole;
    return parsed;
}

} // namespace korrin
