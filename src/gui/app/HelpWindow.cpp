#include "app/HelpWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace korrin {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser) {
    setObjectName(QStringLiteral("HelpWindow"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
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
    browser_->setSource(GuideUrl(Translations::Current()), QTextDocument::MarkdownResource);
    Present();
}

void HelpWindow::ShowHtml(const QString& title, const QString& html) {
    setWindowTitle(title);
    browser_->setHtml(html);
    Present();
}

void HelpWindow::Present() {
    show();
    raise();
    activateWindow();
}

} // namespace korrin
