#include "importdialog/ZanMidiWindow.h"

#include "common/BackgroundTask.h"
#include "common/FileTypes1.h"
#include "common/MessageBoxes.h"
#include "editor/EditorModel.h"
#include "editor/ImportSession.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/PlainTextFill.h"
#include "importdialog/ImportCompareRoll.h"
#include "importdialog/ZanMidiWindowLayout.h"
#include "music/MusicBox.h"
#include "music/NoteSequencePlayback.h"
#include "smf/ImportDialogRules.h"
#include "smf/ImportTempo.h"
#include "smf/ReadWholeFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTextDocument>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <thread>
#include <utility>

namespace korrin {
namespace {

QPointer<ZanMidiWindow> gInstance;

constexpr int kChannels = 16;
constexpr int kListColumns = 6;

// The mapping menu's rows, in the order of ImportSession::kMappingFactors.
constexpr std::array<const char*, ImportSession::kMappingFactors.size()> kMappingTexts = {
    QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "8 = 8分音符"),
    QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "8 = 16分音符"),
    QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "8 = 32分音符")};

// Neither button answers Return: Return belongs to the music-string field.
QPushButton* WithoutDefault(QPushButton* button) {
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Fusion opens a pop-up menu with the chosen row over the button, and to place it measures
// every row first: seconds for a file of a hundred thousand tracks. As a drop-down list the
// menu measures only the rows it shows.
class DropDownMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ComboBox_Popup) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QComboBox* AsDropDownMenu(QComboBox* menu) {
    // A file can hold hundreds of thousands of tracks. The menus have fixed sizes, so no row
    // needs measuring for the menu itself, and rows of one height keep the list's layout cheap.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(menu->view())) {
        list->setUniformItemSizes(true);
    }
    auto* style =
        new DropDownMenuStyle(QStyleFactory::create(menu->parentWidget()->style()->name()));
    style->setParent(menu);
    menu->setStyle(style);
    return menu;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::filesystem::path LocalPath(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

constexpr qsizetype kResultTailRoom = 64;

} // namespace

// One conversion, made wherever it runs, with the text the result field will hold as it is.
struct ConvertedTrack {
    ConversionRequest request;
    TrackConversion converted;
    QString music;
    std::shared_ptr<const CompareNotes> compare;

    static ConvertedTrack Of(ConversionRequest request) {
        ConvertedTrack out{std::move(request), {}, {}, {}};
        out.converted = ImportSession::Convert(out.request);
        out.compare = Compare(out.request, out.converted.result.result);
        out.music = FromUtf8(out.converted.result.result.music);
        // Room for what OK appends (the tempo and the instrument), so that the import result
        // is made without copying a music string of megabytes on the GUI thread.
        out.music.reserve(out.music.size() + kResultTailRoom);
        // The text lives on in `music`; the bytes are not needed twice.
        out.converted.result.result.music = std::string();
        return out;
    }
    static std::shared_ptr<const CompareNotes> Compare(const ConversionRequest& request,
                                                       const KestoMusicResult& result);
};

// The plain conversion writes octave 3 for notes 60-71, which the editor reads as 48-59.
constexpr int kPlainOctaveGap = 12;
// Reading a music string of megabytes again for the roll would double a large file's
// conversion time; the roll then shows the file's notes alone.
constexpr std::size_t kCompareMusicLimitBytes = std::size_t{1} << 20;

std::shared_ptr<const CompareNotes> ConvertedTrack::Compare(const ConversionRequest& request,
                                                            const KestoMusicResult& result) {
    if (!request.midi) {
        return nullptr;
    }
    auto notes = std::make_shared<CompareNotes>();
    notes->original = OriginalNotes::Of(*request.midi, request.track, request.channel);
    if (result.music.size() > kCompareMusicLimitBytes) {
        notes->matched = false;
        return notes;
    }
    if (result.outcome == KestoMusicResult::Outcome::Converted) {
        // The faithful string is written to sound at the file's time at the editor's speed;
        // the plain one keeps the file's note values, so it is read at its BPM.
        notes->converted =
            request.faithful ? KeptNotes::AsHeard(result.music, ImportTempo::HeardSpeed(result.bpm))
                             : KeptNotes::OfMusic(result.music, result.bpm);
    }
    notes->kept = KeptNotes::Match(notes->original.notes(), notes->converted,
                                   request.faithful ? 0 : kPlainOctaveGap);
    return notes;
}

