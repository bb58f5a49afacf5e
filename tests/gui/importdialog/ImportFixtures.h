#pragma once

// Shared by the import dialog's tests: MIDI fixtures written by the tests themselves, a
// message-box recorder and a driver for modal dialogs.
#include "common/MessageBoxes.h"
#include "smf/SmfExamples.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

namespace korrin::test {

class RecordingMessageBoxes : public MessageBoxes {
public:
    void Warn(QWidget* /*parent*/, const QString& /*title*/, const QString& text) override {
        texts << text;
    }
    void Beep() override { ++beeps; }
    // Changes the tests made are dropped when a question asks first (保存しない).
    int Ask(QWidget*, const QString&, const QString&, const QStringList& buttons, int) override {
        return static_cast<int>(buttons.indexOf(QStringLiteral("保存しない")));
    }
    void clear() {
        texts.clear();
        beeps = 0;
    }
    QStringList texts;
    int beeps = 0;
};

inline Bytes FormatZeroFile() {
    return SmfBuilder()
        .header(0, 480, 1)
        .track(WholeNote(TrackEvents().meta(0, 0x51, kTempo120), 0, 0, 60).end())
        .bytes();
}

// Fixture files live in one temporary directory per test program.
class FixtureDir {
public:
    QString Write(const QString& name, const Bytes& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write fixture %s", qPrintable(path));
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A dialog that loads in the background is ready once it is done.
template <typename T> bool Ready(const T* dialog) {
    if constexpr (requires { dialog->busy(); }) {
        return !dialog->busy();
    } else {
        return true;
    }
}

// Runs `step` on the modal dialog of type T as soon as it is the active modal widget and ready,
// from inside the dialog's own event loop. Gives up after about ten seconds, so a dialog that
// never shows fails the test instead of hanging it.
template <typename T> void WhenModal(std::function<void(T*)> step, int triesLeft = 1000) {
    QTimer::singleShot(10, [step = std::move(step), triesLeft]() mutable {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog != nullptr && Ready(dialog)) {
            step(dialog);
        } else if (triesLeft > 0) {
            WhenModal<T>(std::move(step), triesLeft - 1);
        }
    });
}

// Picks `file` in Qt's own open-file dialog and accepts it. The file name goes straight into
// the name field: selectFile() depends on the dialog's directory listing, which is still
// loading in the background, and without a name accept() only changes the directory.
inline void ChooseFile(QFileDialog* dialog, const QString& file) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name != nullptr);
    name->setText(file);
    QMetaObject::invokeMethod(dialog, "accept");
}

} // namespace korrin::test
