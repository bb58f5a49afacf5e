#include "editor/MusicWindow.h"

#include "common/BackgroundTask.h"
#include "common/EditorSettings.h"
#include "common/FileTypes1.h"
#include "common/Module1.h"
#include "common/PictureCanvas.h"
#include "common/Pictures.h"
#include "editor/BevelButton.h"
#include "editor/ComputerKeyboardPiano.h"
#include "editor/EditorFiles.h"
#include "editor/EditorModel.h"
#include "editor/FieldHistory.h"
#include "editor/InstrumentList.h"
#include "editor/MelodyExport.h"
#include "editor/MidiFileDrop.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"
#include "editor/MusicStringReading.h"
#include "editor/MusicWindowLayout.h"
#include "editor/NoteAudition.h"
#include "editor/PianoKeyboard.h"
#include "editor/PianoRollWindow.h"
#include "editor/PlaybackFollower.h"
#include "editor/ShapeWidget.h"
#include "editor/UpDownArrows.h"
#include "editor/Utf8Positions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

namespace korrin {
namespace {

QPointer<MusicWindow> gInstance;

constexpr int kDesignInstrument = 2;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The byte offset of character position `position` in the UTF-8 form of `text`.
std::size_t ByteOffsetOf(const QString& text, int position) {
    return static_cast<std::size_t>(QStringView(text).left(position).toUtf8().size());
}

} // namespace

MusicWindow* MusicWindow::Instance(NoteOutput* output) {
    if (gInstance.isNull()) {
        gInstance = new MusicWindow(output);
        gInstance->setAttribute(Qt::WA_DeleteOnClose);
    }
    return gInstance.data();
}

MusicWindow* MusicWindow::Existing() {
    return gInstance.data();
}

std::function<QString(QWidget*, const QString&, std::int32_t)>& MusicWindow::ImportRunner() {
    static std::function<QString(QWidget*, const QString&, std::int32_t)> runner;
    return runner;
}

QString MusicWindow::DefaultMusicString() {
    return QStringLiteral("8O4F#G4A8GF#4E8F#E4D2E") + gEOM + QStringLiteral("1,") + gEOM +
           QStringLiteral("8O4ABO5C#C#O4BO5C#DDC#DEC#DO4BO5EE") + gEOM + QStringLiteral("1,") +
           gEOM + QStringLiteral("4O4D8O3GABO4C4DO3GG O4E8CDEF#4GO3GG") + gEOM;
}

MusicWindow::MusicWindow(NoteOutput* output, QWidget* parent)
    : QMainWindow(parent), kestoNotePlayer(output), content_(new PictureCanvas(this)) {
    setWindowTitle(tr("Musicコマンドエディタ"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    content_->setObjectName(QStringLiteral("MusicWindowContent"));
    content_->setFixedSize(kContentWidth, kContentHeight);
    content_->setFillColor(QColor(101, 102, 102));
    setCentralWidget(content_);
    // Not resizable: the window always wraps the fixed content (and the menu bar, if any).
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The follower shows the sounding entry's text, so the parser keeps where each came from.
    kestoNotePlayer.setKeepSources(true);
    CreateControls();
    follower_ = std::make_unique<PlaybackFollower>(kestoNotePlayer, *EditField2, *KeyCan);
    parse_ = std::make_unique<MusicStringParse>(*EditField2);
    parse_->onParsed = [this](std::shared_ptr<ParsedMusicString> parsed) {
        ParseDelivered(parsed);
    };
    CreateReadingDisplay();
    spareMaker_ = std::make_unique<BackgroundTask>();
    ConnectHandlers();
    OpenControls();
    CreatePlaybackKeys();
    CreateAuditionKeys();
    ConnectComputerKeys();
    new MidiFileDrop(
        this, [this](const QString& file) { ImportFile(file); },
        [this](const QString& file) { TakeFile(file); });
    Event_Open();
    history_ = std::make_unique<FieldHistory>(*EditField2, *TempoSD, *ListBox1);
    files_ = std::make_unique<EditorFiles>(*this);
}

MusicWindow::~MusicWindow() {
    StopAndWaitForPlayback();
    // Before the parse and the field it follows.
    delete pianoRoll_;
}

QWidget* MusicWindow::content() const {
    return content_;
}

// The status line of the diagnostics, last of the controls, and the parse's look in the field.
void MusicWindow::CreateReadingDisplay() {
    ReadingST = MusicWindowLayout::Table().Place(new QLabel(content_), QStringLiteral("ReadingST"));
    reading_ = std::make_unique<MusicStringReading>(*EditField2, *ReadingST);
    parse_->onParsed =
        [this, delivered = std::move(parse_->onParsed)](std::shared_ptr<ParsedMusicString> parsed) {
            reading_->Show(*parsed, parse_->generation());
            delivered(std::move(parsed));
        };
}

// Controls in the design's creation order; each takes its place, face, caption and design name
// from the window's layout, so handlers and tests find it by name.
void MusicWindow::CreateControls() {
    const ControlTable& layout = MusicWindowLayout::Table();
    content_->setBackdrop(Pictures::KeyboardBackC2());
    const MusicWindowLayout::Shape band = MusicWindowLayout::Band();
    Rectangle2 = layout.Place(new ShapeWidget(ShapeWidget::Kind::Rectangle, band.fill, band.border,
                                              band.borderWidth, content_),
                              QStringLiteral("Rectangle2"));
    kestoNotePlayer.SetInstrument(kDesignInstrument);
    CreateTopControls();
    CreateKeyboardControls();
    CreateNoteButtons();
    CreateTempoControls();
    Canvas1 = layout.Place(new PictureCanvas(content_), QStringLiteral("Canvas1"));
    Canvas1->setBackdrop(Pictures::KeyboadSide());
    Canvas2 = layout.Place(new PictureCanvas(content_), QStringLiteral("Canvas2"));
    Canvas2->setBackdrop(Pictures::KeyboadSide());
    CreateComputerKeyControls();
}

void MusicWindow::CreateTopControls() {
    const ControlTable& layout = MusicWindowLayout::Table();
    StaticText1 = layout.Place(new QLabel(content_), QStringLiteral("StaticText1"));
    NoteSpeed = layout.Place(new QLineEdit(content_), QStringLiteral("NoteSpeed"));
    PushButton1 = layout.Place(new QPushButton(content_), QStringLiteral("PushButton1"));
    StaticText2 = layout.Place(new QLabel(content_), QStringLiteral("StaticText2"));
    EditField2 = layout.Place(new MusicStringField(content_), QStringLiteral("EditField2"));
    ListBox1 = layout.Place(new InstrumentList(content_), QStringLiteral("ListBox1"));
    StaticText4 = layout.Place(new QLabel(content_), QStringLiteral("StaticText4"));
}

void MusicWindow::CreateKeyboardControls() {
    const ControlTable& layout = MusicWindowLayout::Table();
    KeyCan = layout.Place(new PianoKeyboard(content_), QStringLiteral("KeyCan"));
    KeyCan->setPicture(Pictures::PianoKeyPic());
    StaticText3 = layout.Place(new QLabel(content_), QStringLiteral("StaticText3"));
    const MusicWindowLayout::Shape marker = MusicWindowLayout::KeyMarker();
    Oval1 = layout.Place(new ShapeWidget(ShapeWidget::Kind::Oval, marker.fill, marker.border,
                                         marker.borderWidth, content_),
                         QStringLiteral("Oval1"));
}

void MusicWindow::AddLenBB(int index) {
    LenBB[static_cast<std::size_t>(index)] = MusicWindowLayout::Table().Place(
        new BevelButton(index, QString(), content_), QStringLiteral("LenBB_%1").arg(index));
}

void MusicWindow::CreateNoteButtons() {
    const ControlTable& layout = MusicWindowLayout::Table();
    for (int i = 0; i < static_cast<int>(OctBB.size()); ++i) {
        OctBB[static_cast<std::size_t>(i)] = layout.Place(new BevelButton(i, QString(), content_),
                                                          QStringLiteral("OctBB_%1").arg(i));
    }
    for (int i = 1; i <= 9; ++i) {
        AddLenBB(i);
    }
    AddLenBB(0);
    Separator1 = layout.Place(new QFrame(content_), QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::VLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    StaticText5 = layout.Place(new QLabel(content_), QStringLiteral("StaticText5"));
    StaticText6 = layout.Place(new QLabel(content_), QStringLiteral("StaticText6"));
    AddLenBB(10);
    CheckBox1 = layout.Place(new QCheckBox(content_), QStringLiteral("CheckBox1"));
    ApplyPB = layout.Place(new QPushButton(content_), QStringLiteral("ApplyPB"));
}

void MusicWindow::CreateTempoControls() {
    const ControlTable& layout = MusicWindowLayout::Table();
    TempoSD = layout.Place(new QSlider(Qt::Horizontal, content_), QStringLiteral("TempoSD"));
    TempoSD->setRange(TempoControls::kMin, TempoControls::kMax);
    TempoSD->setValue(100);
    TempoSD->setSingleStep(1);
    TempoSD->setPageStep(20);
    TempoSD->setTracking(true);
    StaticText7 = layout.Place(new QLabel(content_), QStringLiteral("StaticText7"));
    UpDownArrows1 = layout.Place(new UpDownArrows(content_), QStringLiteral("UpDownArrows1"));
    TempoEF = layout.Place(new QLineEdit(content_), QStringLiteral("TempoEF"));
    AddLenBB(11);
    BpmST = layout.Place(new QLabel(content_), QStringLiteral("BpmST"));
    SMFPB = layout.Place(new QPushButton(content_), QStringLiteral("SMFPB"));
    NoteLenPM = layout.Place(new QComboBox(content_), QStringLiteral("NoteLenPM"));
}

void MusicWindow::ConnectHandlers() {
    EditField2->onMouseDown = [this](QMouseEvent& event) { return EditField2_MouseDown(event); };
    for (BevelButton* button : OctBB) {
        connect(button, &BevelButton::Action, this, &MusicWindow::OctBB_Action);
    }
    for (BevelButton* button : LenBB) {
        connect(button, &BevelButton::Action, this, &MusicWindow::LenBB_Action);
    }
    connect(KeyCan, &PianoKeyboard::Opened, this, &MusicWindow::KeyCan_Open);
    connect(KeyCan, &PianoKeyboard::WhatsNote, this, &MusicWindow::KeyCan_WhatsNote);
    connect(TempoSD, &QSlider::valueChanged, this, &MusicWindow::TempoSD_ValueChanged);
    connect(UpDownArrows1, &UpDownArrows::Up, this, &MusicWindow::UpDownArrows1_Up);
    connect(UpDownArrows1, &UpDownArrows::Down, this, &MusicWindow::UpDownArrows1_Down);
    // textChanged, not textEdited: a text set by code must run the handler just like typing.
    connect(TempoEF, &QLineEdit::textChanged, this, &MusicWindow::TempoEF_TextChange);
    connect(NoteSpeed, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.tempo().SpeedTextChanged(text.toStdString()); });
    connect(PushButton1, &QPushButton::clicked, this, &MusicWindow::PushButton1_Action);
    connect(PushButton1, &QPushButton::clicked, this, &MusicWindow::ReturnFocusToField);
    connect(ListBox1, &QListWidget::itemClicked, this, &MusicWindow::ReturnFocusToField);
    connect(CheckBox1, &QCheckBox::clicked, this, &MusicWindow::ReturnFocusToField);
    connect(ListBox1, &InstrumentList::InstrumentChanged, this,
            &MusicWindow::ListBox1_InstrumentChanged);
    connect(ApplyPB, &QPushButton::clicked, this, &MusicWindow::ApplyPB_Action);
    connect(SMFPB, &QPushButton::clicked, this, &MusicWindow::SMFPB_Action);
    ConnectPlayback();
}

// The controls' own opening, in creation order, once every control exists.
void MusicWindow::OpenControls() {
    ListBox1->Open();
    KeyCan->Open();
    StaticText3_Open();
    TempoEF_Open();
    NoteLenPM_Open();
    connect(NoteLenPM, &QComboBox::currentIndexChanged, this, &MusicWindow::NoteLenPM_Change);
}

void MusicWindow::Event_Open() {
    EditField2->setMusicString(DefaultMusicString());
    ListBox1->setCurrentRow(0);
}

void MusicWindow::closeEvent(QCloseEvent* event) {
    if (!files_->MayDiscardChanges()) {
        event->ignore();
        return;
    }
    files_->Closed();
    Event_Close();
    QMainWindow::closeEvent(event);
}

void MusicWindow::Event_Close() {
    // A parse still being made for Play must not start a playback in a closed window.
    CancelPendingPlay();
    if (kestoNotePlayer.isPlaying()) {
        kestoNotePlayer.Stop();
    }
}

// ---- Note entry (the octave and length buttons, the field's contextual menu)

bool MusicWindow::EditField2_MouseDown(QMouseEvent& event) {
    if (event.button() == Qt::RightButton) {
        // The menu bar the application gives the window, found by name like any control.
        QMenu* edit = menuWidget() != nullptr
                          ? menuWidget()->findChild<QMenu*>(QStringLiteral("EditMenu"))
                          : nullptr;
        if (edit != nullptr) {
            edit->popup(event.globalPosition().toPoint());
        }
    }
    return false;
}

void MusicWindow::InsertAtCaret(const std::string& text) {
    EditField2->finishSetting();
    EditField2->insertAt(EditField2->caretOffset(), FromUtf8(text));
}

void MusicWindow::OctBB_Action(int index) {
    InsertAtCaret(NoteText::OctaveButton(index));
}

void MusicWindow::LenBB_Action(int index) {
    InsertAtCaret(NoteText::LengthButton(index));
}

// ---- Piano keyboard

void MusicWindow::KeyCan_Open() {
    KeyCan->target = &kestoNotePlayer;
}

void MusicWindow::StaticText3_Open() {
    StaticText3->clear();
}

void MusicWindow::KeyCan_WhatsNote(int note, double heldMs) {
    EditField2->finishSetting();
    const QString text = EditField2->toPlainText();
    const int caret = EditField2->caretOffset();
    const std::string bytes = text.toStdString();
    const std::size_t caretByte = ByteOffsetOf(text, caret);
    const EditorModel::KeyRelease release =
        EditorModel::KeyReleased(bytes, caretByte, note, heldMs, CheckBox1->isChecked());
    StaticText3->setText(FromUtf8(release.label));
    if (release.insertion) {
        const std::size_t offset = release.insertion->offset;
        const auto moved = FromUtf8(std::string_view(bytes).substr(caretByte, offset - caretByte));
        EditField2->insertAt(caret + static_cast<int>(moved.size()),
                             FromUtf8(release.insertion->text));
    }
}

// ---- Tempo controls. The slider is the one source of truth; the loops between slider and
// field end because the slider stays silent when set to the value it has, and the field is
// rewritten only when it shows something else.

void MusicWindow::TempoSD_ValueChanged() {
    TempoControls& tempo = model_.tempo();
    tempo.SliderMoved(TempoSD->value());
    NoteSpeed->setText(FromUtf8(tempo.speedText()));
    const QString field = FromUtf8(tempo.fieldText());
    if (TempoEF->text() != field) {
        TempoEF->setText(field);
    }
    BpmST->setText(tr("(BPM=%1)").arg(tempo.bpm()));
    BpmST_ShowHeardRate();
}

// The label keeps the curve's BPM; what a listener counts is the quarter-note rate, which
// differs (144 against 160 at TEMPO 130), so the label tells it on hover.
void MusicWindow::BpmST_ShowHeardRate() {
    BpmST->setToolTip(tr("♩ = %1 (4分音符/分)").arg(model_.tempo().quarterNotesPerMinute()));
}

void MusicWindow::UpDownArrows1_Up() {
    if (const std::optional<int> value = model_.tempo().Up()) {
        TempoSD->setValue(*value);
    }
}

void MusicWindow::UpDownArrows1_Down() {
    if (const std::optional<int> value = model_.tempo().Down()) {
        TempoSD->setValue(*value);
    }
}

void MusicWindow::TempoEF_Open() {
    TempoEF_TextChange();
}

void MusicWindow::TempoEF_TextChange() {
    TempoSD->setValue(model_.tempo().FieldChanged(TempoEF->text().toStdString()));
}

void MusicWindow::NoteLenPM_Open() {
    NoteLenPM->addItem(tr("8 = 8分音符（デフォルト）"));
    NoteLenPM->addItem(tr("8 = 16分音符"));
    NoteLenPM->addItem(tr("8 = 32分音符"));
    model_.NoteLenChosen(0);
    NoteLenPM->setCurrentIndex(0);
}

void MusicWindow::NoteLenPM_Change() {
    model_.NoteLenChosen(NoteLenPM->currentIndex());
}

// ---- Play and instrument

void MusicWindow::PushButton1_Action() {
    if (IsIdle()) {
        StartPlayback(false, false);
        return;
    }
    // A stopped playback raises no DonePlaying, so the caption is set here.
    PushButton1->setText(tr("再生"));
    CancelPendingPlay();
    kestoNotePlayer.Stop();
    follower_->Stop();
}

void MusicWindow::PlayFromCaret(bool loop) {
    if (IsIdle()) {
        StartPlayback(true, loop);
    } else {
        PushButton1_Action();
    }
}

// Playing, or waiting for the parse or the copy a Play needs.
bool MusicWindow::IsIdle() const {
    return !kestoNotePlayer.isPlaying() && !pendingPlay_;
}

// Plays the text as it is at the press. Its parse is taken from the one kept in step with the
// field, or made here for a short text; a long text without one waits for the worker's, with
// the button already showing Stop, so a second press cancels the wait.
void MusicWindow::StartPlayback(bool fromCaret, bool loop) {
    files_->Played();
    // A long imported text still going in plays whole.
    EditField2->finishSetting();
    const MusicStringField::Cursor cursor = EditField2->textCursor();
    PlayRequest request;
    request.generation = parse_->generation();
    request.fromCaret = fromCaret;
    request.loop = loop;
    request.selection = cursor.hasSelection();
    request.begin = request.selection ? cursor.selectionStart() : cursor.position;
    request.end = cursor.selectionEnd();
    PushButton1->setText(tr("停止"));
    if (playerGeneration_ != request.generation) {
        std::shared_ptr<ParsedMusicString> parsed = parse_->TakeCurrent();
        if (!parsed) {
            parsed = parse_->ParseHereIfShort();
        }
        if (!parsed) {
            pendingPlay_ = request;
            // Edits made while waiting must not replace the parse of the text pressed on.
            parse_->setFollowEdits(false);
            parse_->Request();
            return;
        }
        TakeParse(*parsed);
    }
    if (!PlayNow(request)) {
        pendingPlay_ = request;
    }
}

void MusicWindow::ParseDelivered(const std::shared_ptr<ParsedMusicString>& parsed) {
    if (!pendingPlay_ || parsed->generation != pendingPlay_->generation ||
        playerGeneration_ == parsed->generation) {
        return;
    }
    TakeParse(*parsed);
    const PlayRequest request = *pendingPlay_;
    if (PlayNow(request)) {
        CancelPendingPlay();
    }
}

void MusicWindow::CancelPendingPlay() {
    if (pendingPlay_) {
        pendingPlay_.reset();
        parse_->setFollowEdits(true);
    }
}

void MusicWindow::TakeParse(ParsedMusicString& parsed) {
    kestoNotePlayer.TakeEntriesFrom(*parsed.box);
    playerGeneration_ = parsed.generation;
    playerPositions_ = parsed.positions;
    playerNotes_ = parsed.whole;
    spareNotes_ = std::make_shared<NoteArrays>(std::move(parsed.notes));
    spareMaker_->Cancel();
}

// Copying millions of entries into fresh memory takes the GUI thread a tenth of a second, so
// every whole playback plays a copy made beforehand on a worker, and starts the next one.
void MusicWindow::MakeSpareNotes() {
    spareMaker_->Run([generation = playerGeneration_, whole = playerNotes_, this] {
        auto copy = std::make_shared<NoteArrays>(*whole);
        return std::function<void()>([this, generation, copy] {
            if (generation != playerGeneration_) {
                return;
            }
            spareNotes_ = copy;
            if (pendingPlay_ && pendingPlay_->generation == playerGeneration_ &&
                PlayNow(*pendingPlay_)) {
                CancelPendingPlay();
            }
        });
    });
}

// Plays what `request` asks of the box, which holds the parse of its text. False: the copy for
// a whole playback is still being made.
bool MusicWindow::PlayNow(const PlayRequest& request) {
    kestoNotePlayer.SetSpeed(model_.tempo().PlaybackSpeed());
    if (request.fromCaret) {
        const Utf8Positions& positions = *playerPositions_;
        const EditorModel::PlayRange range{true, request.selection,
                                           positions.ByteOffsetOf(request.begin),
                                           positions.ByteOffsetOf(request.end)};
        kestoNotePlayer.PlayEntries(EditorModel::EntriesToPlay(kestoNotePlayer, range),
                                    request.loop);
    } else {
        if (!spareNotes_) {
            if (spareMaker_->busy()) {
                return false;
            }
            MakeSpareNotes();
            return false;
        }
        kestoNotePlayer.PlayCopy(std::move(*spareNotes_),
                                 EditorModel::EntriesToPlay(kestoNotePlayer, {}), false);
        spareNotes_.reset();
        MakeSpareNotes();
    }
    // Edited while the parse was made: the ranges no longer fit the text, only keys follow.
    follower_->Start(request.generation == parse_->generation() ? playerPositions_ : nullptr);
    return true;
}

// Window-wide keys, so they work whichever control has the focus; the text field does not
// use F5 itself. Space stays the field's.
void MusicWindow::CreatePlaybackKeys() {
    const auto add = [this](QKeyCombination keys, const char* name, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setObjectName(QString::fromLatin1(name));
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeyCombination(Qt::Key_F5), "PlayKey", [this] { PushButton1_Action(); });
    add(QKeyCombination(Qt::SHIFT, Qt::Key_F5), "PlayFromCaretKey",
        [this] { PlayFromCaret(false); });
    add(QKeyCombination(Qt::CTRL, Qt::Key_F5), "LoopFromCaretKey", [this] { PlayFromCaret(true); });
}

void MusicWindow::FileExportMidi_Action() {
    EditField2->finishSetting();
    MelodyExport::ExportMidi(*this);
}

void MusicWindow::FileExportWav_Action() {
    EditField2->finishSetting();
    MelodyExport::ExportWav(*this, soundFontInUse_ ? soundFontInUse_() : std::string());
}

void MusicWindow::SetSoundFontInUse(std::function<std::string()> soundFont) {
    soundFontInUse_ = std::move(soundFont);
}

void MusicWindow::FileExportPianoRoll_Action() {
    PianoRoll().ExportPicture();
}

PianoRollWindow& MusicWindow::PianoRoll() {
    if (pianoRoll_ == nullptr) {
        pianoRoll_ = new PianoRollWindow(*this);
    }
    return *pianoRoll_;
}

void MusicWindow::ViewPianoRoll_Action() {
    PianoRoll().ShowRoll();
}

void MusicWindow::ConnectPlayback() {
    // Raised on the playback thread. The window is the context of the queued call, so a
    // notification still in the queue when the window goes away is dropped with it.
    kestoNotePlayer.setDonePlayingHandler([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A Play clicked before this arrived has started a new playback, or waits for
                // its parse; it is not done.
                if (!kestoNotePlayer.isPlaying() && !pendingPlay_) {
                    kestoNotePlayer_DonePlaying();
                }
            },
            Qt::QueuedConnection);
    });
}

void MusicWindow::StopAndWaitForPlayback() {
    CancelPendingPlay();
    // Stop returns only once the playback thread has ended, so nothing below outlives it.
    if (kestoNotePlayer.isPlaying()) {
        kestoNotePlayer.Stop();
    }
    follower_->Stop();
    kestoNotePlayer.setDonePlayingHandler(nullptr);
}

void MusicWindow::kestoNotePlayer_DonePlaying() {
    PushButton1->setText(tr("再生"));
    follower_->Stop();
}

void MusicWindow::ListBox1_InstrumentChanged(int instrument) {
    // 0 (a cleared selection) is out of range and leaves the instrument as it is.
    kestoNotePlayer.SetInstrument(instrument);
}

// ---- Apply and Import

void MusicWindow::ApplyPB_Action() {
    QWidget* codeWindow = gCodeWinRef.empty() ? nullptr : gCodeWinRef.front().data();
    if (codeWindow == nullptr) {
        return;
    }
    auto* dataField = codeWindow->findChild<QPlainTextEdit*>(QStringLiteral("DataEF"));
    if (dataField == nullptr) {
        return;
    }
    EditField2->finishSetting();
    const QString statement = FromUtf8(EditorModel::ApplyStatement(
        EditField2->toPlainText().toStdString(), TempoSD->value(), gEOM.toStdString()));
    QTextCursor cursor = dataField->textCursor();
    const int at = cursor.selectionStart();
    cursor.setPosition(at);
    cursor.insertText(statement);
    cursor.setPosition(at + static_cast<int>(statement.size()));
    dataField->setTextCursor(cursor);
}

void MusicWindow::SMFPB_Action() {
    static const FileTypes1 fileTypes;
    if (!files_->MayDiscardChanges()) {
        return;
    }
    EditorSettings settings;
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Standard MIDIファイルを開く"),
        settings.LastFolder(EditorSettings::Folder::Import), fileTypes.MidiOpenFilter());
    if (!file.isEmpty()) {
        settings.RememberFolderOf(EditorSettings::Folder::Import, file);
        RunImport(file);
    }
    ReturnFocusToField();
}

