#pragma once

#include "editor/ImportSession.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace korrin {

class BackgroundTask;
class ImportCompareRoll;
class MusicBox;
class MusicStringField;
class NotePlayer;
class NoteSequencePlayback;
struct CompareNotes;
class PlainTextFill;
struct ConvertedTrack;
struct LoadedMidiFile;

// The Standard MIDI File import dialog: loads a file, offers its tracks, converts the chosen
// track, channel and note-length mapping into a music string on every choice, and hands the
// result back to the editor as one text. Shown only modally. Controls are public members named
// as in the design so handlers and tests reach them by name.
class ZanMidiWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 390;
    static constexpr int kContentHeight = 440;

    // The shared dialog, created with its controls when none exists. Its GetMidiData ends it.
    static ZanMidiWindow* Instance(QWidget* parent = nullptr);
    static ZanMidiWindow* Existing();
    // Makes the editor's Import SMF command and its file drops run this dialog.
    static void InstallAsEditorImport();

    explicit ZanMidiWindow(QWidget* parent = nullptr);
    ~ZanMidiWindow() override;

    // Loads `file`, converts with the mapping factor `noteLen` (1, 2 or 4), shows the dialog
    // modally and returns the import result text: "music@@@@@bpm@@@@@program", or
    // "@@@@@@@@@@" when the dialog was closed without OK. An empty `file` returns "" at once.
    QString GetMidiData(const QString& file, std::int32_t noteLen);
    // An empty `file` lets the user choose one. The file is read, listed and converted on a
    // worker thread while the dialog shows that it is loading; busy() tells when it is done.
    void LoadMidiData(const QString& file);
    // A load or a conversion is running off the GUI thread.
    bool busy() const;
    // Files of at least this many bytes convert off the GUI thread on every choice; smaller
    // ones convert at once.
    static constexpr std::size_t kConvertInBackgroundBytes = std::size_t{1} << 20;
    void setConvertInBackgroundFrom(std::size_t bytes) { convertInBackgroundFrom_ = bytes; }
    void AddData(const QString& c0, const QString& c1, const QString& c2, const QString& c3,
                 const QString& c4, const QString& c5);
    // Converts the chosen track, channel and mapping into the dialog's controls.
    void Convert2KestoMusic();
    // The loaded file and the choices, the conversion's result and the rules tying them.
    const ImportSession& Session() const { return session_; }

    // Handlers, named after the control and the event.
    void PushButton1_Action();
    void TrackPM_Change();
    void ChannelPM_Change();
    void NoteLenPM_Open();
    void NoteLenPM_Change();
    void BpmEF_TextChange();
    void ConvPB_Action();
    void CancelPB_Action();
    void FaithfulCB_Action();

    QPushButton* PushButton1;
    QTreeWidget* Lb;
    QPushButton* ConvPB;
    MusicStringField* KestoMusicEF;
    QComboBox* TrackPM;
    QLineEdit* BpmEF;
    QLabel* StaticText1;
    QPushButton* CancelPB;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QComboBox* NoteLenPM;
    QLabel* BpmST;
    QLabel* IncludeZeroST;
    QComboBox* ChannelPM;
    // Beyond the design: the faithful conversion (rests that keep their time, the parser's
    // pitches, the top voice of chords) and its report in one line.
    QCheckBox* FaithfulCB;
    QLabel* FaithfulReportST;
    // Shown while a load or a conversion runs off the GUI thread; Cancel ends the import.
    QLabel* BusyST;
    QProgressBar* BusyBar;
    // Beyond the design: which channels of the chosen track hold notes, under the menus.
    QLabel* NotesST;
    // Beyond the design: the chosen track and channel as the file plays them, the converted
    // string as the editor would play it, and both side by side.
    QPushButton* OriginalPB;
    QPushButton* ConvertedPB;
    ImportCompareRoll* CompareRoll;

    // The editor's note player: the two plays sound on its output, and its instrument is sent
    // again once they stop. `quietEditor` silences the editor's own playback before one
    // starts. Without a player they play silently.
    void setSound(NotePlayer* editorPlayer, std::function<void()> quietEditor = {});
    void OriginalPB_Action();
    void ConvertedPB_Action();
    bool originalPlaying() const;
    bool convertedPlaying() const;
    // Stops both plays, waiting for their threads.
    void StopComparing();
    // The sound under the editor's output is about to be replaced: both plays stop, and the
    // next play of the original is made anew, on the new sound's clock.
    void StopForNewSound();

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateTrackControls();
    void CreateResultControls();
    void CreateMappingControls();
    void CreateFaithfulControls();
    void CreateCompareControls();
    void ShowPlaying();
    void BeforePlaying();
    void ConnectHandlers();
    void Loaded(const QString& file, const LoadedMidiFile& loaded);
    void Run(std::optional<ConversionRequest> request);
    bool ShowConverted(const ConvertedTrack& converted);
    void ShowResult();
    void ShowBusy(const QString& text);
    void HideBusy();
    void ListHeader(const ZanMidiClass& midi);
    void ListTracks(const QStringList& labels);
    void SelectDefaultTrack();
    void ShowMusic(const QString& music);
    void ShowReport();
    void ShowNotes();
    void MoveBy(QPoint delta);
    void Tell(ImportSession::Message message);
    void Tell(const QString& text);
    QString TakeResult();

    static QString NoTracksText(const QString& file, const QByteArray& head);
    static QString NotesText(const ImportSession& session);
    static QString FaithfulReportText(const FaithfulImportReport& report, bool brief);
    static QString AnotherFileText();
    static QString OpenFailureText(const QString& file, const std::string& systemError);

    // Messages of a load that happened before the dialog showed.
    QStringList untold_;
    ImportSession session_;
    // The music string as the last conversion wrote it (the session holds the rest).
    QString convertedMusic_;
    // The music OK took, until GetMidiData reads it.
    QString resultMusic_;
    // Set on the shared instance: it ends once GetMidiData has read its result.
    bool endsAfterUse_ = false;
    std::size_t convertInBackgroundFrom_ = kConvertInBackgroundBytes;
    BackgroundTask* work_;
    PlainTextFill* musicFill_;
    NotePlayer* editorPlayer_ = nullptr;
    std::function<void()> quietEditor_;
    std::unique_ptr<NoteSequencePlayback> originalPlayback_;
    std::unique_ptr<MusicBox> convertedPlayback_;
    // A play sent its own instrument: the editor's goes out again once both stop.
    bool instrumentChanged_ = false;
};

} // namespace korrin
