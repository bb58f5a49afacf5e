/*
 * Keeps a piano roll in step with the editor's text, caret, speed and playback, and writes it out
 * as a PNG or SVG picture. Parses arrive from the editor's worker, from this window's own task or
 * from a parse made on the spot, and pass through Take(), which refuses those of an outdated text.
 * generation_ names the text the roll was drawn from; comparing it with the editor's generation
 * decides whether to parse again and whether playback entries fit. Clicks and drags in the roll go
 * back to the text field.
 */
#include "editor/PianoRollWindow.h"

#include "common/BackgroundTask.h"
#include "common/EditorSettings.h"
#include "common/MessageBoxes.h"
#include "editor/ExportMessages.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"
#include "editor/MusicWindow.h"
#include "editor/NoteAudition.h"
#include "editor/PianoRollView.h"
#include "editor/PlaybackFollower.h"
#include "editor/Utf8Positions.h"
#include "io/AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korrin {
namespace {

const QString kGeometryKey = QStringLiteral("PianoRoll/geometry");
// Rows kept above and below the notes in a picture.
constexpr std::int32_t kPictureRowMargin = 2;

} // namespace

PianoRollWindow::PianoRollWindow(MusicWindow& editor)
    : QWidget(&editor, Qt::Window), editor_(editor), view_(new PianoRollView(this)),
      hint_(new QLabel(this)), parser_(new BackgroundTask(this)) {
    setObjectName(QStringLiteral("PianoRollWindow"));
    setWindowTitle(tr("ピアノロール"));
    view_->setObjectName(QStringLiteral("PianoRollView"));
    hint_->setText(tr("クリック: 移動して鳴らす　ドラッグ: 選択　ホイール: 上下　"
                      "Shift+ホイール: 左右　Ctrl+ホイール: 拡大縮小"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(view_, 1);
    layout->addWidget(hint_);
    hint_->setContentsMargins(6, 0, 6, 0);
    hint_->setWordWrap(true);
    // Fails on the empty array that a missing setting yields, so a first start gets the default
    // size.
    if (!restoreGeometry(QSettings().value(kGeometryKey).toByteArray())) {
        resize(kDefaultWidth, kDefaultHeight);
    }
    Connect();
    SpeedChanged();
}

PianoRollWindow::~PianoRollWindow() {
    // A hidden window has already saved its geometry in hideEvent(), so this covers one destroyed
    // while still open.
    if (isVisible()) {
        SaveGeometry();
    }
}

void PianoRollWindow::Connect() {
    // Taken before the editor's own handlers, which move the parse's entries and marks away.
    QPointer<PianoRollWindow> self(this);
    std::function<void(std::shared_ptr<ParsedMusicString>)>& onParsed = editor_.Parse().onParsed;
    // Chains in front of the handler found here, which moves into the capture and still runs when
    // this window is hidden or gone; the QPointer tells the latter. Assigning onParsed anew later
    // would cut the roll off. Parses skipped while hidden are made up for by Refresh() in
    // ShowRoll().
    onParsed = [self, delivered = std::move(onParsed)](std::shared_ptr<ParsedMusicString> parsed) {
        if (self && self->isVisible()) {
            self->Take(*parsed);
        }
        if (delivered) {
            delivered(std::move(parsed));
        }
    };
    MusicStringField* field = editor_.EditField2;
    connect(field, &MusicStringField::contentsChange, this,
            [this](int position, int removed, int added) {
                // Between parses the model follows each edit by itself, so that its text ranges
                // keep matching the field. The scroll ranges wait for the next parse.
                view_->model().TextReplaced(static_cast<std::size_t>(position),
                                            static_cast<std::size_t>(removed),
                                            static_cast<std::size_t>(added));
                view_->viewport()->update();
            });
    connect(field, &MusicStringField::cursorPositionChanged, this, &PianoRollWindow::CaretMoved);
    connect(editor_.NoteSpeed, &QLineEdit::textChanged, this, &PianoRollWindow::SpeedChanged);
    connect(&editor_.Follower(), &PlaybackFollower::EntryShown, this, &PianoRollWindow::EntryShown);
    connect(view_, &PianoRollView::NoteClicked, this, &PianoRollWindow::NoteClicked);
    connect(view_, &PianoRollView::TextDragged, this, [this](SourceRange text) {
        MusicStringField* target = editor_.EditField2;
        target->setTextCursor({static_cast<int>(text.begin), static_cast<int>(text.end)});
        target->ensureVisible(static_cast<int>(text.begin));
    });
}

void PianoRollWindow::ShowRoll() {
    show();
    raise();
    activateWindow();
    Refresh();
}

// Touches no widget and no member, because it also runs on worker threads. A parse without box or
// positions gives an empty model.
std::shared_ptr<PianoRollModel> PianoRollWindow::BuildModel(const ParsedMusicString& parsed) {
    auto model = std::make_shared<PianoRollModel>();
    if (!parsed.box || !parsed.positions) {
        return model;
    }
    const MusicBox& box = *parsed.box;
    const Utf8Positions& positions = *parsed.positions;
    // The pointers lead into the parse's box, so `parsed` has to stay alive at least until Reset()
    // returns.
    PianoRollModel::Parse parse{&box.Pitch(), &box.Velocity(), &box.Duration(), {}, {}};
    parse.sources.reserve(box.EntryCount() + 1);
    // Runs from 0 to EntryCount() inclusive, so that sources[n] belongs to entry n: 3 entries make
    // 4 sources.
    for (std::size_t entry = 0; entry <= box.EntryCount(); ++entry) {
        // The box counts UTF-8 bytes, the field characters: after one kana of three bytes, byte 3
        // is character 1.
        const SourceRange bytes = box.SourceRangeOf(entry);
        parse.sources.push_back(
            bytes.empty()
                ? SourceRange{}
                : SourceRange{static_cast<std::size_t>(positions.CharacterAt(bytes.begin)),
                              static_cast<std::size_t>(positions.CharacterAt(bytes.end))});
    }
    parse.marks.reserve(parsed.marks.size());
    for (const MusicStringField::Mark& mark : parsed.marks) {
        parse.marks.push_back(
            {static_cast<std::size_t>(mark.begin), static_cast<std::size_t>(mark.end)});
    }
    model->Reset(std::move(parse));
    return model;
}

// Draws the roll anew from `parsed`, if it is the parse of the text as it is now. A parse the
// worker made while the window was open brings its notes ready; others are read here.
void PianoRollWindow::Take(const ParsedMusicString& parsed) {
    // The text has changed since this parse began, so its character ranges would point at the
    // wrong places.
    if (parsed.generation != editor_.Parse().generation()) {
        return;
    }
    const std::shared_ptr<PianoRollModel> built = parsed.roll ? parsed.roll : BuildModel(parsed);
    const bool first = generation_ == 0;
    // The entries alone are taken over, since the built model was never given this window's speed
    // and zoom. `first` must be read before generation_ changes.
    view_->model().TakeEntriesFrom(*built);
    generation_ = parsed.generation;
    // Entry numbers belong to one parse, so the old playing entry could light a wrong note in the
    // new one.
    view_->setPlayingEntry(0);
    view_->ModelChanged();
    CaretMoved();
    if (first) {
        // The first roll opens at the caret's note, or at entry 1 when there is none;
        // EnsureVisible() ignores the 1 if the roll is empty.
        view_->EnsureVisible(view_->caretEntry() != 0 ? view_->caretEntry() : 1);
    }
}

// The roll of the text as it is now, unless it has it: a short text is parsed here, a long
// one on a worker (once, as the window opens; afterwards the editor's parses keep it).
void PianoRollWindow::Refresh() {
    if (generation_ == editor_.Parse().generation()) {
        return;
    }
    MusicStringField* field = editor_.EditField2;
    if (field->textLength() <= editor_.Parse().parseHereLimit()) {
        RefreshNow();
        return;
    }
    QPointer<PianoRollWindow> self(this);
    // Text and generation are copied into the task here, so the worker reads no widget. The window
    // is touched in the returned function alone, after checking that it still exists. If the text
    // was edited meanwhile, Take() drops the result.
    parser_->Run([text = field->toPlainText(), generation = editor_.Parse().generation(), self] {
        std::shared_ptr<ParsedMusicString> parsed = MusicStringParse::Parse(text, generation);
        parsed->roll = BuildModel(*parsed);
        return std::function<void()>([self, parsed] {
            if (self) {
                self->Take(*parsed);
            }
        });
    });
}

// Parses on the spot whatever the length, for callers such as ExportPicture() that need the
// current notes at once.
void PianoRollWindow::RefreshNow() {
    MusicStringField* field = editor_.EditField2;
    Take(*MusicStringParse::Parse(field->toPlainText(), editor_.Parse().generation()));
}

// Time is drawn as heard at the speed the editor plays at; the moment at the left edge stays.
void PianoRollWindow::SpeedChanged() {
    const double speed = editor_.Model().tempo().PlaybackSpeed();
    PianoRollModel& model = view_->model();
    // Written as a negation so that NaN is refused too; the speed is a divisor below.
    if (!(speed > 0.0) || speed == model.speed()) {
        return;
    }
    QScrollBar* bar = view_->horizontalScrollBar();
    // Heard time times speed is the time at speed 1, which a change of speed leaves alone: an edge
    // at 4000 ms at speed 1 moves to 2000 ms at speed 2. The bar is set after ModelChanged()
    // because it clamps to its range.
    const double atSpeedOne = model.MsOfX(bar->value()) * model.speed();
    model.setSpeed(speed);
    view_->ModelChanged();
    bar->setValue(static_cast<int>(std::lround(model.XOfMs(atSpeedOne / model.speed()))));
}

void PianoRollWindow::CaretMoved() {
    const PianoRollModel& model = view_->model();
    const std::optional<std::size_t> entry =
        model.EntryAtText(static_cast<std::size_t>(editor_.EditField2->textCursor().position));
    const std::size_t note = entry && !model.NoteOf(*entry).rest ? *entry : 0;
    if (note == view_->caretEntry()) {
        return;
    }
    view_->setCaretEntry(note);
    // While a playback is shown, the playing entry steers the scrolling, and the caret moves its
    // outline without pulling the view away.
    if (view_->playingEntry() == 0) {
        view_->EnsureVisible(note);
    }
}

// The follower's entries are numbered as the parse the playback plays; they are this roll's
// when the roll was drawn from the text the playback was parsed from, unedited since.
void PianoRollWindow::EntryShown(std::size_t entry) {
    const bool same = editor_.Follower().followsText() &&
                      generation_ == editor_.Parse().generation() &&
                      entry <= view_->model().EntryCount();
    // If one of the tests fails, 0 clears the highlight instead of lighting an unrelated note.
    view_->setPlayingEntry(same ? entry : 0);
}

void PianoRollWindow::NoteClicked(std::size_t entry) {
    const SourceRange text = view_->model().TextOf(entry);
    if (!text.empty()) {
        MusicStringField* field = editor_.EditField2;
        field->setCaretOffset(static_cast<int>(text.begin));
        field->ensureVisible(static_cast<int>(text.begin));
    }
    const PianoRollModel::Note note = view_->model().NoteOf(entry);
    // A click must not sound over a playback that is running or about to start; the caret has
    // moved either way.
    const bool idle = !editor_.kestoNotePlayer.isPlaying() && !editor_.playWaitsForParse();
    if (idle && note.edge == PianoRollModel::Edge::Inside) {
        // As long as it plays, up to the audition's cap, as stepping onto it sounds it.
        editor_.Audition().Sound(note.pitch, static_cast<int>(std::min(
                                                 note.lengthMs, double{NoteAudition::kLongestMs})));
    }
}

// While the window shows, the editor's worker makes the roll's notes with every parse.
void PianoRollWindow::showEvent(QShowEvent* event) {
    // The step runs on the worker and captures nothing, so it does not depend on this window's
    // lifetime. hideEvent() removes it, which spares the work while no roll shows.
    editor_.Parse().setWorkerStep(
        [](ParsedMusicString& parsed) { parsed.roll = BuildModel(parsed); });
    QWidget::showEvent(event);
}

void PianoRollWindow::hideEvent(QHideEvent* event) {
    editor_.Parse().setWorkerStep(nullptr);
    SaveGeometry();
    QWidget::hideEvent(event);
}

void PianoRollWindow::SaveGeometry() const {
    QSettings().setValue(kGeometryKey, saveGeometry());
}

// ---- Pictures

PianoRollWindow::PathChooser& PianoRollWindow::Chooser() {
    // One chooser shared by all windows, returned by reference so that a caller can put another in
    // place of the dialog.
    static PathChooser chooser = &PianoRollWindow::SaveDialog;
    return chooser;
}

QString PianoRollWindow::SaveDialog(QWidget* parent) {
    QFileDialog dialog(parent, tr("ピアノロールを画像として書き出し"));
    dialog.setObjectName(QStringLiteral("PianoRollSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString png = tr("PNG画像 (*.png)");
    const QString svg = tr("SVG画像 (*.svg)");
    dialog.setNameFilters({png, svg});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The suffix has to follow the filter, because ExportPicture() picks the format from the file
    // name: "song" typed under the SVG filter becomes "song.svg".
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog, svg](const QString& filter) {
            dialog.setDefaultSuffix(filter == svg ? QStringLiteral("svg") : QStringLiteral("png"));
        });
    const QString folder = EditorSettings().LastFolder(EditorSettings::Folder::Export);
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void PianoRollWindow::ExportPicture() {
    const QString title = tr("ピアノロールを画像として書き出し");
    editor_.EditField2->finishSetting();
    if (generation_ != editor_.Parse().generation()) {
        RefreshNow();
    }
    if (!view_->model().NotePitches()) {
        MessageBoxes::Current().Warn(&editor_, title, tr("画像にする音符がありません。"));
        return;
    }
    PianoRollModel& model = view_->model();
    const double widest = kMaxPictureWidth - PianoRollView::kKeysWidth;
    // Width grows in proportion to the zoom, so this is the width at the smallest zoom: 60000
    // pixels at zoom 100 would be 6000 at zoom 10. Asked before the dialog, so nobody names a file
    // that cannot be made.
    if (model.ContentWidth() * PianoRollModel::kMinPixelsPerSecond / model.pixelsPerSecond() >
        widest) {
        MessageBoxes::Current().Warn(&editor_, title, ExportMessages::TooLong());
        return;
    }
    const QString file = Chooser()(&editor_);
    if (file.isEmpty()) {
        return;
    }
    EditorSettings().RememberFolderOf(EditorSettings::Folder::Export, file);
    // Names not ending in .svg get PNG data. The picture is complete in memory before the file is
    // touched.
    const QByteArray bytes = Picture(file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive));
    try {
        AtomicFile::Write(
            QFile::encodeName(file).toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileWriteError& error) {
        MessageBoxes::Current().Warn(&editor_, title,
                                     ExportMessages::WriteFailed(file, error.what()));
    }
}

// The whole time of the melody at the window's zoom (less, to fit kMaxPictureWidth), and the
// rows of its notes with a little room above and below.
QByteArray PianoRollWindow::Picture(bool svg) {
    PianoRollModel& model = view_->model();
    const std::optional<PianoRollModel::PitchRange> pitches = model.NotePitches();
    if (!pitches) {
        return {};
    }
    // The window's own model is zoomed for the picture and set back at the end, so a return added
    // in between must restore it as well.
    const double zoom = model.pixelsPerSecond();
    const double widest = kMaxPictureWidth - PianoRollView::kKeysWidth;
    if (model.ContentWidth() > widest) {
        model.setPixelsPerSecond(zoom * widest / model.ContentWidth());
    }
    // Higher pitches have smaller y. Notes from 60 to 72 give rows 58 to 74, held within the
    // model's rows; YOfPitch() gives a row's top, so the bottom needs one row height more.
    const double top =
        model.YOfPitch(std::min(pitches->highest + kPictureRowMargin, PianoRollModel::kHighestRow));
    const double bottom =
        model.YOfPitch(std::max(pitches->lowest - kPictureRowMargin, PianoRollModel::kLowestRow)) +
        model.rowHeight();
    const QRectF content(0, top, std::ceil(model.ContentWidth()), bottom - top);
    const QSize size(PianoRollView::kKeysWidth + static_cast<int>(content.width()),
                     static_cast<int>(std::ceil(content.height())));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(tr("ピアノロール"));
        generator.setDescription(QStringLiteral("KorrinMusic"));
        QPainter painter(&generator);
        view_->Render(painter, content, true);
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved, so that its drawing is
            // finished.
            QPainter painter(&image);
            view_->Render(painter, content, true);
        }
        image.save(&buffer, "PNG");
    }
    model.setPixelsPerSecond(zoom);
    return bytes;
}

} // namespace korrin
