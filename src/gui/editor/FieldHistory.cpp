#include "editor/FieldHistory.h"

#include "editor/MusicStringField.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSlider>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace korrin {
namespace {

// The field carries its history under this property, for the Edit menu.
constexpr char kProperty[] = "korrinFieldHistory";

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

FieldHistory::FieldHistory(MusicStringField& field, QSlider& tempo, QListWidget& instruments)
    : field_(field), tempo_(tempo), instruments_(instruments) {
    field_.setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    field_.setUndoRedoEnabled(false);
    QTextDocument* document = field_.document();
    // Whoever turns the field's own history back on (filling a long text does), it goes off
    // again: two histories would hold every edit twice.
    connect(
        document, &QTextDocument::undoCommandAdded, this,
        [document] { document->setUndoRedoEnabled(false); }, Qt::QueuedConnection);
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int) { ContentsChanged(position, removed); });
    connect(&tempo_, &QSlider::valueChanged, this,
            [this](int value) { document_.SetTempo(value); });
    connect(&instruments_, &QListWidget::currentRowChanged, this,
            [this](int row) { document_.SetInstrument(row); });
    field_.installEventFilter(this);
    Reset();
}

FieldHistory::~FieldHistory() {
    field_.setProperty(kProperty, QVariant());
}

FieldHistory* FieldHistory::Of(const QObject* field) {
    return field == nullptr
               ? nullptr
               : qobject_cast<FieldHistory*>(field->property(kProperty).value<QObject*>());
}

void FieldHistory::Reset() {
    field_.finishSetting();
    open_ = Open::None;
    document_.Reset(FieldText(0, FieldLength()), tempo_.value(), instruments_.currentRow());
    emit Changed();
}

void FieldHistory::BeginImport() {
    // An import still going in is finished first, so that its step holds all of it.
    field_.finishSetting();
    CloseStep();
    document_.BeginStep();
    open_ = Open::Import;
    importing_ = true;
}

void FieldHistory::EndImport() {
    importing_ = false;
    // A long text is still going in, piece by piece, with the field read-only meanwhile.
    if (!field_.isReadOnly()) {
        CloseStep();
    }
    emit Changed();
}

void FieldHistory::CloseStep() {
    if (open_ != Open::None) {
        open_ = Open::None;
        document_.EndStep();
        emit Changed();
    }
}

void FieldHistory::Undo() {
    field_.finishSetting();
    CloseStep();
    if (const auto change = document_.Undo()) {
        Apply(*change);
    }
    emit Changed();
}

void FieldHistory::Redo() {
    field_.finishSetting();
    CloseStep();
    if (const auto change = document_.Redo()) {
        Apply(*change);
    }
    emit Changed();
}

void FieldHistory::Apply(const MelodyDocument::Change& change) {
    const int offset = static_cast<int>(change.offset);
    const QString inserted = ToQString(change.inserted);
    applying_ = true;
    QTextCursor cursor(field_.document());
    cursor.setPosition(offset);
    cursor.setPosition(offset + static_cast<int>(change.removedLength), QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    applying_ = false;
    field_.setCaretOffset(offset + static_cast<int>(inserted.size()));
    field_.ensureCursorVisible();
    if (change.tempo) {
        tempo_.setValue(*change.tempo);
    }
    if (change.instrument) {
        instruments_.setCurrentRow(*change.instrument);
    }
}

// The document reports where it changed; what was there comes from the model's copy of the
// text, what is there now from the document, so an edit costs its own size.
void FieldHistory::ContentsChanged(int position, int removed) {
    if (applying_) {
        return;
    }
    // The first change after a long import has gone in completely is no part of it.
    if (open_ == Open::Import && !importing_ && !field_.isReadOnly()) {
        CloseStep();
    }
    // After a text set by code emptied the field, only the filling joins it.
    if (open_ == Open::SetText && (dispatching_ || !document_.text().empty())) {
        CloseStep();
    }
    const bool filling = open_ == Open::SetText;
    const std::size_t before = document_.text().size();
    const auto length = static_cast<std::size_t>(FieldLength());
    const auto at = static_cast<std::size_t>(std::max(position, 0));
    // The reported lengths may count the separator after the last block; the lengths of the
    // two texts tell the exact size. What was added follows from them.
    const std::size_t gone =
        std::min(static_cast<std::size_t>(std::max(removed, 0)), before - std::min(at, before));
    if (open_ == Open::None && !dispatching_ && length == 0 && before > 0) {
        document_.BeginStep();
        open_ = Open::SetText;
        // Ends with the call that set the text, if no filling follows.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (open_ == Open::SetText) {
                    CloseStep();
                }
            },
            Qt::QueuedConnection);
    }
    if (at > before || length + gone < before || at + (length + gone - before) > length) {
        // Out of step: take the whole text, whose unchanged ends the model trims.
        document_.Replace(0, before, FieldText(0, static_cast<int>(length)), typing_);
    } else {
        const std::size_t put = length + gone - before;
        document_.Replace(at, gone, FieldText(static_cast<int>(at), static_cast<int>(put)),
                          typing_);
    }
    if (filling) {
        CloseStep();
    }
    emit Changed();
}

int FieldHistory::FieldLength() const {
    return field_.document()->characterCount() - 1;
}

std::u16string FieldHistory::FieldText(int position, int length) const {
    if (length <= 0) {
        return {};
    }
    QTextCursor cursor(field_.document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

bool FieldHistory::IsUndoKey(const QKeyEvent& key) {
    return key.matches(QKeySequence::Undo) ||
           key.keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Z);
}

bool FieldHistory::IsRedoKey(const QKeyEvent& key) {
    return key.matches(QKeySequence::Redo) ||
           key.keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z) ||
           key.keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
}

// Characters and deletions typed one key at a time; a paste or a shortcut is not typing.
bool FieldHistory::IsTyping(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) {
        return true;
    }
    const QString text = key.text();
    return text.size() == 1 && text.at(0).isPrint();
}

bool FieldHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &field_ || dispatching_) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's own undo would otherwise take these keys; they are ours.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsUndoKey(*key) || IsRedoKey(*key)) {
            key->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsUndoKey(*key) || IsRedoKey(*key)) {
        if (IsUndoKey(*key)) {
            Undo();
        } else {
            Redo();
        }
        key->accept();
        return true;
    }
    // The field handles the key here, so that its changes are known to be typed.
    dispatching_ = true;
    typing_ = IsTyping(*key);
    QCoreApplication::sendEvent(&field_, event);
    typing_ = false;
    dispatching_ = false;
    event->accept();
    return true;
}

} // namespace korrin
