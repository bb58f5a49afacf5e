/*
 * Shows help pages in one text browser. ShowGuide() loads a built-in Markdown source, whose
 * sourceChanged signal has NameHeadings() add the link targets; ShowHtml() sets its text directly.
 * Both end in Present().
 */
#include "app/HelpWindow.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace korrin {
namespace {

// The Markdown reader gives headings no anchors, so the guide's table of contents, written
// for the web ("#install-and-start"), would lead nowhere. Each heading gets the name a web
// page gives it: lower case, blanks as hyphens, punctuation dropped.
void NameHeadings(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) {
            continue;
        }
        QString name;
        // "Save & load" becomes "save--load": each blank gives a hyphen and the & vanishes.
        // Headings with equal text share one name, as no number is added.
        for (const QChar c : block.text().trimmed().toLower()) {
            if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
                name += c;
            } else if (c.isSpace()) {
                name += QLatin1Char('-');
            }
        }
        QTextCursor cursor(block);
        // The anchor is a character format, so it needs the heading's text selected to hold it;
        // merging keeps the heading's size and weight.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({name});
        cursor.mergeCharFormat(anchor);
    }
}

} // namespace

// Qt::Window keeps this a separate window even with a parent. The browser gets its owner when the
// layout takes it in.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser) {
    setObjectName(QStringLiteral("HelpWindow"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this] { NameHeadings(*browser_->document()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(760, 640);
}

QUrl HelpWindow::GuideUrl(Translations::Language language) {
    return QUrl(language == Translations::Language::English
                    ? QStringLiteral("qrc:/guide/guide.en.md")
                    : QStringLiteral("qrc:/guide/guide.md"));
}

void HelpWindow::ShowGuide() {
    setWindowTitle(tr("KorrinMusic ユーザーガイド"));
    // The language is read at each call, so a change shows the next time the guide is opened.
    browser_->setSource(GuideUrl(Translations::Current()), QTextDocument::MarkdownResource);
    Present();
}

void HelpWindow::ShowHtml(const QString& title, const QString& html) {
    setWindowTitle(title);
    browser_->setHtml(html);
    Present();
}

void HelpWindow::Present() {
    // show() does nothing for a window already open; the next two calls bring it forward.
    show();
    raise();
    activateWindow();
}

} // namespace korrin
