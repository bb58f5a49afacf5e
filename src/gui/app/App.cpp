#include "app/App.h"

#include "app/MenuBar1.h"
#include "app/SoundSetup.h"
#include "app/Window2.h"
#include "common/EditorSettings.h"
#include "common/MessageBoxes.h"
#include "common/Module1.h"
#include "common/Pictures.h"
#include "editor/EditorFiles.h"
#include "editor/FieldTransposer.h"
#include "editor/MusicWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

namespace korrin {
namespace {

void InstallQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
}

// The music string moves whichever control has the focus: it is the melody that is transposed.
void TransposeMusic(MusicWindow& editor, int semitones) {
    FieldTransposer::Transpose(*editor.EditField2, semitones);
}

} // namespace

App::App(int& argc, char** argv, SoundSetup::Loader soundLoader)
    : QApplication(argc, argv), sound_(std::make_unique<SoundSetup>(std::move(soundLoader))) {
    setOrganizationName(QStringLiteral("KorrinMusic"));
    setApplicationName(QStringLiteral("KorrinMusic"));
    setApplicationVersion(QStringLiteral(KORRIN_VERSION));
    setDesktopFileName(QStringLiteral("korrinmusic"));
    // One look on every desktop: the design's pixel positions assume compact controls.
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    InstallQtTranslations(*this);
    InitModule1();
    // The SoundFont loads while the welcome window shows, never on the way to its first paint.
    sound_->StartLoading();
    menuBar_ = new MenuBar1();
    connect(menuBar_->AppleAboutKorrinMusic(), &QAction::triggered, this,
            &App::AppleAboutKorrinMusic_Action);
    connect(menuBar_.data(), &MenuBar1::EnableMenuItems, this, &App::EnableMenuItems);
    // The file and export commands act on the open editor, if any.
    const auto onEditor = [this](const char* item, void (*command)(MusicWindow&)) {
        connect(menuBar_->Item(QString::fromLatin1(item)), &QAction::triggered, this, [command] {
            if (MusicWindow* editor = MusicWindow::Existing()) {
                command(*editor);
            }
        });
    };
    onEditor("FileNew", [](MusicWindow& editor) { editor.Files().New(); });
    onEditor("FileOpen", [](MusicWindow& editor) { editor.Files().Open(); });
    onEditor("FileSave", [](MusicWindow& editor) { editor.Files().Save(); });
    onEditor("FileSaveAs", [](MusicWindow& editor) { editor.Files().SaveAs(); });
    onEditor("FileExportMidi", [](MusicWindow& editor) { editor.FileExportMidi_Action(); });
    onEditor("FileExportWav", [](MusicWindow& editor) { editor.FileExportWav_Action(); });
    onEditor("FileExportPianoRoll",
             [](MusicWindow& editor) { editor.FileExportPianoRoll_Action(); });
    onEditor("ViewPianoRoll", [](MusicWindow& editor) { editor.ViewPianoRoll_Action(); });
    onEditor("EditSemitoneUp", [](MusicWindow& editor) { TransposeMusic(editor, 1); });
    onEditor("EditSemitoneDown", [](MusicWindow& editor) { TransposeMusic(editor, -1); });
    onEditor("EditOctaveUp", [](MusicWindow& editor) { TransposeMusic(editor, 12); });
    onEditor("EditOctaveDown", [](MusicWindow& editor) { TransposeMusic(editor, -12); });
    connect(menuBar_.data(), &MenuBar1::RecentFileChosen, this, [](const QString& file) {
        if (MusicWindow* editor = MusicWindow::Existing()) {
            editor->Files().OpenRecent(file);
        }
    });
    connect(sound_.get(), &SoundSetup::Loaded, this, &App::ShowSoundProblem);
}

App::~App() {
    // The editor joins its playback thread before the sound engine goes away.
    delete MusicWindow::Existing();
    delete Window2::Existing();
    delete menuBar_.data();
    sound_.reset();
}

App* App::Instance() {
    return qobject_cast<App*>(QCoreApplication::instance());
}

void App::Event_Open() {
    setWindowIcon(QIcon(QPixmap::fromImage(Pictures::icn_KorrinMusic2_64())));
    Window2::Instance()->Welcome();
    MusicWindow* editor = MusicWindow::Instance(sound_->output());
    editor->ApplyPB->setVisible(false);
    if (!menuBar_.isNull() && editor->menuWidget() != menuBar_) {
        editor->setMenuBar(menuBar_);
    }
    TieComputerKeysItem(*editor);
    PlaceEditor(*editor);
    editor->show();
    // Told over the open editor, after it has painted, never holding it back.
    QTimer::singleShot(0, this, &App::ShowSoundProblem);
    ImportFileFromCommandLine(editor);
    ScheduleScreenshot(editor);
}

// The menu item and the editor's check box turn the computer's keyboard into piano keys
// together.
void App::TieComputerKeysItem(MusicWindow& editor) {
    QAction* item = menuBar_->Item(QStringLiteral("KeysComputerPiano"));
    item->setChecked(editor.KeysCB->isChecked());
    connect(item, &QAction::toggled, editor.KeysCB, &QCheckBox::setChecked);
    connect(editor.KeysCB, &QCheckBox::toggled, item, &QAction::setChecked);
}

// Where the editor stood last time, when that is still on a screen.
void App::PlaceEditor(MusicWindow& editor) {
    const std::optional<QPoint> position = EditorSettings().WindowPosition();
    if (position && QGuiApplication::screenAt(*position) != nullptr) {
        editor.move(*position);
    }
}

// Once the editor is on screen: the melodies a crash left behind are offered, then a file
// opened from the file manager is imported (MIDI) or opened.
void App::ImportFileFromCommandLine(MusicWindow* editor) {
    const QStringList arguments = QCoreApplication::arguments();
    QTimer::singleShot(0, editor, [editor, arguments] {
        editor->Files().OfferRecovery();
        editor->ImportFileFromArguments(arguments);
    });
}

// For tests/screenshot.sh: KORRIN_SCREENSHOT=FILE.png saves the editor as it looks a moment
// after it opened, then quits.
void App::ScheduleScreenshot(QWidget* editor) {
    const QString path = qEnvironmentVariable("KORRIN_SCREENSHOT");
    if (path.isEmpty()) {
        return;
    }
    QTimer::singleShot(1000, editor, [editor, path] {
        const bool saved = editor->grab().save(path, "PNG");
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

void App::EnableMenuItems() {
    if (QAction* about = menuBar_->AppleAboutKorrinMusic()) {
        about->setEnabled(true);
    }
}

bool App::AppleAboutKorrinMusic_Action() {
    Window2::Instance()->ShowAbout();
    return true;
}

void App::ShowSoundProblem() {
    MusicWindow* editor = MusicWindow::Existing();
    if (soundProblemShown_ || !sound_->IsLoaded() || sound_->Problem().isEmpty() ||
        editor == nullptr || !editor->isVisible()) {
        return;
    }
    soundProblemShown_ = true;
    MessageBoxes::Current().Warn(editor, tr("KorrinMusic"), sound_->Problem());
}

} // namespace korrin
