#include "editor/MusicWindow.h"

#include "common/BackgroundTask.h"
#include "common/EditorSettings.h"
#include "common/FileTypes1.h"
#include "common/Module1.h"
#include "common/PictureCanvas.h"
#include "common/Pictures.h"
#include "editor/BevelButton.h"
#include "editor/EditorFiles.h"
#include "editor/EditorModel.h"
#include "editor/FieldHistory.h"
#include "editor/InstrumentList.h"
#include "editor/MelodyExport.h"
#include "editor/MidiFileDrop.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"
#include "editor/PianoKeyboard.h"
#include "editor/PlaybackFollower.h"
#include "editor/ShapeWidget.h"
#include "editor/UpDownArrows.h"
#include "editor/Utf8Positions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

namespace korrin {
namespace {

QPointer<MusicWindow> gInstance;

const QColor kWhiteText(255, 255, 255);
const QColor kBlackText(0, 0, 0);
constexpr int kDesignInstrument = 2;

// The UI face: IPA P Gothic draws Japanese and Latin alike and is narrow enough for the
// design's label widths; the desktop's font stands in where it is missing.
QFont SystemFont(int pixels, bool bold = false, bool underline = false) {
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), font.family()});
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// A fixed-width face that has Japanese glyphs; the desktop's fixed font when it is missing.
QFont MusicStringFont() {
    QFont font(QStringLiteral("IPAGothic"));
    if (QFontInfo(font).family() != QStringLiteral("IPAGothic")) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(14);
    return font;
}

QFont ListFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Geneva"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("IPAPGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

void SetTextColor(QWidget* widget, const QColor& colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry, const QFont& font,
                  const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    SetTextColor(label, colour);
    return label;
}

QLineEdit* MakeLineEdit(QWidget* parent, const QString& text, QRect geometry) {
    auto* field = new QLineEdit(text, parent);
    field->setGeometry(geometry);
    field->setFont(SystemFont(12));
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    pal.setColor(QPalette::Text, kBlackText);
    field->setPalette(pal);
    field->setTextMargins(0, 0, 0, 0);
    return field;
}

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
    spareMaker_ = std::make_unique<BackgroundTask>();
    ConnectHandlers();
    OpenControls();
    CreatePlaybackKeys();
    new MidiFileDrop(
        this, [this](const QString& file) { ImportFile(file); },
        [this](const QString& file) { TakeFile(file); });
    Event_Open();
    history_ = std::make_unique<FieldHistory>(*EditField2, *TempoSD, *ListBox1);
    files_ = std::make_unique<EditorFiles>(*this);
}

MusicWindow::~MusicWindow() {
    StopAndWaitForPlayback();
}

QWidget* MusicWindow::content() const {
    return content_;
}

void MusicWindow::CreateControls() {
    content_->setBackdrop(Pictures::KeyboardBackC2());
    Rectangle2 = new ShapeWidget(ShapeWidget::Kind::Rectangle, QColor(224, 224, 224),
                                 QColor(224, 224, 224), 0, content_);
    Rectangle2->setGeometry(0, 211, 700, 12);
    kestoNotePlayer.SetInstrument(kDesignInstrument);
    CreateTopControls();
    CreateKeyboardControls();
    CreateNoteButtons();
    CreateTempoControls();
    Canvas1 = new PictureCanvas(content_);
    Canvas1->setGeometry(0, 0, 11, 335);
    Canvas1->setBackdrop(Pictures::KeyboadSide());
    Canvas2 = new PictureCanvas(content_);
    Canvas2->setGeometry(688, 0, 12, 335);
    Canvas2->setBackdrop(Pictures::KeyboadSide());
    NameControls();
}

