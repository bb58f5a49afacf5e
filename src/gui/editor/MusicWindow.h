#pragma once

#include "editor/EditorModel.h"
#include "music/MusicBox.h"

#include <QFont>
#include <QMainWindow>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QSlider;

namespace korrin {

class BackgroundTask;
class BevelButton;
class ComputerKeyboardPiano;
class NoteAudition;
class EditorFiles;
class FieldHistory;
class InstrumentList;
class MusicStringField;
class MusicStringParse;
class MusicStringReading;
struct ParsedMusicString;
class Utf8Positions;
class NoteOutput;
class PianoKeyboard;
class PianoRollWindow;
class PictureCanvas;
class PlaybackFollower;
class ShapeWidget;
class UpDownArrows;

// The music editor: the music-string field, the note-entry buttons, the piano keyboard, the
// tempo controls, the instrument list and Play/Stop. Controls are public members named as in
// the design so handlers and tests reach them by name.
class MusicWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 700;
    static constexpr int kContentHeight = 335;

    // The open editor, or a new one sounding on `output`; closing the window ends the instance.
    static MusicWindow* Instance(NoteOutput* output = nullptr);
    // The open editor, or nullptr.
    static MusicWindow* Existing();

    explicit MusicWindow(NoteOutput* output = nullptr, QWidget* parent = nullptr);
    ~MusicWindow() override;

    static QString DefaultMusicString();

    // The area of the design's 700 x 335 window; every control is placed inside it.
    QWidget* content() const;

    // The editor's rules and state without the widgets; the handlers forward to it.
    EditorModel& Model() { return model_; }
    const EditorModel& Model() const { return model_; }
    // The melody as a document: the music string's undo history and whether it was changed.
    FieldHistory& History() const { return *history_; }
    // The melody's file: open, save, the title, the unsaved-changes question and recovery.
    EditorFiles& Files() const { return *files_; }

    ShapeWidget* Rectangle2;
    MusicBox kestoNotePlayer;
    QLabel* StaticText1;
    QLineEdit* NoteSpeed;
    QPushButton* PushButton1;
    QLabel* StaticText2;
    MusicStringField* EditField2;
    InstrumentList* ListBox1;
    QLabel* StaticText4;
    PianoKeyboard* KeyCan;
    QLabel* StaticText3;
    ShapeWidget* Oval1;
    std::array<BevelButton*, 7> OctBB{};
    std::array<BevelButton*, 12> LenBB{};
    QFrame* Separator1;
    QLabel* StaticText5;
    QLabel* StaticText6;
    QCheckBox* CheckBox1;
    QPushButton* ApplyPB;
    QSlider* TempoSD;
    QLabel* StaticText7;
    UpDownArrows* UpDownArrows1;
    QLineEdit* TempoEF;
    QLabel* BpmST;
    QPushButton* SMFPB;
    QComboBox* NoteLenPM;
    PictureCanvas* Canvas1;
    PictureCanvas* Canvas2;
    // Plays the piano from the computer's keyboard, and the octave it plays in.
    QCheckBox* KeysCB;
    QLabel* KeysOctaveST;
    // Under the keyboard: how many diagnostics the music string has.
    QLabel* ReadingST = nullptr;
    MusicStringReading& Reading() const { return *reading_; }

    // Handlers, named after the control and the event.
    bool EditField2_MouseDown(QMouseEvent& event);
    void OctBB_Action(int index);
    void LenBB_Action(int index);
    void KeyCan_Open();
    void KeyCan_WhatsNote(int note, double heldMs);
    void StaticText3_Open();
    void TempoSD_ValueChanged();
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void TempoEF_Open();
    void TempoEF_TextChange();
    void NoteLenPM_Open();
    void NoteLenPM_Change();
    void PushButton1_Action();
    void kestoNotePlayer_DonePlaying();
    void ListBox1_InstrumentChanged(int instrument);
    void ApplyPB_Action();
    void SMFPB_Action();
    void Event_Open();
    void Event_Close();