void MusicWindow::ImportFile(const QString& file) {
    if (files_->MayDiscardChanges()) {
        RunImport(file);
    }
}

void MusicWindow::RunImport(const QString& file) {
    auto& runner = ImportRunner();
    if (runner) {
        TakeImportResult(runner(this, file, model_.noteLen()));
    }
    ReturnFocusToField();
}

void MusicWindow::ImportFileFromArguments(const QStringList& arguments) {
    if (arguments.size() >= 2 && QFileInfo(arguments.at(1)).isFile()) {
        TakeFile(arguments.at(1));
    }
}

void MusicWindow::TakeFile(const QString& file) {
    if (FileTypes1::IsMidiFile(file)) {
        ImportFile(file);
    } else {
        files_->OpenAsking(file);
    }
}

void MusicWindow::TakeImportResult(const QString& result) {
    const std::string bytes = result.toStdString();
    const std::optional<EditorModel::ImportTakeOver> takeOver =
        EditorModel::TakeImportResult(bytes);
    if (!takeOver) {
        return;
    }
    // The field fills itself from the result text: the music can be megabytes long.
    const qsizetype tail = FromUtf8(std::string_view(bytes).substr(takeOver->musicBytes)).size();
    history_->BeginImport();
    EditField2->setMusicString(result, result.size() - tail);
    TempoSD->setValue(takeOver->tempo);
    if (takeOver->instrumentRow) {
        ListBox1->setCurrentRow(*takeOver->instrumentRow);
    }
    history_->EndImport();
}

