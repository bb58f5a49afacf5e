/*
 * Builds a fixed-size modal dialog and runs it in one of two modes. Welcome sets mWelcome and
 * starts Timer1, whose timeout ends the dialog; ShowAbout leaves the flag alone, so in a new
 * window a click or Escape ends it. When exec ends, WA_DeleteOnClose has it delete the window,
 * which also clears gInstance. A window must therefore be created with new, as in Instance, and
 * its pointer dropped after exec.
 */
#include "app/Window2.h"

#include "app/LinkLabel.h"
#include "app/StartupProbe.h"
#include "common/PictureCanvas.h"
#include "common/Pictures.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#ifndef KORRIN_VERSION
// Pasted into QStringLiteral below, so a value from the build must be a quoted string literal, not
// a bare 1.2.3.
#define KORRIN_VERSION "0.0.0"
#endif

namespace korrin {
namespace {

QPointer<Window2> gInstance;

const QColor kLinkIdle(0, 0, 0);
const QColor kLinkHover(0, 0, 255);

QFont BoldFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

template <typename Label> Label* MakeLabel(QWidget* parent, QRect geometry, int pixels) {
    auto* label = new Label(parent);
    label->setGeometry(geometry);
    label->setFont(BoldFont(pixels));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kLinkIdle);
    label->setPalette(pal);
    return label;
}

} // namespace

const QString Window2::kWebPage = QStringLiteral("https://korrin.example/");
const QString Window2::kMailLink = QStringLiteral("mailto:hello@korrin.example");

Window2* Window2::Instance() {
    if (gInstance.isNull()) {
        gInstance = new Window2();
    }
    return gInstance.data();
}

Window2* Window2::Existing() {
    return gInstance.data();
}

// Returns the one shared function by reference, so assigning to the result changes where both
// links go.
std::function<void(const QUrl&)>& Window2::UrlOpener() {
    static std::function<void(const QUrl&)> opener = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
    return opener;
}

Window2::Window2(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("KorrinMusic"));
    // CustomizeWindowHint turns the default title-bar buttons off and only the title is asked
    // back, so no close button is requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(330, 151);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(pal);
    // The control pointers have no value until CreateControls has run; the two calls after it use
    // them.
    CreateControls();
    ConnectLinks();
    StaticText4_Open();
}

Window2::~Window2() = default;

void Window2::CreateControls() {
    Canvas1 = new PictureCanvas(this);
    Canvas1->setGeometry(10, 8, 64, 64);
    Canvas1->setBackdrop(Pictures::icn_KorrinMusic2_64());
    Canvas2 = new PictureCanvas(this);
    Canvas2->setGeometry(80, 0, 240, 69);
    Canvas2->setBackdrop(Pictures::Logo());
    StaticText4 = MakeLabel<QLabel>(this, QRect(218, 66, 100, 20), 14);
    StaticText4->setText(QStringLiteral("v 0.0.0"));
    StaticText3 = MakeLabel<LinkLabel>(this, QRect(133, 88, 183, 16), 11);
    StaticText3->setText(kMailLink);
    StaticText2 = MakeLabel<LinkLabel>(this, QRect(133, 108, 183, 16), 11);
    StaticText2->setText(kWebPage);
    // Starts left of the window, but the right-aligned text ends at -29 + 347 = 318, the same edge
    // as the version label's 218 + 100.
    StaticText1 = MakeLabel<QLabel>(this, QRect(-29, 130, 347, 20), 10);
    StaticText1->setText(tr("Copyright © 2026 The KorrinMusic Project"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(kWelcomeMs);
    Timer1->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the welcome window must stay its full time.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Window2::Timer1_Action);
}

void Window2::ConnectLinks() {
    connect(StaticText2, &LinkLabel::MouseEnter, this, &Window2::StaticText2_MouseEnter);
    connect(StaticText2, &LinkLabel::MouseExit, this, &Window2::StaticText2_MouseExit);
    connect(StaticText2, &LinkLabel::MouseDown, this, &Window2::StaticText2_MouseDown);
    connect(StaticText3, &LinkLabel::MouseEnter, this, &Window2::StaticText3_MouseEnter);
    connect(StaticText3, &LinkLabel::MouseExit, this, &Window2::StaticText3_MouseExit);
    connect(StaticText3, &LinkLabel::MouseDown, this, &Window2::StaticText3_MouseDown);
}

void Window2::Welcome() {
    // Nothing resets the flag: the window is deleted as exec ends, and the next instance starts
    // with false.
    mWelcome = true;
    Timer1->start();
    exec();
}

void Window2::ShowAbout() {
    if (isVisible()) {
        // Already up (still welcoming): its own timer or a click will close it.
        raise();
        activateWindow();
        return;
    }
    exec();
}

// close() and close requests of the window system also arrive here, as QDialog's close event calls
// reject() and is ignored while the dialog stays visible.
void Window2::reject() {
    // Escape must not cut the welcome short; in About mode it closes like a click.
    if (!mWelcome) {
        QDialog::reject();
    }
}

void Window2::Timer1_Action() {
    // done() is called directly because reject() does nothing in welcome mode.
    done(QDialog::Rejected);
}

bool Window2::Event_MouseDown(const QPoint&) {
    if (!mWelcome) {
        // exec deletes the window only after its loop ends, so the object is still there when
        // mousePressEvent goes on to the base class.
        close();
    }
    return false;
}

void Window2::mousePressEvent(QMouseEvent* event) {
    if (!Event_MouseDown(event->position().toPoint())) {
        QDialog::mousePressEvent(event);
    }
}

void Window2::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    StartupProbe::MarkFirstPaint();
}

void Window2::StaticText2_MouseEnter() {
    StaticText2->setLinkColor(kLinkHover, true);
}

void Window2::StaticText2_MouseExit() {
    StaticText2->setLinkColor(kLinkIdle, false);
}

bool Window2::StaticText2_MouseDown() {
    // The caption doubles as the address, so changing the label's text changes what opens.
    UrlOpener()(QUrl(StaticText2->text()));
    return true;
}

void Window2::StaticText3_MouseEnter() {
    StaticText3->setLinkColor(kLinkHover, true);
}

void Window2::StaticText3_MouseExit() {
    StaticText3->setLinkColor(kLinkIdle, false);
}

bool Window2::StaticText3_MouseDown() {
    UrlOpener()(QUrl(StaticText3->text()));
    return true;
}

void Window2::StaticText4_Open() {
    StaticText4->setText(QStringLiteral("v") + QStringLiteral(KORRIN_VERSION));
}

} // namespace korrin
