#include "editor/PlaybackFollower.h"

#include "editor/MusicStringField.h"
#include "editor/PianoKeyboard.h"
#include "music/MusicBox.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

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
    connect(&field_, &QPlainTextEdit::textChanged, this, &PlaybackFollower::OnTextEdited);
}

void PlaybackFollower::Start(std::shared_ptr<const Utf8Positions> positions) {
    Stop();
    positions_ = std::move(positions);
    timer_.start();
    Refresh();
}

void PlaybackFollower::Stop() {
    timer_.stop();
    positions_.reset();
    shownEntry_ = 0;
    ClearText();
    keyboard_.setPlaybackNote(-1);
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
}

void PlaybackFollower::HighlightText(std::size_t entry) {
    const SourceRange range = box_.SourceRangeOf(entry);
    if (entry == 0 || range.empty()) {
        ClearText();
        return;
    }
    const int begin = positions_->CharacterAt(range.begin);
    const int end = positions_->CharacterAt(range.end);
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(field_.document());
    selection.cursor.setPosition(begin);
    selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
    selection.format.setBackground(HighlightColour());
    field_.setExtraSelections({selection});
    ScrollIntoView(begin);
}

// The field's vertical scroll bar counts text lines (wrapped lines included): the position's
// line is brought into view by setting it directly, without moving the caret (which
// ensureCursorVisible would need).
void PlaybackFollower::ScrollIntoView(int position) {
    const QTextBlock block = field_.document()->findBlock(position);
    if (!block.isValid()) {
        return;
    }
    // Lays the block out now, so that its line count and the scroll range are up to date.
    field_.document()->documentLayout()->blockBoundingRect(block);
    int line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout != nullptr && layout->lineCount() > 0) {
        const QTextLine inBlock = layout->lineForTextPosition(position - block.position());
        line += inBlock.isValid() ? inBlock.lineNumber() : 0;
    }
    QScrollBar* bar = field_.verticalScrollBar();
    const int lineHeight = std::max(1, field_.fontMetrics().lineSpacing());
    const int visibleLines = std::max(1, field_.viewport()->height() / lineHeight);
    if (line < bar->value()) {
        bar->setValue(line);
    } else if (line >= bar->value() + visibleLines) {
        bar->setValue(line - visibleLines + 1);
    }
    // A line partly below the view (the view is no whole number of lines high).
    QTextCursor at(field_.document());
    at.setPosition(position);
    if (field_.cursorRect(at).bottom() > field_.viewport()->height() &&
        bar->value() < bar->maximum() && line > bar->value()) {
        bar->setValue(bar->value() + 1);
    }
}

void PlaybackFollower::ClearText() {
    if (!field_.extraSelections().isEmpty()) {
        field_.setExtraSelections({});
    }
}

} // namespace korrin