// What the worker makes of a file: everything the dialog shows once it is loaded.
struct LoadedMidiFile {
    std::shared_ptr<ZanMidiClass> midi;
    std::size_t bytes = 0;
    std::string error;
    bool tooLarge = false;
    QByteArray head;
    QStringList labels;
    ConvertedTrack conversion; // of the default track, when there are tracks

    static LoadedMidiFile Of(const QString& file, ConversionRequest request) {
        LoadedMidiFile out;
        WholeFile whole = ReadWholeFile(LocalPath(file));
        out.bytes = whole.bytes.size();
        out.error = std::move(whole.error);
        out.tooLarge = whole.tooLarge;
        const auto headSize = static_cast<qsizetype>(std::min<std::size_t>(out.bytes, 4));
        out.head = QByteArray(reinterpret_cast<const char*>(whole.bytes.data()), headSize);
        out.midi = std::make_shared<ZanMidiClass>(std::move(whole.bytes));
        const auto& tracks = out.midi->mTrack;
        out.labels.reserve(static_cast<qsizetype>(tracks.size()));
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            out.labels << FromUtf8(TrackLabel(tracks[i], i));
        }
        if (!tracks.empty()) {
            request.midi = out.midi;
            request.track = DefaultTrackIndex(tracks.size());
            out.conversion = ConvertedTrack::Of(std::move(request));
        }
        return out;
    }
};

ZanMidiWindow* ZanMidiWindow::Instance(QWidget* parent) {
    if (gInstance.isNull()) {
        gInstance = new ZanMidiWindow(parent);
        gInstance->endsAfterUse_ = true;
    }
    return gInstance.data();
}

ZanMidiWindow* ZanMidiWindow::Existing() {
    return gInstance.data();
}

void ZanMidiWindow::InstallAsEditorImport() {
    MusicWindow::ImportRunner() = [](QWidget* parent, const QString& file, std::int32_t noteLen) {
        ZanMidiWindow* dialog = Instance(parent);
        if (auto* editor = qobject_cast<MusicWindow*>(parent)) {
            QPointer<MusicWindow> guarded(editor);
            dialog->setSound(&editor->kestoNotePlayer, [guarded] {
                if (guarded && guarded->kestoNotePlayer.isPlaying()) {
                    guarded->PushButton1_Action();
                }
            });
        }
        return dialog->GetMidiData(file, noteLen);
    };
}

