#include "app/App.h"

#include "app/CommandLine.h"
#include "app/HelpWindow.h"
#include "app/MenuBar1.h"
#include "app/SettingsDialog.h"
#include "app/ShortcutList.h"
#include "app/SoundChoice.h"
#include "app/SoundSetup.h"
#include "app/Translations.h"
#include "app/Window2.h"
#include "common/EditorSettings.h"
#include "common/MessageBoxes.h"
#include "common/Module1.h"
#include "common/Pictures.h"
#include "editor/EditorFiles.h"
#include "editor/FieldTransposer.h"
#include "editor/MusicWindow.h"
#include "sound/AudioDriverList.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStatus.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <iostream>

namespace korrin {
namespace {

// The music string moves whichever control has the focus: it is the melody that is transposed.
void TransposeMusic(MusicWindow& editor, int semitones) {
    FieldTransposer::Transpose(*editor.EditField2, semitones);
}

std::unique_ptr<SoundSetup> MakeSoundSetup(SoundSetup::Loader loader) {
    return loader ? std::make_unique<SoundSetup>(std::move(loader))
                  : std::make_unique<SoundSetup>();
}

// The sound chosen in the settings dialog last time; FluidSynth is asked for its drivers only
// when one was chosen.
SoundOptions SavedSoundOptions() {
    const SoundChoice saved = SoundChoice::Saved(EditorSettings());
    QStringList drivers;
    if (!saved.driver.isEmpty()) {
        for (const std::string& driver : AudioDriverList::Available()) {
            drivers << QString::fromStdString(driver);
        }
    }
    return SoundChoice::StartOptions(saved, drivers);
}

} // namespace

App::App(int& argc, char** argv, SoundSetup::Loader soundLoader)
    : QApplication(argc, argv), sound_(MakeSoundSetup(std::move(soundLoader))) {
    setOrganizationName(QStringLiteral("KorrinMusic"));
    setApplicationName(QStringLiteral("KorrinMusic"));
    setApplicationVersion(QStringLiteral(KORRIN_VERSION));
    setDesktopFileName(QStringLiteral("korrinmusic"));
    // One look on every desktop: the design's pixel positions assume compact controls.
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Before any window or menu is made: their texts are translated as they are created.
    if (!Translations::Install(*this, Translations::Chosen())) {
        std::cerr << "korrinmusic: the English translation could not be loaded; "
                     "the interface stays Japanese\n";
        Translations::Install(*this, Translations::Language::Japanese);
    }
    InitModule1();
    // The SoundFont loads while the welcome window shows, never on the way to its first paint.
    sound_->StartLoading(SavedSoundOptions());
    menuBar_ = new MenuBar1();
    connect(menuBar_->AppleAboutKorrinMusic(), &QAction::triggered, this,
            &App::AppleAboutKorrinMusic_Action);
    connect(menuBar_->Item(QStringLiteral("HelpAbout")), &QAction::triggered, this,
            &App::AppleAboutKorrinMusic_Action);
    connect(menuBar_->Item(QStringLiteral("HelpGuide")), &QAction::triggered, this,
            &App::ShowGuide);
    connect(menuBar_->Item(QStringLiteral("HelpShortcuts")), &QAction::triggered, this,
            &App::ShowShortcuts);
    connect(menuBar_.data(), &MenuBar1::EnableMenuItems, this, &App::EnableMenuItems);
    connect(menuBar_->Item(QStringLiteral("EditPreferences")), &QAction::triggered, this,
            &App::EditPreferences_Action);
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
    delete settingsDialog_.data();
    delete MusicWindow::Existing();
    delete Window2::Existing();
    helpWindow_.reset();
    delete menuBar_.data();
    sound_.reset();
}

std::string App::SoundFontInUse() const {
    if (const SoundEngine* engine = sound_->Engine(); engine != nullptr) {
        const SoundStatus status = engine->status();
        if (status.ok()) {
            return status.soundFont;
        }
    }
    // Still loading, or without sound: the one chosen, if any.
    return sound_->Options().soundFont;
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
    editor->SetSoundFontInUse([this] { return SoundFontInUse(); });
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
        const QString file = CommandLine::FileArgument(arguments);
        if (const QString problem = file.isEmpty() ? QString() : CommandLine::FileProblem(file);
            !problem.isEmpty()) {
            // Started from a terminal or a launcher: both get told.
            std::cerr << "korrinmusic: " << file.toLocal8Bit().constData()
                      << (QFileInfo::exists(file) ? ": cannot open: not a file\n"
                                                  : ": cannot open: no such file\n");
            MessageBoxes::Current().Warn(editor, tr("KorrinMusic"), problem);
            return;
        }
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
    if (QAction* about = menuBar_->Item(QStringLiteral("HelpAbout"))) {
        about->setEnabled(true);
    }
}

HelpWindow& App::Help() {
    if (!helpWindow_) {
        helpWindow_ = std::make_unique<HelpWindow>();
    }
    return *helpWindow_;
}

void App::ShowGuide() {
    Help().ShowGuide();
}

// Built from the menus and the editor as they are now, so the list is never out of date.
void App::ShowShortcuts() {
    std::vector<ShortcutList::Entry> editorKeys;
    if (MusicWindow* editor = MusicWindow::Existing()) {
        editorKeys = ShortcutList::EditorKeys(*editor);
    }
    Help().ShowHtml(tr("キーボードショートカット"),
                    ShortcutList::ToHtml(ShortcutList::FromMenus(*menuBar_), editorKeys));
}

bool App::AppleAboutKorrinMusic_Action() {
    Window2::Instance()->ShowAbout();
    return true;
}

void App::EditPreferences_Action() {
    if (settingsDialog_.isNull()) {
        settingsDialog_ = new SettingsDialog(*sound_, MusicWindow::Existing());
        settingsDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    settingsDialog_->show();
    settingsDialog_->raise();
    settingsDialog_->activateWindow();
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