// ---- The computer's keyboard as piano, and stepping through the notes

void MusicWindow::CreateComputerKeyControls() {
    const ControlTable& layout = MusicWindowLayout::Table();
    KeysCB = layout.Place(new QCheckBox(content_), QStringLiteral("KeysCB"));
    KeysOctaveST = layout.Place(new QLabel(content_), QStringLiteral("KeysOctaveST"));
}

void MusicWindow::ConnectComputerKeys() {
    computerKeys_ = new ComputerKeyboardPiano(this);
    EditField2->installEventFilter(computerKeys_);
    // What a key plays is what the drawn key of that note plays and writes.
    connect(computerKeys_, &ComputerKeyboardPiano::NotePressed, this, [this](int note) {
        audition_->End();
        kestoNotePlayer.PlayNote(note, PianoKeyboard::kVelocity);
        // Its key lights as a clicked one does, unless a playback lights the keys.
        if (IsIdle()) {
            KeyCan->setPlaybackNote(note);
        }
    });
    connect(computerKeys_, &ComputerKeyboardPiano::NoteReleased, this,
            [this](int note, double heldMs) {
                kestoNotePlayer.PlayNote(note, 0);
                DarkenComputerKey();
                KeyCan_WhatsNote(note, heldMs);
            });
    connect(computerKeys_, &ComputerKeyboardPiano::NoteCut, this, [this](int note) {
        kestoNotePlayer.PlayNote(note, 0);
        DarkenComputerKey();
    });
    connect(computerKeys_, &ComputerKeyboardPiano::OctaveChanged, this,
            &MusicWindow::ShowKeysOctave);
    connect(KeysCB, &QCheckBox::toggled, this, &MusicWindow::KeysCB_Toggled);
    connect(KeysCB, &QCheckBox::clicked, this, &MusicWindow::ReturnFocusToField);
    audition_ = std::make_unique<NoteAudition>(kestoNotePlayer, *KeyCan);
    ShowKeysOctave();
}