ZanMidiWindow::ZanMidiWindow(QWidget* parent) : QDialog(parent), work_(new BackgroundTask(this)) {
    setWindowTitle(tr("Standard Midi File"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(ZanMidiWindowLayout::kMinimumSize);
    setMaximumSize(ZanMidiWindowLayout::kMaximumSize);
    resize(kContentWidth, kContentHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);
    CreateControls();
    musicFill_ = new PlainTextFill(*KestoMusicEF, this);
    NoteLenPM_Open();
    ConnectHandlers();
}

ZanMidiWindow::~ZanMidiWindow() {
    StopComparing();
    // The events of a file of tens of megabytes take a while to free: a thread of their own
    // does it (a worker still converting may hold them a little longer).
    if (auto midi = session_.ReleaseFile()) {
        std::thread([midi = std::move(midi)]() mutable { midi.reset(); }).detach();
    }
}

// Controls in the design's creation order; each takes its place, face, caption and design
// name from the dialog's layout, so handlers and tests find it by name.
void ZanMidiWindow::CreateControls() {
    CreateTrackControls();
    CreateResultControls();
    CreateMappingControls();
    CreateFaithfulControls();
    NotesST = ZanMidiWindowLayout::Table().Place(new QLabel(this), QStringLiteral("NotesST"));
    CreateCompareControls();
}

void ZanMidiWindow::CreateCompareControls() {
    const ControlTable& layout = ZanMidiWindowLayout::Table();
    OriginalPB = WithoutDefault(layout.Place(new QPushButton(this), QStringLiteral("OriginalPB")));
    ConvertedPB =
        WithoutDefault(layout.Place(new QPushButton(this), QStringLiteral("ConvertedPB")));
    CompareRoll = layout.Place(new ImportCompareRoll(this), QStringLiteral("CompareRoll"));
    OriginalPB->setToolTip(
        tr("選んだトラックとチャンネルを、ファイルのテンポと音色のまま再生します"));
    ConvertedPB->setToolTip(tr("変換した音楽文字列を、エディタと同じ速さと音色で再生します"));
}

void ZanMidiWindow::CreateTrackControls() {
    const ControlTable& layout = ZanMidiWindowLayout::Table();
    PushButton1 =
        WithoutDefault(layout.Place(new QPushButton(this), QStringLiteral("PushButton1")));
    Lb = layout.Place(new QTreeWidget(this), QStringLiteral("Lb"));
    Lb->setColumnCount(kListColumns);
    Lb->setHeaderLabels(QStringList(kListColumns, QString()));
    Lb->setRootIsDecorated(false);
    Lb->setSelectionMode(QAbstractItemView::SingleSelection);
    Lb->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Lb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = Lb->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    const auto& widths = ZanMidiWindowLayout::kListColumnWidths;
    static_assert(widths.size() == kListColumns);
    for (int column = 0; column < kListColumns; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        Lb->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
    ConvPB = WithoutDefault(layout.Place(new QPushButton(this), QStringLiteral("ConvPB")));
    ConvPB->setEnabled(false);
}

void ZanMidiWindow::CreateResultControls() {
    const ControlTable& layout = ZanMidiWindowLayout::Table();
    KestoMusicEF = layout.Place(new MusicStringField(this), QStringLiteral("KestoMusicEF"));
    TrackPM = AsDropDownMenu(layout.Place(new QComboBox(this), QStringLiteral("TrackPM")));
    BpmEF = layout.Place(new QLineEdit(this), QStringLiteral("BpmEF"));
    StaticText1 = layout.Place(new QLabel(this), QStringLiteral("StaticText1"));
    CancelPB = WithoutDefault(layout.Place(new QPushButton(this), QStringLiteral("CancelPB")));
    StaticText2 = layout.Place(new QLabel(this), QStringLiteral("StaticText2"));
    StaticText2->setWordWrap(true);
}

void ZanMidiWindow::CreateMappingControls() {
    const ControlTable& layout = ZanMidiWindowLayout::Table();
    StaticText3 = layout.Place(new QLabel(this), QStringLiteral("StaticText3"));
    NoteLenPM = AsDropDownMenu(layout.Place(new QComboBox(this), QStringLiteral("NoteLenPM")));
    BpmST = layout.Place(new QLabel(this), QStringLiteral("BpmST"));
    IncludeZeroST = layout.Place(new QLabel(this), QStringLiteral("IncludeZeroST"));
    IncludeZeroST->setVisible(false);
    ChannelPM = AsDropDownMenu(layout.Place(new QComboBox(this), QStringLiteral("ChannelPM")));
    for (int channel = 0; channel < kChannels; ++channel) {
        ChannelPM->addItem(QStringLiteral("CH=%1").arg(channel));
    }
    ChannelPM->setCurrentIndex(0);
}

void ZanMidiWindow::CreateFaithfulControls() {
    const ControlTable& layout = ZanMidiWindowLayout::Table();
    FaithfulCB = layout.Place(new QCheckBox(this), QStringLiteral("FaithfulCB"));
    FaithfulCB->setChecked(false);
    FaithfulReportST = layout.Place(new QLabel(this), QStringLiteral("FaithfulReportST"));
    FaithfulReportST->setVisible(false);
    BusyST = layout.Place(new QLabel(this), QStringLiteral("BusyST"));
    BusyST->setAutoFillBackground(true);
    BusyST->setVisible(false);
    BusyBar = layout.Place(new QProgressBar(this), QStringLiteral("BusyBar"));
    BusyBar->setRange(0, 0); // no measure of progress: a busy bar
    BusyBar->setTextVisible(false);
    BusyBar->setVisible(false);
}

void ZanMidiWindow::ConnectHandlers() {
    connect(PushButton1, &QPushButton::clicked, this, &ZanMidiWindow::PushButton1_Action);
    connect(ConvPB, &QPushButton::clicked, this, &ZanMidiWindow::ConvPB_Action);
    connect(CancelPB, &QPushButton::clicked, this, &ZanMidiWindow::CancelPB_Action);
    connect(TrackPM, &QComboBox::currentIndexChanged, this, &ZanMidiWindow::TrackPM_Change);
    connect(ChannelPM, &QComboBox::currentIndexChanged, this, &ZanMidiWindow::ChannelPM_Change);
    connect(NoteLenPM, &QComboBox::currentIndexChanged, this, &ZanMidiWindow::NoteLenPM_Change);
    // textChanged, not textEdited: the conversion's own writes refresh the label too.
    connect(BpmEF, &QLineEdit::textChanged, this, &ZanMidiWindow::BpmEF_TextChange);
    connect(FaithfulCB, &QCheckBox::toggled, this, &ZanMidiWindow::FaithfulCB_Action);
    connect(OriginalPB, &QPushButton::clicked, this, &ZanMidiWindow::OriginalPB_Action);
    connect(ConvertedPB, &QPushButton::clicked, this, &ZanMidiWindow::ConvertedPB_Action);
}

// ---- Loading

QString ZanMidiWindow::GetMidiData(const QString& file, std::int32_t noteLen) {
    if (file.isEmpty()) {
        return {};
    }
    session_.SetMappingFactor(noteLen);
    LoadMidiData(file);
    const bool taken = exec() == QDialog::Accepted;
    const QString result =
        taken ? TakeResult()
              : QString::fromLatin1(kNothingImported.data(),
                                    static_cast<qsizetype>(kNothingImported.size()));
    if (endsAfterUse_) {
        // The fields were read above; the next import starts with a fresh dialog.
        deleteLater();
    }
    return result;
}

void ZanMidiWindow::LoadMidiData(const QString& file) {
    QString path = file;
    if (path.isEmpty()) {
        static const FileTypes1 fileTypes;
        path = QFileDialog::getOpenFileName(this, tr("Standard MIDIファイルを開く"), QString(),
                                            fileTypes.MidiOpenFilter());
        if (path.isEmpty()) {
            SelectDefaultTrack();
            return;
        }
    }
    ConversionRequest request = session_.BeginLoad();
    StopComparing();
    CompareRoll->Show(nullptr);
    ShowMusic(QString());
    ShowResult();
    {
        const QSignalBlocker blocker(TrackPM);
        Lb->clear();
        TrackPM->clear();
    }
    ShowBusy(tr("読み込み中..."));
    work_->Run([path, request = std::move(request), this]() mutable {
        auto loaded =
            std::make_shared<const LoadedMidiFile>(LoadedMidiFile::Of(path, std::move(request)));
        return std::function<void()>([this, path, loaded] { Loaded(path, *loaded); });
    });
}

// The import result text, its tail joined by the session; appended in place to the
// conversion's own text, which has room for it once the dialog lets go of it, so that a music
// string of megabytes does not go to UTF-8 and back on the GUI thread.
QString ZanMidiWindow::TakeResult() {
    QString result = std::exchange(resultMusic_, QString());
    if (result.isSharedWith(convertedMusic_)) {
        convertedMusic_.clear();
    }
    result.append(FromUtf8(session_.ResultTail()));
    return result;
}

bool ZanMidiWindow::busy() const {
    return work_->busy() || musicFill_->busy();
}

// A file that cannot be opened reads as one that is no Standard MIDI File: an empty tree. Either
// way the user learns why the track menu stays empty.
void ZanMidiWindow::Loaded(const QString& file, const LoadedMidiFile& loaded) {
    session_.Loaded(loaded.midi, loaded.bytes);
    HideBusy();
    const ZanMidiClass& midi = *loaded.midi;
    if (loaded.tooLarge) {
        Tell(tr("「%1」を開けませんでした。%2 MiB を超えるファイルは読み込めません。")
                 .arg(QFileInfo(file).fileName())
                 .arg(kInputLimitBytes >> 20)
                 .append(AnotherFileText()));
    } else if (!loaded.error.empty()) {
        Tell(OpenFailureText(file, loaded.error));
    } else if (midi.mTrack.empty()) {
        Tell(NoTracksText(file, loaded.head));
    }
    {
        // Rebuilding the menu must not convert half-listed tracks.
        const QSignalBlocker blocker(TrackPM);
        ListHeader(midi);
        ListTracks(loaded.labels);
    }
    if (!session_.track()) {
        return;
    }
    {
        const QSignalBlocker blocker(TrackPM);
        TrackPM->setCurrentIndex(static_cast<int>(*session_.track()));
    }
    // A choice made while the file loaded asks for a conversion of its own.
    if (!ShowConverted(loaded.conversion)) {
        Convert2KestoMusic();
    }
}

void ZanMidiWindow::ShowBusy(const QString& text) {
    BusyST->setText(text);
    BusyST->setVisible(true);
    BusyBar->setVisible(true);
    BusyST->raise();
    BusyBar->raise();
    ConvPB->setEnabled(false);
}

void ZanMidiWindow::HideBusy() {
    BusyST->setVisible(false);
    BusyBar->setVisible(false);
    ConvPB->setEnabled(session_.CanTake());
}

void ZanMidiWindow::reject() {
    // Cancel while loading ends the import; what the worker still makes goes nowhere.
    work_->Cancel();
    session_.Cancelled();
    HideBusy();
    QDialog::reject();
}

void ZanMidiWindow::ListHeader(const ZanMidiClass& midi) {
    Lb->clear();
    TrackPM->clear();
    AddData(tr("Header情報"), {}, {}, {}, {}, {});
    AddData(tr("フォーマット"), QString::number(midi.mFormat), {}, {}, {}, {});
    AddData(tr("トラック数"), QString::number(midi.mNumTracks), {}, {}, {}, {});
    AddData(tr("四分音符Ticks"), QString::number(midi.mDeltatime), {}, {}, {}, {});
    AddData({}, {}, {}, {}, {}, {});
    AddData(tr("トラックデータ"), {}, {}, {}, {}, {});
}

void ZanMidiWindow::ListTracks(const QStringList& labels) {
    // One insertion for all rows: a file can hold many thousands of tiny tracks.
    TrackPM->addItems(labels);
}

void ZanMidiWindow::SelectDefaultTrack() {
    if (TrackPM->count() > 0) {
        TrackPM->setCurrentIndex(
            static_cast<int>(DefaultTrackIndex(static_cast<std::size_t>(TrackPM->count()))));
    }
}

void ZanMidiWindow::AddData(const QString& c0, const QString& c1, const QString& c2,
                            const QString& c3, const QString& c4, const QString& c5) {
    new QTreeWidgetItem(Lb, {c0, c1, c2, c3, c4, c5});
}

// ---- Conversion

void ZanMidiWindow::Convert2KestoMusic() {
    Run(session_.Request());
}

// Small files convert at once; a large file's conversion runs off the GUI thread, and a newer
// choice made meanwhile supersedes it, so what shows is always the current choice's result.
void ZanMidiWindow::Run(std::optional<ConversionRequest> request) {
    if (!request) {
        return;
    }
    if (session_.fileBytes() < convertInBackgroundFrom_ && !work_->busy()) {
        ShowConverted(ConvertedTrack::Of(std::move(*request)));
        return;
    }
    ShowBusy(tr("変換中..."));
    // Another track's notes are counted with its conversion.
    ShowNotes();
    work_->Run([request = std::move(*request), this] {
        auto converted = std::make_shared<const ConvertedTrack>(ConvertedTrack::Of(request));
        return std::function<void()>([this, converted] { ShowConverted(*converted); });
    });
}

// The session takes the conversion if it is still the current choices' one; false if not.
bool ZanMidiWindow::ShowConverted(const ConvertedTrack& converted) {
    const ImportSession::Taken taken = session_.Take(converted.request, converted.converted);
    if (!taken.current) {
        return false;
    }
    CompareRoll->Show(converted.compare);
    if (taken.resultChanged) {
        if (session_.haveResult()) {
            ShowMusic(converted.music);
        } else {
            ShowMusic(QString());
        }
    }
    ShowResult();
    HideBusy();
    Tell(taken.message);
    return true;
}

// Everything but the music string, as the session holds it.
void ZanMidiWindow::ShowResult() {
    if (session_.haveResult()) {
        BpmEF->setText(FromUtf8(session_.bpmText()));
        // Writing the text it already holds raises no change, yet the label must take this
        // form.
        BpmEF_TextChange();
    }
    ShowReport();
    ShowNotes();
    IncludeZeroST->setVisible(session_.includeZero());
    ConvPB->setEnabled(session_.CanTake());
}

void ZanMidiWindow::Tell(ImportSession::Message message) {
    switch (message) {
    case ImportSession::Message::None:
        break;
    case ImportSession::Message::NoNotes:
        MessageBoxes::Current().Beep();
        Tell(tr("このトラックはノートデータを含んでいません..."));
        break;
    case ImportSession::Message::ZeroDivision:
        Tell(tr("このファイルは四分音符のTicks数が0のため、音符の長さを計算できません。")
                 .append(AnotherFileText()));
        break;
    case ImportSession::Message::UnusableMapping:
        Tell(tr("音符の対応が正しくないため、変換できません。"));
        break;
    case ImportSession::Message::MusicCut:
        Tell(tr("変換結果が大きすぎるため、音楽文字列は %1 MB で打ち切られています。")
                 .arg(KestoMusicConverter::kMusicLimitBytes >> 20));
        break;
    }
}

void ZanMidiWindow::ShowMusic(const QString& music) {
    convertedMusic_ = music;
    // A result of megabytes goes in over several turns of the event loop, unchanged.
    musicFill_->Start(music);
}

// One line, elided should it not fit; the tooltip spells the counts out.
void ZanMidiWindow::ShowReport() {
    const auto& report = session_.report();
    if (!report) {
        FaithfulReportST->clear();
        FaithfulReportST->setToolTip(QString());
        FaithfulReportST->setVisible(false);
        return;
    }
    FaithfulReportST->setText(FaithfulReportST->fontMetrics().elidedText(
        FaithfulReportText(*report, true), Qt::ElideRight, FaithfulReportST->width()));
    FaithfulReportST->setToolTip(FaithfulReportText(*report, false));
    FaithfulReportST->setVisible(true);
}

// One line under the menus; elided should it not fit, the tooltip holds it whole.
void ZanMidiWindow::ShowNotes() {
    const QString text = NotesText(session_);
    NotesST->setText(NotesST->fontMetrics().elidedText(text, Qt::ElideRight, NotesST->width()));
    NotesST->setToolTip(text);
}

// Which channels of the chosen track hold notes and how many; when the chosen channel holds
// none, says so first, as the result field then shows nothing of it.
QString ZanMidiWindow::NotesText(const ImportSession& session) {
    const auto& notes = session.notes();
    if (!notes) {
        return {};
    }
    if (notes->Empty()) {
        return tr("このトラックには音符がありません。");
    }
    QStringList channels;
    for (const ChannelNoteCounts::Channel& channel : notes->WithNotes()) {
        channels << QStringLiteral("CH=%1 (%2)")
                        .arg(channel.channel)
                        .arg(static_cast<qulonglong>(channel.notes));
    }
    const QString where = tr("音符: %1").arg(channels.join(QStringLiteral(", ")));
    if (session.ChannelHasNoNotes()) {
        return tr("CH=%1 には音符がありません。%2").arg(QString::number(session.channel()), where);
    }
    return where;
}

QString ZanMidiWindow::FaithfulReportText(const FaithfulImportReport& report, bool brief) {
    const auto count = [](std::size_t n) { return QString::number(n); };
    const QString text =
        brief ? tr("音符 %1・休符 %2・和音省略 %3・統合 %4・分割 %5・テンポ変更 %6・最大ずれ %7 ms")
              : tr("書いた音符: %1\n書いた休符: %2\n和音で省いた音符: %3\n"
                   "近すぎて前の音符に統合した音符: %4\n長すぎて繰り返しに分けた音符: %5\n"
                   "従ったテンポ変更: %6\n音符の始まりの最大のずれ: %7 ms");
    return text.arg(count(report.notesWritten), count(report.restsWritten),
                    count(report.notesDroppedByOneVoice), count(report.notesMerged),
                    count(report.notesSplitIntoRepeats), count(report.tempoChangesFollowed),
                    QString::number(report.largestOnsetRoundingMs, 'f', 0));
}

void ZanMidiWindow::Tell(const QString& text) {
    if (isVisible()) {
        MessageBoxes::Current().Warn(this, windowTitle(), text);
        return;
    }
    // GetMidiData loads before it shows the dialog; a box opened over the hidden dialog could
    // end up behind it once it shows, blocking it out of sight.
    untold_ << text;
}

void ZanMidiWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWidget* editor = parentWidget()) {
        editor->window()->installEventFilter(this);
    }
    if (!untold_.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QStringList texts = std::exchange(untold_, {});
                for (const QString& text : texts) {
                    Tell(text);
                }
            },
            Qt::QueuedConnection);
    }
}

