#include "importdialog/ZanMidiWindow.h"

#include "common/BackgroundTask.h"
#include "common/FileTypes1.h"
#include "common/MessageBoxes.h"
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"
#include "editor/PlainTextFill.h"
#include "music/LeadingNumber.h"
#include "music/Saturate.h"
#include "smf/ImportDialogRules.h"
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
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
constexpr int kSystemFontPixels = 12;

struct Mapping {
    const char* text;
    double noteLen;
};
constexpr std::array<Mapping, 3> kMappings = {{{QT_TR_NOOP("8 = 8分音符"), 1.0},
                                               {QT_TR_NOOP("8 = 16分音符"), 2.0},
                                               {QT_TR_NOOP("8 = 32分音符"), 4.0}}};

// The same face as the editor: IPA P Gothic draws Japanese and Latin alike; the desktop's font
// stands in where it is missing.
QFont DialogFont(int pixels, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), font.family()});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, QRect geometry, int pixels) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    button->setFont(DialogFont(pixels));
    // Neither button answers Return: Return belongs to the music-string field.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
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

QComboBox* MakeMenu(QWidget* parent, QRect geometry) {
    auto* menu = new QComboBox(parent);
    menu->setGeometry(geometry);
    menu->setFont(DialogFont(12));
    // A file can hold hundreds of thousands of tracks. The menus have fixed sizes, so no row
    // needs measuring for the menu itself, and rows of one height keep the list's layout cheap.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(menu->view())) {
        list->setUniformItemSizes(true);
    }
    auto* style = new DropDownMenuStyle(QStyleFactory::create(parent->style()->name()));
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
    std::size_t track = 0;
    std::int32_t channel = 0;
    double noteLen = 1.0;
    bool faithful = false;
    FaithfulMusicResult converted;
    QString music;

    static ConvertedTrack Of(const ZanMidiClass& midi, std::size_t track, std::int32_t channel,
                             double noteLen, bool faithful) {
        ConvertedTrack out{track, channel, noteLen, faithful, {}, {}};
        if (faithful) {
            out.converted = FaithfulConverter::Convert(midi, track, channel, noteLen);
        } else {
            out.converted.result = KestoMusicConverter::Convert(midi, track, channel, noteLen);
        }
        out.music = FromUtf8(out.converted.result.music);
        // Room for what OK appends (the tempo and the instrument), so that the import result
        // is made without copying a music string of megabytes on the GUI thread.
        out.music.reserve(out.music.size() + kResultTailRoom);
        // The text lives on in `music`; the bytes are not needed twice.
        out.converted.result.music = std::string();
        return out;
    }
};

// What the worker makes of a file: everything the dialog shows once it is loaded.
struct LoadedMidiFile {
    std::shared_ptr<ZanMidiClass> midi;
    std::size_t bytes = 0;
    std::string error;
    bool tooLarge = false;
    QByteArray head;
    QStringList labels;
    std::size_t defaultTrack = 0;
    ConvertedTrack conversion; // of the default track, when there are tracks

    static LoadedMidiFile Of(const QString& file, std::int32_t channel, double noteLen,
                             bool faithful) {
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
            out.defaultTrack = DefaultTrackIndex(tracks.size());
            out.conversion =
                ConvertedTrack::Of(*out.midi, out.defaultTrack, channel, noteLen, faithful);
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
        return Instance(parent)->GetMidiData(file, noteLen);
    };
}

