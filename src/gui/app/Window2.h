#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QTimer;

namespace korrin {

class LinkLabel;
class PictureCanvas;

// The welcome and About window: icon, logo, version, copyright and two links. In welcome mode it
// closes itself after 1500 ms and ignores clicks; in About mode a click closes it.
class Window2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWelcomeMs = 1500;
    static const QString kWebPage;
    static const QString kMailLink;

    // The open window, or a new one: closing the window ends the instance.
    static Window2* Instance();
    // The open window, or nullptr.
    static Window2* Existing();

    explicit Window2(QWidget* parent = nullptr);
    ~Window2() override;

    // Shows the window modally in welcome mode; returns once the timer has closed it.
    void Welcome();
    // Shows the window modally in About mode; returns once a click has closed it.
    void ShowAbout();

    // Hands web and mail links to the desktop; tests replace it to see what would open.
    static std::function<void(const QUrl&)>& UrlOpener();

    bool mWelcome = false;

    PictureCanvas* Canvas1;
    PictureCanvas* Canvas2;
    QLabel* StaticText4;
    LinkLabel* StaticText3;
    LinkLabel* StaticText2;
    QLabel* StaticText1;
    QTimer* Timer1;

    void Timer1_Action();
    // Returns whether the click was handled (never: the window lets it pass on).
    bool Event_MouseDown(const QPoint& position);
    void StaticText2_MouseEnter();
    void StaticText2_MouseExit();
    bool StaticText2_MouseDown();
    void StaticText3_MouseEnter();
    void StaticText3_MouseExit();
    bool StaticText3_MouseDown();
    void StaticText4_Open();

public slots:
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void ConnectLinks();
};

} // namespace korrin