// Qt centres the dialog over its editor where the editor is when the dialog shows. An editor
// just opened (a file given on the command line) may not have been placed by the window
// manager yet, so the dialog keeps its place relative to the editor whenever the editor moves.
bool ZanMidiWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move && isVisible() && parentWidget() != nullptr &&
        watched == parentWidget()->window()) {
        const auto* moved = static_cast<QMoveEvent*>(event);
        MoveBy(moved->pos() - moved->oldPos());
    }
    return QDialog::eventFilter(watched, event);
}

// Moves the dialog by `delta`, kept on the screen where it fits.
void ZanMidiWindow::MoveBy(QPoint delta) {
    QRect placed = frameGeometry().translated(delta);
    if (const QScreen* screen = parentWidget()->window()->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(std::clamp(placed.left(), room.left(),
                                   std::max(room.left(), room.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(),
                                  std::max(room.top(), room.bottom() + 1 - placed.height())));
    }
    // A window's position is its frame's.
    move(placed.topLeft());
}

QString ZanMidiWindow::NoTracksText(const QString& file, const QByteArray& head) {
    QString why;
    if (head.isEmpty()) {
        why = tr("ファイルが空です。");
    } else if (head.toLower() == "mthd") {
        why = tr("ヘッダー（MThd）が壊れています。");
    } else {
        why = tr("先頭に Standard MIDI File のヘッダー（MThd）がありません。");
    }
    return tr("「%1」は Standard MIDI File として読み込めませんでした。%2")
        .arg(QFileInfo(file).fileName(), why)
        .append(AnotherFileText());
}

// What to do next, with the controls the dialog shows at its own size: its Read button lies
// beyond the right edge until the window is widened.
QString ZanMidiWindow::AnotherFileText() {
    return tr("\nキャンセルして、エディタの「インポートSMF」で別のファイルを選んでください。");
}

QString ZanMidiWindow::OpenFailureText(const QString& file, const std::string& systemError) {
    const QFileInfo info(file);
    QString why;
    if (!info.exists()) {
        why = tr("ファイルが見つかりません。");
    } else if (info.isDir()) {
        why = tr("フォルダーはファイルとして開けません。");
    } else if (!info.isReadable()) {
        why = tr("ファイルを読む権限がありません。");
    } else {
        why = tr("ファイルを読み込めません（%1）。").arg(FromUtf8(systemError));
    }
    return tr("「%1」を開けませんでした。%2").arg(info.fileName(), why).append(AnotherFileText());
}

// ---- Handlers

void ZanMidiWindow::PushButton1_Action() {
    LoadMidiData(QString());
}

void ZanMidiWindow::TrackPM_Change() {
    Run(session_.ChooseTrack(TrackPM->currentIndex()));
}

void ZanMidiWindow::ChannelPM_Change() {
    Run(session_.ChooseChannel(ChannelPM->currentIndex()));
}

void ZanMidiWindow::NoteLenPM_Open() {
    const QSignalBlocker blocker(NoteLenPM);
    for (const char* text : kMappingTexts) {
        NoteLenPM->addItem(tr(text));
    }
    session_.ChooseMapping(0);
    NoteLenPM->setCurrentIndex(0);
}

void ZanMidiWindow::NoteLenPM_Change() {
    Run(session_.ChooseMapping(NoteLenPM->currentIndex()));
}

void ZanMidiWindow::BpmEF_TextChange() {
    BpmST->setText(tr("(BPM = %1)").arg(session_.BpmTextChanged(ToUtf8(BpmEF->text()))));
}

void ZanMidiWindow::ConvPB_Action() {
    // The field cannot be edited while a long result is still going in.
    const auto music = ImportSession::MusicOnOk(KestoMusicEF->isModified(), musicFill_->busy());
    resultMusic_ =
        music == ImportSession::OkMusic::EditedText ? KestoMusicEF->toPlainText() : convertedMusic_;
    accept();
}

void ZanMidiWindow::FaithfulCB_Action() {
    auto request = session_.ChooseFaithful(FaithfulCB->isChecked());
    ShowReport();
    Run(std::move(request));
}

void ZanMidiWindow::CancelPB_Action() {
    reject();
}

// ---- Hearing the original beside the conversion

void ZanMidiWindow::setSound(NotePlayer* editorPlayer, std::function<void()> quietEditor) {
    StopComparing();
    originalPlayback_.reset();
    editorPlayer_ = editorPlayer;
    quietEditor_ = std::move(quietEditor);
}

bool ZanMidiWindow::originalPlaying() const {
    return originalPlayback_ && originalPlayback_->isPlaying();
}

bool ZanMidiWindow::convertedPlaying() const {
    return convertedPlayback_ && convertedPlayback_->isPlaying();
}

void ZanMidiWindow::BeforePlaying() {
    StopComparing();
    if (quietEditor_) {
        quietEditor_();
    }
    instrumentChanged_ = true;
}

void ZanMidiWindow::OriginalPB_Action() {
    if (originalPlaying()) {
        StopComparing();
        return;
    }
    const std::shared_ptr<const CompareNotes>& notes = CompareRoll->notes();
    if (!notes || notes->original.notes().empty()) {
        StopComparing();
        MessageBoxes::Current().Beep();
        return;
    }
    BeforePlaying();
    if (!originalPlayback_) {
        originalPlayback_ = std::make_unique<NoteSequencePlayback>(
            editorPlayer_ != nullptr ? editorPlayer_->output() : nullptr);
        originalPlayback_->setDonePlayingHandler([this] {
            QMetaObject::invokeMethod(
                this, [this] { ShowPlaying(); }, Qt::QueuedConnection);
        });
    }
    // A file without a program change sounds as a General MIDI synthesizer plays it.
    originalPlayback_->Play(notes->original.Calls(), notes->original.program().value_or(0));
    ShowPlaying();
}

// The text OK would hand back, at the TEMPO and with the instrument the editor would take.
void ZanMidiWindow::ConvertedPB_Action() {
    if (convertedPlaying()) {
        StopComparing();
        return;
    }
    const auto music = ImportSession::MusicOnOk(KestoMusicEF->isModified(), musicFill_->busy());
    const QString text =
        music == ImportSession::OkMusic::EditedText ? KestoMusicEF->toPlainText() : convertedMusic_;
    const std::optional<EditorModel::ImportTakeOver> takeOver =
        session_.haveResult() ? EditorModel::TakeImportResult(session_.ResultText(ToUtf8(text)))
                              : std::nullopt;
    if (!takeOver || text.isEmpty()) {
        StopComparing();
        MessageBoxes::Current().Beep();
        return;
    }
    BeforePlaying();
    convertedPlayback_ =
        std::make_unique<MusicBox>(editorPlayer_ != nullptr ? editorPlayer_->output() : nullptr);
    convertedPlayback_->setDonePlayingHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { ShowPlaying(); }, Qt::QueuedConnection);
    });
    const int editorInstrument =
        editorPlayer_ != nullptr ? editorPlayer_->Instrument() : NotePlayer::kDefaultInstrument;
    convertedPlayback_->SetInstrument(takeOver->instrumentRow ? *takeOver->instrumentRow + 1
                                                              : editorInstrument);
    convertedPlayback_->ParseLine(ToUtf8(text));
    convertedPlayback_->SetSpeed(
        static_cast<float>(MusicBox::CalcTEMPO2NoteSpeed(takeOver->tempo)));
    convertedPlayback_->Play();
    ShowPlaying();
}

void ZanMidiWindow::StopForNewSound() {
    StopComparing();
    originalPlayback_.reset();
}

void ZanMidiWindow::StopComparing() {
    if (originalPlayback_) {
        originalPlayback_->Stop();
    }
    if (convertedPlayback_) {
        convertedPlayback_->Stop();
    }
    if (instrumentChanged_ && editorPlayer_ != nullptr) {
        editorPlayer_->SetInstrument(editorPlayer_->Instrument());
    }
    instrumentChanged_ = false;
    ShowPlaying();
}

void ZanMidiWindow::ShowPlaying() {
    OriginalPB->setText(originalPlaying() ? tr("停止") : tr("元の曲を再生"));
    ConvertedPB->setText(convertedPlaying() ? tr("停止") : tr("変換後を再生"));
}

void ZanMidiWindow::done(int result) {
    StopComparing();
    QDialog::done(result);
}

} // namespace korrin