ZanMidiWindow::ZanMidiWindow(QWidget* parent) : QDialog(parent), work_(new BackgroundTask(this)) {
    setWindowTitle(tr("Standard Midi File"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(kContentWidth, kContentHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);
    CreateControls();
    musicFill_ = new PlainTextFill(*KestoMusicEF, this);
    NameControls();
    NoteLenPM_Open();
    ConnectHandlers();
}

ZanMidiWindow::~ZanMidiWindow() {
    // The events of a file of tens of megabytes take a while to free: a thread of their own
    // does it (a worker still converting may hold them a little longer).
    if (mMid) {
        std::thread([midi = std::move(mMid)]() mutable { midi.reset(); }).detach();
    }
}

// Controls in the design's creation order; none is tied to the window's edges, so widening
// the window reveals "Read", BpmEF and the list to the right and moves nothing.
void ZanMidiWindow::CreateControls() {
    CreateTrackControls();
    CreateResultControls();
    CreateMappingControls();
    CreateFaithfulControls();
}

void ZanMidiWindow::CreateTrackControls() {
    PushButton1 = MakeButton(this, tr("Read"), QRect(410, 14, 80, 20), kSystemFontPixels);
    Lb = new QTreeWidget(this);
    Lb->setGeometry(410, 149, 460, 174);
    Lb->setColumnCount(kListColumns);
    Lb->setHeaderLabels(QStringList(kListColumns, QString()));
    Lb->setRootIsDecorated(false);
    Lb->setFont(DialogFont(10));
    Lb->setSelectionMode(QAbstractItemView::SingleSelection);
    Lb->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Lb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Widths "100,120,100,100,*,80": the starred column takes what the others leave, which
    // in 460 pixels is nothing.
    QHeaderView* header = Lb->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    const std::array<int, kListColumns> widths = {100, 120, 100, 100, 0, 80};
    for (int column = 0; column < kListColumns; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        Lb->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
    ConvPB = MakeButton(this, tr("OK"), QRect(290, 400, 80, 20), 12);
    ConvPB->setEnabled(false);
}

void ZanMidiWindow::CreateResultControls() {
    KestoMusicEF = new MusicStringField(this);
    KestoMusicEF->setGeometry(10, 94, 370, 218);
    KestoMusicEF->setFont(DialogFont(12));
    TrackPM = MakeMenu(this, QRect(103, 61, 188, 20));
    BpmEF = new QLineEdit(QStringLiteral("120"), this);
    BpmEF->setGeometry(410, 99, 80, 22);
    BpmEF->setFont(DialogFont(kSystemFontPixels));
    StaticText1 = MakeLabel(this, tr("トラック番号："), QRect(10, 65, 89, 20), DialogFont(12),
                            Qt::AlignRight);
    CancelPB = MakeButton(this, tr("キャンセル"), QRect(189, 400, 90, 20), 12);
    StaticText2 = MakeLabel(this, tr("トラック番号および音符の対応を選択して下さい..."),
                            QRect(10, 14, 330, 39), DialogFont(14, true));
    StaticText2->setWordWrap(true);
    StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ZanMidiWindow::CreateMappingControls() {
    StaticText3 = MakeLabel(this, tr("音符の対応："), QRect(10, 345, 119, 20), DialogFont(12),
                            Qt::AlignRight);
    NoteLenPM = MakeMenu(this, QRect(141, 342, 229, 20));
    BpmST =
        MakeLabel(this, tr("(BPM=144)"), QRect(141, 374, 163, 20), DialogFont(kSystemFontPixels));
    IncludeZeroST = MakeLabel(this, tr("※音の長さ０の音符がいくつか含まれています..."),
                              QRect(15, 319, 355, 20), DialogFont(11, true));
    QPalette red = IncludeZeroST->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    IncludeZeroST->setPalette(red);
    IncludeZeroST->setVisible(false);
    ChannelPM = MakeMenu(this, QRect(303, 61, 77, 20));
    for (int channel = 0; channel < kChannels; ++channel) {
        ChannelPM->addItem(QStringLiteral("CH=%1").arg(channel));
    }
    ChannelPM->setCurrentIndex(0);
}

// In the free space left of Cancel and below the buttons, so no control of the design moves.
void ZanMidiWindow::CreateFaithfulControls() {
    FaithfulCB = new QCheckBox(tr("正確に変換（休符・音程・和音）"), this);
    FaithfulCB->setGeometry(10, 400, 176, 20);
    FaithfulCB->setFont(DialogFont(11));
    FaithfulCB->setChecked(false);
    FaithfulReportST = MakeLabel(this, QString(), QRect(10, 421, 370, 17), DialogFont(10));
    FaithfulReportST->setVisible(false);
    // Over the middle of the result field, which is empty or outdated while they show.
    BusyST =
        MakeLabel(this, QString(), QRect(60, 175, 270, 20), DialogFont(12, true), Qt::AlignHCenter);
    BusyST->setAutoFillBackground(true);
    BusyST->setVisible(false);
    BusyBar = new QProgressBar(this);
    BusyBar->setGeometry(60, 197, 270, 14);
    BusyBar->setRange(0, 0); // no measure of progress: a busy bar
    BusyBar->setTextVisible(false);
    BusyBar->setVisible(false);
}

// Every control carries its design name, so it can be found by name like the handlers do.
void ZanMidiWindow::NameControls() {
    const std::pair<QWidget*, const char*> named[] = {{PushButton1, "PushButton1"},
                                                      {Lb, "Lb"},
                                                      {ConvPB, "ConvPB"},
                                                      {KestoMusicEF, "KestoMusicEF"},
                                                      {TrackPM, "TrackPM"},
                                                      {BpmEF, "BpmEF"},
                                                      {StaticText1, "StaticText1"},
                                                      {CancelPB, "CancelPB"},
                                                      {StaticText2, "StaticText2"},
                                                      {StaticText3, "StaticText3"},
                                                      {NoteLenPM, "NoteLenPM"},
                                                      {BpmST, "BpmST"},
                                                      {IncludeZeroST, "IncludeZeroST"},
                                                      {ChannelPM, "ChannelPM"},
                                                      {FaithfulCB, "FaithfulCB"},
                                                      {FaithfulReportST, "FaithfulReportST"},
                                                      {BusyST, "BusyST"},
                                                      {BusyBar, "BusyBar"}};
    for (const auto& [control, name] : named) {
        control->setObjectName(QString::fromLatin1(name));
    }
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
}

// ---- Loading

QString ZanMidiWindow::GetMidiData(const QString& file, std::int32_t noteLen) {
    if (file.isEmpty()) {
        return {};
    }
    mNoteLen = noteLen;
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
    // Whatever the new file yields, the previous file's result must not be taken over.
    ClearResult();
    mMid.reset();
    fileBytes_ = 0;
    {
        const QSignalBlocker blocker(TrackPM);
        Lb->clear();
        TrackPM->clear();
    }
    ShowBusy(tr("読み込み中..."));
    work_->Run(
        [path, channel = mNoteCH, noteLen = mNoteLen, faithful = FaithfulCB->isChecked(), this] {
            auto loaded = std::make_shared<const LoadedMidiFile>(
                LoadedMidiFile::Of(path, channel, noteLen, faithful));
            return std::function<void()>([this, path, loaded] { Loaded(path, *loaded); });
        });
}

// ImportResultText's join, made here: a music string of megabytes would otherwise go to UTF-8
// and back on the GUI thread. Appended in place to the conversion's own text, which has room
// for it once the dialog lets go of it.
QString ZanMidiWindow::TakeResult() {
    const QString separator = QString::fromLatin1(
        kImportResultSeparator.data(), static_cast<qsizetype>(kImportResultSeparator.size()));
    QString result = std::exchange(mResNote, QString());
    if (result.isSharedWith(convertedMusic_)) {
        convertedMusic_.clear();
    }
    result.append(separator).append(mResBpm).append(separator).append(mResInstNum);
    return result;
}

bool ZanMidiWindow::busy() const {
    return work_->busy() || musicFill_->busy();
}

// A file that cannot be opened reads as one that is no Standard MIDI File: an empty tree. Either
// way the user learns why the track menu stays empty.
void ZanMidiWindow::Loaded(const QString& file, const LoadedMidiFile& loaded) {
    HideBusy();
    mMid = loaded.midi;
    fileBytes_ = loaded.bytes;
    if (loaded.tooLarge) {
        Tell(tr("「%1」を開けませんでした。%2 MiB を超えるファイルは読み込めません。")
                 .arg(QFileInfo(file).fileName())
                 .arg(kInputLimitBytes >> 20));
    } else if (!loaded.error.empty()) {
        Tell(OpenFailureText(file, loaded.error));
    } else if (mMid->mTrack.empty()) {
        Tell(NoTracksText(file, loaded.head));
    }
    {
        // Rebuilding the menu must not convert half-listed tracks.
        const QSignalBlocker blocker(TrackPM);
        ListHeader();
        ListTracks(loaded.labels);
    }
    if (mMid->mTrack.empty()) {
        return;
    }
    {
        const QSignalBlocker blocker(TrackPM);
        TrackPM->setCurrentIndex(static_cast<int>(loaded.defaultTrack));
    }
    const ConvertedTrack& converted = loaded.conversion;
    // A choice made while the file loaded asks for a conversion of its own.
    if (converted.channel == mNoteCH && converted.noteLen == mNoteLen &&
        converted.faithful == FaithfulCB->isChecked()) {
        ShowConverted(converted);
    } else {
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
    ConvPB->setEnabled(haveResult_);
}

void ZanMidiWindow::reject() {
    // Cancel while loading ends the import; what the worker still makes goes nowhere.
    work_->Cancel();
    HideBusy();
    QDialog::reject();
}

void ZanMidiWindow::ListHeader() {
    Lb->clear();
    TrackPM->clear();
    AddData(tr("Header情報"), {}, {}, {}, {}, {});
    AddData(tr("フォーマット"), QString::number(mMid->mFormat), {}, {}, {}, {});
    AddData(tr("トラック数"), QString::number(mMid->mNumTracks), {}, {}, {}, {});
    AddData(tr("四分音符Ticks"), QString::number(mMid->mDeltatime), {}, {}, {}, {});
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

// Small files convert at once; a large file's conversion runs off the GUI thread, and a newer
// choice made meanwhile supersedes it, so what shows is always the current choice's result.
void ZanMidiWindow::Convert2KestoMusic() {
    if (!mMid || TrackPM->currentIndex() < 0) {
        return;
    }
    const auto track = static_cast<std::size_t>(TrackPM->currentIndex());
    const bool faithful = FaithfulCB->isChecked();
    if (fileBytes_ < convertInBackgroundFrom_ && !work_->busy()) {
        ShowConverted(ConvertedTrack::Of(*mMid, track, mNoteCH, mNoteLen, faithful));
        return;
    }
    ShowBusy(tr("変換中..."));
    work_->Run([midi = mMid, track, channel = mNoteCH, noteLen = mNoteLen, faithful, this] {
        auto converted = std::make_shared<const ConvertedTrack>(
            ConvertedTrack::Of(*midi, track, channel, noteLen, faithful));
        return std::function<void()>([this, converted] {
            HideBusy();
            ShowConverted(*converted);
        });
    });
}

void ZanMidiWindow::ShowConverted(const ConvertedTrack& converted) {
    const KestoMusicResult& result = converted.converted.result;
    switch (result.outcome) {
    case KestoMusicResult::Outcome::Converted:
        ShowMusic(converted.music);
        ShowConversion(result);
        ShowReport(converted.faithful ? &converted.converted.report : nullptr);
        break;
    case KestoMusicResult::Outcome::NoChannelEvents:
        // The previous result stays, so OK still takes over what the user last saw.
        MessageBoxes::Current().Beep();
        Tell(tr("このトラックはノートデータを含んでいません..."));
        break;
    case KestoMusicResult::Outcome::UnusableTiming:
        ClearResult();
        Tell(mMid->mDeltatime <= 0
                 ? tr("このファイルは四分音符のTicks数が0のため、音符の長さを計算できません。"
                      "別のファイルを読み込んでください。")
                 : tr("音符の対応が正しくないため、変換できません。"));
        break;
    case KestoMusicResult::Outcome::NoSuchTrack:
        break;
    }
}

void ZanMidiWindow::ShowConversion(const KestoMusicResult& result) {
    mIncludeZero = result.includeZero;
    mResInstNum = FromUtf8(result.program);
    BpmEF->setText(FromUtf8(FormatBpm(result.bpm)));
    // Writing the text it already holds raises no change, yet the label must take this form.
    BpmEF_TextChange();
    IncludeZeroST->setVisible(mIncludeZero);
    haveResult_ = true;
    ConvPB->setEnabled(true);
    if (result.cut) {
        Tell(tr("変換結果が大きすぎるため、音楽文字列は %1 MB で打ち切られています。")
                 .arg(KestoMusicConverter::kMusicLimitBytes >> 20));
    }
}

// Nothing converted from the current file yet: OK would hand back a result built from
// nothing, or from the previous file.
void ZanMidiWindow::ClearResult() {
    ShowMusic(QString());
    ShowReport(nullptr);
    IncludeZeroST->setVisible(false);
    mIncludeZero = false;
    mResInstNum.clear();
    haveResult_ = false;
    ConvPB->setEnabled(false);
}

void ZanMidiWindow::ShowMusic(const QString& music) {
    convertedMusic_ = music;
    // A result of megabytes goes in over several turns of the event loop, unchanged.
    musicFill_->Start(music);
}

// One line, elided should it not fit; the tooltip spells the counts out.
void ZanMidiWindow::ShowReport(const FaithfulImportReport* report) {
    if (report == nullptr) {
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

QString ZanMidiWindow::FaithfulReportText(const FaithfulImportReport& report, bool brief) {
    const auto count = [](std::size_t n) { return QString::number(n); };
    const QString text =
        brief ? tr("音符 %1・休符 %2・和音省略 %3・統合 %4・分割 %5・テンポ変更 %6・最大ずれ %7 ms")
              : tr("書いた音符: %1\n書いた休符: %2\n和音で省いた音符: %3\n"
                   "近すぎて前の音符に統合した音符: %4\n長すぎて繰り返しに分けた音符: %5\n"
                   "無視したテンポ変更: %6\n音符の始まりの最大のずれ: %7 ms");
    return text.arg(count(report.notesWritten), count(report.restsWritten),
                    count(report.notesDroppedByOneVoice), count(report.notesMerged),
                    count(report.notesSplitIntoRepeats), count(report.tempoChangesIgnored),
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

QString ZanMidiWindow::NoTracksText(const QString& file, const QByteArray& head) {
    QString why;
    if (head.isEmpty()) {
        why = tr("ファイルが空です。");
    } else if (head.toLower() == "mthd") {
        why = tr("ヘッダー（MThd）が壊れています。");
    } else {
        why = tr("先頭に Standard MIDI File のヘッダー（MThd）がありません。");
    }
    return tr("「%1」は Standard MIDI File として読み込めませんでした。%2\n"
              "別のファイルを「Read」で読み込むか、キャンセルしてください。")
        .arg(QFileInfo(file).fileName(), why);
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
    return tr("「%1」を開けませんでした。%2").arg(info.fileName(), why);
}

// ---- Handlers

void ZanMidiWindow::PushButton1_Action() {
    LoadMidiData(QString());
}

void ZanMidiWindow::TrackPM_Change() {
    Convert2KestoMusic();
}

void ZanMidiWindow::ChannelPM_Change() {
    mNoteCH = ChannelPM->currentIndex();
    Convert2KestoMusic();
}

void ZanMidiWindow::NoteLenPM_Open() {
    const QSignalBlocker blocker(NoteLenPM);
    for (const Mapping& mapping : kMappings) {
        NoteLenPM->addItem(tr(mapping.text));
    }
    mNoteLen = 1.0;
    NoteLenPM->setCurrentIndex(0);
}

void ZanMidiWindow::NoteLenPM_Change() {
    const int row = NoteLenPM->currentIndex();
    if (row >= 0 && row < static_cast<int>(kMappings.size())) {
        mNoteLen = kMappings[static_cast<std::size_t>(row)].noteLen;
    }
    Convert2KestoMusic();
}

void ZanMidiWindow::BpmEF_TextChange() {
    const std::int32_t bpm = SaturateToInt32(LeadingNumber(ToUtf8(BpmEF->text())));
    BpmST->setText(tr("(BPM = %1)").arg(bpm));
}

void ZanMidiWindow::ConvPB_Action() {
    // Untouched, the result is the conversion itself. The field cannot be edited while a long
    // result is still going in.
    const bool edited = !musicFill_->busy() && KestoMusicEF->isModified();
    mResNote = edited ? KestoMusicEF->toPlainText() : convertedMusic_;
    mResBpm = BpmEF->text();
    accept();
}

void ZanMidiWindow::FaithfulCB_Action() {
    if (!FaithfulCB->isChecked()) {
        // The report belongs to the faithful conversion, even if the rerun below fails.
        ShowReport(nullptr);
    }
    Convert2KestoMusic();
}

void ZanMidiWindow::CancelPB_Action() {
    reject();
}

} // namespace korrin