    // Shift+F5 (once) and Ctrl+F5 (in a loop): plays from the caret, or only the selection;
    // while playing, stops as the Play/Stop button does.
    void PlayFromCaret(bool loop);
    // The File menu's export commands.
    void FileExportMidi_Action();
    void FileExportWav_Action();
    // Where WAV export learns the SoundFont playback uses now (the settings can change it while
    // the program runs); without it, export searches for one.
    void SetSoundFontInUse(std::function<std::string()> soundFont);
    void FileExportPianoRoll_Action();
    // The View menu's piano roll of the music string, made when first asked for.
    PianoRollWindow& PianoRoll();
    void ViewPianoRoll_Action();
    // Shows what the playback sounds, in the field and on the keyboard.
    PlaybackFollower& Follower() const { return *follower_; }
    // The parse of the music string, kept in step with the field's text.
    MusicStringParse& Parse() const { return *parse_; }
    // Play was pressed and waits for the parse of the text it was pressed on.
    bool playWaitsForParse() const { return pendingPlay_.has_value(); }

    // Letter keys played as piano keys while KeysCB is on.
    ComputerKeyboardPiano& ComputerKeys() const { return *computerKeys_; }
    void KeysCB_Toggled(bool on);
    // Alt+Right and Alt+Left: the caret steps onto the next or previous note, which sounds.
    void StepToNote(bool forward);
    NoteAudition& Audition() const { return *audition_; }

    // The import dialog's GetMidiData: runs the dialog on a MIDI file with the note-length
    // mapping factor and returns
    // the import result text. Unset until the import dialog is built in.
    static std::function<QString(QWidget* parent, const QString& file, std::int32_t noteLen)>&
    ImportRunner();
    // Imports `file` as Import SMF does once a file is chosen (also for dropped files), once
    // unsaved changes are dealt with.
    void ImportFile(const QString& file);
    // The desktop file passes a file opened from the file manager as the one argument: a MIDI
    // file goes through the same import as the button, any other file is opened as a melody.
    // Anything but an existing file is ignored.
    void ImportFileFromArguments(const QStringList& arguments);
    // A file dropped on the window or named on the command line: imported or opened.
    void TakeFile(const QString& file);
    // Takes an import result text ("music@@@@@bpm@@@@@program") into the editor.
    void TakeImportResult(const QString& result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateTopControls();
    void CreateKeyboardControls();
    void CreateNoteButtons();
    void CreateTempoControls();
    void AddLenBB(int index);
    void ConnectHandlers();
    void OpenControls();
    void InsertAtCaret(const std::string& text);
    void BpmST_ShowHeardRate();

    std::function<std::string()> soundFontInUse_;
    void ConnectPlayback();
    void StopAndWaitForPlayback();
    void CreatePlaybackKeys();
    bool IsIdle() const;
    void StartPlayback(bool fromCaret, bool loop);
    // What a press of Play asked for, kept until the parse of its text is there.
    struct PlayRequest {
        std::uint64_t generation = 0;
        bool fromCaret = false;
        bool loop = false;
        bool selection = false;
        int begin = 0; // the caret, or the selection's start
        int end = 0;
    };
    void ParseDelivered(const std::shared_ptr<ParsedMusicString>& parsed);
    void TakeParse(ParsedMusicString& parsed);
    bool PlayNow(const PlayRequest& request);
    void MakeSpareNotes();
    void CancelPendingPlay();
    void RunImport(const QString& file);
    void CreateComputerKeyControls();
    void ConnectComputerKeys();
    void CreateAuditionKeys();
    bool HoldCurrentParse();
    void ShowKeysOctave();
    void DarkenComputerKey();
    void ReturnFocusToField();
    void CreateReadingDisplay();

    PictureCanvas* content_;
    EditorModel model_;
    // The generation of the text whose parse the box holds now (0: none), and its positions.
    std::uint64_t playerGeneration_ = 0;
    std::shared_ptr<const Utf8Positions> playerPositions_;
    // All the box's entries as parsed, and a copy of them ready to be played.
    std::shared_ptr<const NoteArrays> playerNotes_;
    std::shared_ptr<NoteArrays> spareNotes_;
    std::optional<PlayRequest> pendingPlay_;
    std::unique_ptr<MusicStringParse> parse_;
    std::unique_ptr<MusicStringReading> reading_;
    std::unique_ptr<BackgroundTask> spareMaker_;
    std::unique_ptr<FieldHistory> history_;
    // Goes before the history and the controls it follows.
    std::unique_ptr<EditorFiles> files_;
    ComputerKeyboardPiano* computerKeys_ = nullptr;
    PianoRollWindow* pianoRoll_ = nullptr; // a child window
    // Goes before the box it sounds on.
    std::unique_ptr<NoteAudition> audition_;
    // Declared last: it goes first, before the controls and the box it watches.
    std::unique_ptr<PlaybackFollower> follower_;
};

} // namespace korrin