// Every control carries its design name, so it can be found by name like the handlers do.
void MusicWindow::NameControls() {
    const std::pair<QWidget*, const char*> named[] = {{Rectangle2, "Rectangle2"},
                                                      {StaticText1, "StaticText1"},
                                                      {NoteSpeed, "NoteSpeed"},
                                                      {PushButton1, "PushButton1"},
                                                      {StaticText2, "StaticText2"},
                                                      {EditField2, "EditField2"},
                                                      {ListBox1, "ListBox1"},
                                                      {StaticText4, "StaticText4"},
                                                      {KeyCan, "KeyCan"},
                                                      {StaticText3, "StaticText3"},
                                                      {Oval1, "Oval1"},
                                                      {Separator1, "Separator1"},
                                                      {StaticText5, "StaticText5"},
                                                      {StaticText6, "StaticText6"},
                                                      {CheckBox1, "CheckBox1"},
                                                      {ApplyPB, "ApplyPB"},
                                                      {TempoSD, "TempoSD"},
                                                      {StaticText7, "StaticText7"},
                                                      {UpDownArrows1, "UpDownArrows1"},
                                                      {TempoEF, "TempoEF"},
                                                      {BpmST, "BpmST"},
                                                      {SMFPB, "SMFPB"},
                                                      {NoteLenPM, "NoteLenPM"},
                                                      {Canvas1, "Canvas1"},
                                                      {Canvas2, "Canvas2"}};
    for (const auto& [control, name] : named) {
        control->setObjectName(QString::fromLatin1(name));
    }
}

void MusicWindow::CreateTopControls() {
    StaticText1 = MakeLabel(content_, tr("速度:"), QRect(-7, -52, 51, 16), SystemFont(12),
                            kBlackText, Qt::AlignRight);
    NoteSpeed = MakeLineEdit(content_, QStringLiteral("1.0"), QRect(47, -57, 45, 22));
    PushButton1 = new QPushButton(tr("再生"), content_);
    PushButton1->setGeometry(613, 181, 70, 20);
    PushButton1->setToolTip(tr("再生"));
    PushButton1->setFont(SystemFont(12));
    StaticText2 = MakeLabel(content_, tr("Music文字列:"), QRect(18, 8, 89, 22),
                            SystemFont(14, true, true), kWhiteText);
    EditField2 = new MusicStringField(content_);
    EditField2->setGeometry(15, 35, 515, 92);
    EditField2->setFont(MusicStringFont());
    QPalette pal = EditField2->palette();
    pal.setColor(QPalette::Base, QColor(204, 204, 204));
    pal.setColor(QPalette::Text, kBlackText);
    EditField2->setPalette(pal);
    ListBox1 = new InstrumentList(content_);
    ListBox1->setGeometry(538, 27, 143, 140);
    ListBox1->setFont(ListFont());
    StaticText4 = MakeLabel(content_, tr("楽器:"), QRect(543, 9, 102, 20),
                            SystemFont(12, true, true), kWhiteText);
}

void MusicWindow::CreateKeyboardControls() {
    KeyCan = new PianoKeyboard(content_);
    KeyCan->setGeometry(11, 224, 677, 80);
    KeyCan->setPicture(Pictures::PianoKeyPic());
    StaticText3 = MakeLabel(content_, QStringLiteral("Label:"), QRect(15, 310, 173, 23),
                            SystemFont(12), QColor(230, 230, 230));
    Oval1 = new ShapeWidget(ShapeWidget::Kind::Oval, QColor(255, 0, 0), kBlackText, 1, content_);
    Oval1->setGeometry(311, 312, 10, 10);
}

void MusicWindow::AddLenBB(int index, const QString& caption, QRect geometry, const QFont& font,
                           const QString& help) {
    auto* button = new BevelButton(index, caption, content_);
    button->setObjectName(QStringLiteral("LenBB_%1").arg(index));
    button->setGeometry(geometry);
    button->setFont(font);
    button->setToolTip(help);
    LenBB[static_cast<std::size_t>(index)] = button;
}