void MusicWindow::DarkenComputerKey() {
    if (IsIdle()) {
        KeyCan->setPlaybackNote(-1);
    }
}

void MusicWindow::KeysCB_Toggled(bool on) {
    computerKeys_->setOn(on);
    ShowKeysOctave();
}

void MusicWindow::ShowKeysOctave() {
    KeysOctaveST->setText(tr("PCキー: O%1").arg(computerKeys_->octave()));
    KeysOctaveST->setVisible(computerKeys_->isOn());
}

void MusicWindow::ReturnFocusToField() {
    EditField2->setFocus(Qt::OtherFocusReason);
}

void MusicWindow::CreateAuditionKeys() {
    for (const auto& [key, forward] : {std::pair{Qt::Key_Right, true}, {Qt::Key_Left, false}}) {
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ALT, key)), this);
        shortcut->setObjectName(forward ? QStringLiteral("NextNoteKey")
                                        : QStringLiteral("PreviousNoteKey"));
        connect(shortcut, &QShortcut::activated, this,
                [this, isForward = forward] { StepToNote(isForward); });
    }
}

// Has the box hold the parse of the text as it is now, unless a playback has it.
bool MusicWindow::HoldCurrentParse() {
    if (playerGeneration_ == parse_->generation()) {
        return true;
    }
    if (!IsIdle()) {
        return false;
    }
    std::shared_ptr<ParsedMusicString> parsed = parse_->TakeCurrent();
    if (!parsed) {
        parsed = parse_->ParseHereIfShort();
    }
    if (!parsed) {
        // A long text is parsed on the worker; the next step finds it ready.
        parse_->Request();
        return false;
    }
    TakeParse(*parsed);
    return true;
}

void MusicWindow::StepToNote(bool forward) {
    EditField2->finishSetting();
    if (!HoldCurrentParse()) {
        return;
    }
    const std::size_t caret = playerPositions_->ByteOffsetOf(EditField2->caretOffset());
    const std::optional<std::size_t> entry =
        EditorModel::NoteBeside(kestoNotePlayer, caret, forward);
    if (!entry) {
        return;
    }
    EditField2->setCaretOffset(
        playerPositions_->CharacterAt(kestoNotePlayer.SourceRangeOf(*entry).begin));
    if (IsIdle()) {
        // As long as the note plays at the speed in the speed field, up to the audition's cap.
        const float speed = model_.tempo().PlaybackSpeed();
        const double ms = kestoNotePlayer.Duration()[*entry] / (speed > 0.0f ? speed : 1.0f);
        audition_->Sound(kestoNotePlayer.Pitch()[*entry],
                         static_cast<int>(std::min(ms, double{NoteAudition::kLongestMs})));
    }
}

} // namespace korrin
