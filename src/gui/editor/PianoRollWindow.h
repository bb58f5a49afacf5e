#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;

namespace korrin {

class BackgroundTask;
class MusicWindow;
class PianoRollModel;
class PianoRollView;
struct ParsedMusicString;

// The piano roll of the editor's music string, in a window of its own beside the editor. It
// draws the parse the editor makes of its text anyway (taking it as it is delivered, before
// the editor uses it up), moves the notes' text with the edits made until the next one, and
// outlines the note at the field's caret. During a playback it shows the entry the field and
// the keyboard show, at the same moments. A click on a note puts the caret on its text and
// sounds it as stepping onto it does; a drag selects the text of the notes it crosses.
class PianoRollWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 820;
    static constexpr int kDefaultHeight = 420;
    // Pictures are never wider than this; a longer melody is drawn at a smaller zoom.
    static constexpr int kMaxPictureWidth = 8192;

    explicit PianoRollWindow(MusicWindow& editor);
    ~PianoRollWindow() override;

    PianoRollView& View() const { return *view_; }
    // Shows the window in front, with the roll of the text as it is now.
    void ShowRoll();
    // The generation of the text the roll was drawn from (0: none yet).
    std::uint64_t generation() const { return generation_; }

    // Asks where to save the picture; empty: the user changed their mind. Tests replace it.
    using PathChooser = std::function<QString(QWidget* parent)>;
    static PathChooser& Chooser();
    static QString SaveDialog(QWidget* parent);
    // The File menu's command: the whole roll as a PNG or (by the name's extension) SVG
    // picture, written atomically; tells the user when it cannot be written.
    void ExportPicture();
    // The picture's bytes in the format `svg` says; empty when there is nothing to draw.
    QByteArray Picture(bool svg);

    // The roll's notes of a parse, with the text positions in characters; any thread.
    static std::shared_ptr<PianoRollModel> BuildModel(const ParsedMusicString& parsed);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Connect();
    void Take(const ParsedMusicString& parsed);
    void Refresh();
    void RefreshNow();
    void SpeedChanged();
    void CaretMoved();
    void EntryShown(std::size_t entry);
    void NoteClicked(std::size_t entry);
    void SaveGeometry() const;

    MusicWindow& editor_;
    PianoRollView* view_;
    QLabel* hint_;
    std::unique_ptr<BackgroundTask> parser_;
    std::uint64_t generation_ = 0;
};

} // namespace korrin
