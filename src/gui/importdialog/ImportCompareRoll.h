#pragma once

#include "smf/KeptNotes.h"
#include "smf/OriginalNotes.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

namespace korrin {

// The notes of the chosen track and channel beside those of their conversion, on one time
// axis, and which of the first the second kept.
struct CompareNotes {
    OriginalNotes original;
    std::vector<ConvertedNote> converted;
    std::vector<bool> kept;
    // False when the music string was too long to read for the comparison: `converted` and
    // `kept` are then empty and the file's notes show as they are.
    bool matched = true;

    std::size_t KeptCount() const;
};

// Two lanes over the whole length of the music: the file's notes above (those the conversion
// did not keep in a muted colour), the converted notes below, each at its pitch on a scale the
// lanes share, so an octave the conversion moved shows too.
class ImportCompareRoll : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = 0xFFFFFFFF;
    static constexpr QRgb kKept = 0xFF1F5FBF;
    static constexpr QRgb kDropped = 0xFFC8C8C8;
    static constexpr QRgb kConverted = 0xFF2E8B57;

    explicit ImportCompareRoll(QWidget* parent = nullptr);

    // Nothing to show: a file loading, or no conversion.
    void Show(std::shared_ptr<const CompareNotes> notes);
    const std::shared_ptr<const CompareNotes>& notes() const { return notes_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw();
    QString Summary() const;

    std::shared_ptr<const CompareNotes> notes_;
    QImage picture_;
};

} // namespace korrin
