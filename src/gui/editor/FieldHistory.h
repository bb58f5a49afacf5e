#pragma once

#include "editor/MelodyDocument.h"

#include <QObject>
#include <string>

class QKeyEvent;
class QListWidget;
class QSlider;

namespace korrin {

class MusicStringField;

// Undo and redo of the music string field through a MelodyDocument. The field keeps no undo
// history of its own: every change of its text, whoever makes it (typing, the keyboard, the
// note buttons, paste, an import), is recorded from the field's document, and an undo or redo
// is applied to the field without being recorded again. The tempo slider and the instrument
// list are followed so that an import's step can restore and re-apply them.
//
// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo, in the field itself and, through Of(), from the
// Edit menu.
class FieldHistory : public QObject {
    Q_OBJECT
public:
    FieldHistory(MusicStringField& field, QSlider& tempo, QListWidget& instruments);
    ~FieldHistory() override;

    // The history of `field`, or nullptr when it has none.
    static FieldHistory* Of(const QObject* field);

    MelodyDocument& document() { return document_; }
    const MelodyDocument& document() const { return document_; }

    void Undo();
    void Redo();
    bool canUndo() const { return document_.canUndo(); }
    bool canRedo() const { return document_.canRedo(); }

    // A new document from what the widgets show now: no history, not modified.
    void Reset();

    // Everything the window does between these two, and the pieces the field still puts in
    // afterwards for a long text, is one undo step.
    void BeginImport();
    void EndImport();

signals:
    // canUndo or canRedo may have changed.
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool IsUndoKey(const QKeyEvent& key);
    static bool IsRedoKey(const QKeyEvent& key);
    static bool IsTyping(const QKeyEvent& key);
    void ContentsChanged(int position, int removed);
    void Apply(const MelodyDocument::Change& change);
    void CloseStep();
    std::u16string FieldText(int position, int length) const;
    int FieldLength() const;

    MusicStringField& field_;
    QSlider& tempo_;
    QListWidget& instruments_;
    MelodyDocument document_;
    bool applying_ = false;
    bool typing_ = false;
    bool dispatching_ = false;
    // A step that several changes of the document join: an import, or a whole text set by code
    // (the document reports that as emptied, then filled).
    enum class Open { None, Import, SetText };
    Open open_ = Open::None;
    bool importing_ = false;
};

} // namespace korrin
