/*
 * Moves melodies between the editor window and files and keeps the title, the recent files and the
 * recovery copy in step. New, Open, OpenRecent and OpenAsking first pass MayDiscardChanges; then
 * SetMelody fills the window and Opened records which file it belongs to. Saving takes a Snapshot
 * of the window, writes it, marks the document saved and goes through Opened as well. The state
 * shared by these paths is file_, restored_ and openedAsText_, and StateChanged must follow a
 * change to the first two for the title to be right.
 */
#include "editor/EditorFiles.h"

#include "common/EditorSettings.h"
#include "common/FileTypes1.h"
#include "common/MessageBoxes.h"
#include "editor/FieldHistory.h"
#include "editor/InstrumentList.h"
#include "editor/MelodyFileMessages.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "io/AtomicFile.h"
#include "io/MelodyFile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSlider>

namespace korrin {
namespace {

std::filesystem::path PathOf(const QString& file) {
    // The name is passed on in the encoding Qt itself uses for file names, so both sides mean the
    // same file.
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString OpenTitle() {
    return QCoreApplication::translate("EditorFiles", "開く");
}

QString SaveTitle() {
    return QCoreApplication::translate("EditorFiles", "保存");
}

} // namespace

EditorFiles::PathChooser& EditorFiles::Chooser() {
    // The chooser is handed out by reference so that it can be replaced; Open and SaveAs both ask
    // through it instead of calling FileDialog directly.
    static PathChooser chooser = &EditorFiles::FileDialog;
    return chooser;
}

QString EditorFiles::FileDialog(QWidget* parent, Dialog dialog, const QString& proposed) {
    const bool open = dialog == Dialog::Open;
    if (open) {
        return QFileDialog::getOpenFileName(
            parent, tr("開く"), proposed,
            FileTypes1::MelodyOpenFilters().join(QStringLiteral(";;")));
    }
    QFileDialog chooser(parent, tr("名前を付けて保存"));
    chooser.setObjectName(QStringLiteral("MelodySaveDialog"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setNameFilters(FileTypes1::MelodySaveFilters());
    // Added before the dialog checks for an existing file, so its question covers the name
    // that is really written.
    chooser.setDefaultSuffix(QStringLiteral("kmus"));
    // The proposal may be a folder, a full file name or empty; an empty one leaves the dialog's
    // own starting folder.
    const QFileInfo info(proposed);
    if (info.isDir()) {
        chooser.setDirectory(proposed);
    } else if (!proposed.isEmpty()) {
        chooser.setDirectory(info.absolutePath());
        chooser.selectFile(info.fileName());
    }
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        // An empty name means that nothing was chosen, and the callers stop there.
        return {};
    }
    return chooser.selectedFiles().constFirst();
}

EditorFiles::EditorFiles(MusicWindow& window)
    : QObject(&window), window_(window),
      recovery_(new RecoveryCopy(
          window, [this] { return modified(); }, [this] { return Snapshot(); })) {
    recovery_->setParent(this);
    connect(&window_.History(), &FieldHistory::Changed, this, &EditorFiles::StateChanged);
    connect(window_.TempoSD, &QSlider::valueChanged, this, &EditorFiles::StateChanged);
    connect(window_.ListBox1, &QListWidget::currentRowChanged, this, &EditorFiles::StateChanged);
    // Sets the title at once, before any of the signals above has fired.
    StateChanged();
}

EditorFiles::~EditorFiles() = default;

bool EditorFiles::modified() const {
    // A restored melody counts as modified even if the document itself reports no change, because
    // it has not been saved to its file since. The flag holds until Opened is called with false.
    return restored_ || window_.History().document().modified();
}

QString EditorFiles::Title() const {
    QString title = tr("Musicコマンドエディタ");
    if (!file_.isEmpty()) {
        title += QStringLiteral(" - ") + QFileInfo(file_).fileName();
    }
    if (modified()) {
        title += QStringLiteral(" *");
    }
    return title;
}

void EditorFiles::StateChanged() {
    window_.setWindowTitle(Title());
    recovery_->Changed();
}

// The model's copy of the text: the widget's own plain text turns no-break spaces into blanks.
std::string EditorFiles::MelodyText() const {
    const std::u16string& text = window_.History().document().text();
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

RecoveryCopy::Snapshot EditorFiles::Snapshot() const {
    // Rows count from 0 and instruments from 1, so row 0 is saved as instrument 1 and SetMelody
    // subtracts the 1 again. Row -1 means no selection and leaves the instrument unset.
    const int row = window_.ListBox1->currentRow();
    return {Melody{MelodyText(), window_.TempoSD->value(),
                   row >= 0 ? std::optional<int>(row + 1) : std::nullopt},
            file_};
}

void EditorFiles::Tell(const QString& title, const QString& text) {
    MessageBoxes::Current().Warn(&window_, title, text);
}

void EditorFiles::SetMelody(const QString& text, std::optional<int> tempo,
                            std::optional<int> instrument) {
    window_.EditField2->setMusicString(text);
    // An unset tempo or instrument leaves the control where it stands, so a melody without them
    // keeps the previous settings.
    if (tempo) {
        window_.TempoSD->setValue(*tempo);
    }
    if (instrument) {
        window_.ListBox1->setCurrentRow(*instrument - 1);
    }
    // Comes after the text is in place, so the history starts over from the new melody.
    window_.History().Reset();
}

void EditorFiles::Opened(const QString& file, bool restored) {
    file_ = file;
    restored_ = restored;
    // Cleared for every caller; Load and SaveTo set their own value after this call, and setting
    // it before would lose it.
    openedAsText_ = false;
    // A restored melody keeps its recovery copy, since no save has replaced it yet.
    if (!restored) {
        recovery_->Remove();
    }
    StateChanged();
}

bool EditorFiles::MayDiscardChanges() {
    if (!modified()) {
        return true;
    }
    const QString name = file_.isEmpty() ? tr("名称未設定") : QFileInfo(file_).fileName();
    const int answer = MessageBoxes::Current().Ask(
        &window_, tr("Musicコマンドエディタ"), MelodyFileMessages::SaveQuestion(name),
        {tr("保存"), tr("保存しない"), tr("キャンセル")});
    // The cases are the positions of the captions above. Escape chooses the last button, 2, and so
    // cancels like the button itself.
    switch (answer) {
    case 0:
        // A cancelled save dialog or a failed write returns false, which stops the caller before
        // the unsaved melody is replaced.
        return Save();
    case 1:
        return true;
    default:
        return false;
    }
}

void EditorFiles::New() {
    if (!MayDiscardChanges()) {
        return;
    }
    SetMelody(QString(), MelodyFile::kDefaultTempo, MelodyFile::kDefaultInstrument);
    Opened(QString(), false);
}

void EditorFiles::Open() {
    if (!MayDiscardChanges()) {
        return;
    }
    EditorSettings settings;
    const QString file =
        Chooser()(&window_, Dialog::Open, settings.LastFolder(EditorSettings::Folder::Open));
    if (file.isEmpty()) {
        return;
    }
    // Remembered before loading, so the next dialog starts in this folder even if the file cannot
    // be read.
    settings.RememberFolderOf(EditorSettings::Folder::Open, file);
    Load(file);
}

void EditorFiles::OpenRecent(const QString& file) {
    // Checked before MayDiscardChanges, so the user is not asked about saving for a file that
    // cannot be opened anyway. The entry also leaves the recent files.
    if (!QFileInfo(file).isFile()) {
        EditorSettings().RemoveRecentFile(file);
        Tell(OpenTitle(), MelodyFileMessages::NotFound(file));
        return;
    }
    OpenAsking(file);
}

void EditorFiles::OpenAsking(const QString& file) {
    if (MayDiscardChanges()) {
        Load(file);
    }
}

bool EditorFiles::Load(const QString& file) {
    const QFileInfo info(file);
    // A FIFO or a device exists but is neither file nor folder, and reading one could wait
    // forever. Missing names and folders go on to Read.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        Tell(OpenTitle(), MelodyFileMessages::NotARegularFile(file));
        return false;
    }
    const std::filesystem::path path = PathOf(file);
    MelodyFile::Contents contents;
    try {
        // Reading comes before any change to the window, so after a FileReadError the current
        // melody, its file name and its history are still there.
        contents = MelodyFile::Read(path);
    } catch (const FileReadError& error) {
        Tell(OpenTitle(), MelodyFileMessages::ReadFailed(file, error));
        return false;
    }
    SetMelody(FromUtf8(contents.melody.music), contents.melody.tempo, contents.melody.instrument);
    Opened(file, false);
    // Has to follow Opened, which clears the flag. SavesAsText uses it later to keep a plain text
    // file plain.
    openedAsText_ = !contents.isMelodyFile;
    EditorSettings().AddRecentFile(file);
    QStringList notes = MelodyFileMessages::HeaderWarnings(file, path.string(), contents.warnings);
    // Doubtful bytes and header warnings do not stop the load: the melody is already in the
    // window, and all notes are shown together in one box.
    if (contents.invalidUtf8Bytes > 0) {
        notes << MelodyFileMessages::InvalidUtf8(file, contents.invalidUtf8Bytes,
                                                 contents.firstInvalidUtf8Offset);
    }
    if (!notes.isEmpty()) {
        Tell(OpenTitle(), notes.join(QStringLiteral("\n\n")));
    }
    return true;
}

bool EditorFiles::Save() {
    return file_.isEmpty() ? SaveAs() : SaveTo(file_);
}

bool EditorFiles::SaveAs() {
    EditorSettings settings;
    QString proposed = settings.LastFolder(EditorSettings::Folder::Save);
    if (!file_.isEmpty()) {
        const QFileInfo info(file_);
        // Only the last suffix is replaced: "a.b.txt" proposes "a.b.kmus" in the same folder. The
        // remembered folder is proposed only while the melody has no file.
        proposed = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".kmus"));
    }
    const QString file = Chooser()(&window_, Dialog::SaveAs, proposed);
    if (file.isEmpty()) {
        return false;
    }
    settings.RememberFolderOf(EditorSettings::Folder::Save, file);
    return SaveTo(file);
}

// A plain text file the melody came from stays plain text, so other tools can still read it;
// so does one saved under a text file's name. Everything else is saved as a melody file.
bool EditorFiles::SavesAsText(const QString& file) const {
    const QString suffix = QFileInfo(file).suffix().toLower();
    // The names are compared as text, so another spelling of the same path does not count as the
    // file that was opened.
    return suffix == QStringLiteral("txt") || suffix == QStringLiteral("mml") ||
           (openedAsText_ && file == file_);
}

bool EditorFiles::SaveTo(const QString& file) {
    // Must come before the snapshot, which is to hold the text as this call leaves it.
    window_.EditField2->finishSetting();
    const RecoveryCopy::Snapshot snapshot = Snapshot();
    // Decided before Opened runs, since that overwrites file_ and openedAsText_, on which the
    // answer depends.
    const bool asText = SavesAsText(file);
    try {
        if (asText) {
            // The text form holds the music string alone; the tempo and the instrument are not
            // written.
            AtomicFile::Write(PathOf(file), snapshot.melody.music);
        } else {
            MelodyFile::Write(PathOf(file), snapshot.melody);
        }
    } catch (const FileWriteError& error) {
        Tell(SaveTitle(), MelodyFileMessages::SaveFailed(file, error.what()));
        // The document is not marked saved and file_ keeps its old value, so the melody still
        // belongs to its former file.
        return false;
    }
    // Comes before Opened, which rebuilds the title from modified(); the other way round, the
    // title could keep its " *" after a save.
    window_.History().document().MarkSaved();
    Opened(file, false);
    openedAsText_ = asText;
    EditorSettings().AddRecentFile(file);
    return true;
}

void EditorFiles::Closed() {
    // Closing in the regular way leaves no recovery copy behind to be offered at a later start.
    recovery_->Remove();
    EditorSettings().SetWindowPosition(window_.pos());
}

void EditorFiles::Played() {
    recovery_->SaveIfModified();
}

void EditorFiles::OfferRecovery() {
    const std::optional<RecoveryStore::Recovered> recovered = recovery_->OfferOrphans();
    if (!recovered) {
        return;
    }
    const Melody& melody = recovered->contents.melody;
    SetMelody(FromUtf8(melody.music), melody.tempo, melody.instrument);
    // Passing true keeps the recovery copy and marks the title with " *". Save then writes to the
    // file the copy names, or asks for a name if it has none.
    Opened(FromUtf8(recovered->sourceFileName), true);
}

} // namespace korrin
