#pragma once

#include "app/Translations.h"

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace korrin {

// A window of the program that shows a page of help: the user guide (Markdown with its
// pictures, all built into the program, so no browser is needed) or an HTML page such as the
// list of keyboard shortcuts. Links to the web open in the desktop's browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // The built-in guide in `language`.
    static QUrl GuideUrl(Translations::Language language);

    // Shows the guide of the language in use, from its top.
    void ShowGuide();
    void ShowHtml(const QString& title, const QString& html);

    QTextBrowser* Browser() const { return browser_; }

private:
    void Present();

    QTextBrowser* browser_;
};

} // namespace korrin