void MusicWindow::CreateNoteButtons() {
    for (int i = 0; i < static_cast<int>(OctBB.size()); ++i) {
        auto* button = new BevelButton(i, QString::number(i), content_);
        button->setObjectName(QStringLiteral("OctBB_%1").arg(i));
        button->setGeometry(28 + 22 * i, 182, 20, 20);
        button->setFont(SystemFont(9, true));
        OctBB[static_cast<std::size_t>(i)] = button;
    }
    const std::array<QString, 10> digitHelp = {
        QString(), tr("全音符"), tr("２分音符"), QString(),      tr("４分音符"),
        QString(), QString(),    QString(),      tr("８分音符"), QString()};
    for (int i = 1; i <= 9; ++i) {
        AddLenBB(i, QString::number(i), QRect(210 + 22 * (i - 1), 182, 20, 20), SystemFont(9),
                 digitHelp[static_cast<std::size_t>(i)]);
    }
    AddLenBB(0, QStringLiteral("."), QRect(448, 182, 20, 20), SystemFont(12), QString());
    Separator1 = new QFrame(content_);
    Separator1->setFrameShape(QFrame::VLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    Separator1->setGeometry(186, 163, 8, 41);
    StaticText5 = MakeLabel(content_, tr("オクターブ:"), QRect(20, 166, 125, 16),
                            SystemFont(10, true, true), kWhiteText);
    StaticText6 = MakeLabel(content_, tr("音符:"), QRect(202, 166, 84, 16),
                            SystemFont(10, true, true), kWhiteText);
    AddLenBB(10, tr("休符"), QRect(480, 182, 30, 20), SystemFont(9, true), tr("Pまたは,"));
    CheckBox1 = new QCheckBox(tr("音のみ"), content_);
    CheckBox1->setGeometry(590, 310, 97, 20);
    CheckBox1->setToolTip(tr("鍵盤をクリックしても、Music Stringのフィールドに適応しない..."));
    CheckBox1->setFont(SystemFont(12));
    SetTextColor(CheckBox1, kWhiteText); // it sits on the dark key slip
    ApplyPB = new QPushButton(tr("適応"), content_);
    ApplyPB->setGeometry(532, 181, 69, 20);
    ApplyPB->setToolTip(tr("ソースコードに追加する..."));
    ApplyPB->setFont(SystemFont(12));
}

void MusicWindow::CreateTempoControls() {
    TempoSD = new QSlider(Qt::Horizontal, content_);
    TempoSD->setGeometry(257, 138, 120, 20);
    TempoSD->setRange(TempoControls::kMin, TempoControls::kMax);
    TempoSD->setValue(100);
    TempoSD->setSingleStep(1);
    TempoSD->setPageStep(20);
    TempoSD->setTracking(true);
    StaticText7 = MakeLabel(content_, tr("TEMPO: "), QRect(192, 139, 57, 20), SystemFont(12, true),
                            kWhiteText, Qt::AlignRight);
    UpDownArrows1 = new UpDownArrows(content_);
    UpDownArrows1->setGeometry(438, 135, 13, 23);
    TempoEF = MakeLineEdit(content_, QStringLiteral("130"), QRect(384, 136, 50, 22));
    AddLenBB(11, QStringLiteral("0"), QRect(408, 182, 20, 20), SystemFont(9), tr("16分音符"));
    BpmST =
        MakeLabel(content_, tr("(BPM=144)"), QRect(459, 139, 88, 20), SystemFont(12), kWhiteText);
    SMFPB = new QPushButton(tr("インポートSMF"), content_);
    SMFPB->setGeometry(117, 6, 122, 20);
    SMFPB->setFont(SystemFont(11));
    NoteLenPM = new QComboBox(content_);
    NoteLenPM->setGeometry(133, -56, 175, 20);
    NoteLenPM->setFont(SystemFont(12));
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
    const QTextCursor cursor = EditField2->textCursor();
    PlayRequest request;
    request.generation = parse_->generation();
    request.fromCaret = fromCaret;
    request.loop = loop;
    request.selection = cursor.hasSelection();
    request.begin = request.selection ? cursor.selectionStart() : cursor.position();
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
    MelodyExport::ExportWav(*this);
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

} // namespace korrin
