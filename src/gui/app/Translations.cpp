/*
 * Decides the interface language and installs the translators that go with it. Chosen reads the
 * environment variable or the saved setting and passes the text through FromCode; Install then
 * loads the translation and records the language in gCurrent, which Current returns. A failed
 * English load leaves gCurrent as it was.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <memory>

namespace korrin {
namespace {

Translations::Language gCurrent = Translations::Language::Japanese;

bool InstallQtTranslations(QCoreApplication& app, QLocale::Language language) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // installTranslator keeps only a pointer, so ownership goes to the application; after a failed
    // load above, the unique_ptr frees the translator instead.
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.release());
    return true;
}

} // namespace

Translations::Language Translations::FromCode(const QString& code) {
    // Keeps what precedes the first underscore or hyphen: " EN-us " gives "EN", which is English,
    // while "english" stays whole and gives Japanese.
    const QString language =
        code.trimmed().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return language.compare(QStringLiteral("en"), Qt::CaseInsensitive) == 0 ? Language::English
                                                                            : Language::Japanese;
}

Translations::Language Translations::Chosen() {
    // A variable that is set but empty still hides the saved setting.
    if (qEnvironmentVariableIsSet(kEnvironmentVariable)) {
        return FromCode(qEnvironmentVariable(kEnvironmentVariable));
    }
    return FromCode(QSettings().value(QString::fromLatin1(kSettingsKey)).toString());
}

QString Translations::TranslationFile(Language language) {
    return language == Language::English ? QStringLiteral(":/i18n/korrinmusic_en.qm") : QString();
}

bool Translations::Install(QCoreApplication& app, Language language) {
    if (language == Language::Japanese) {
        gCurrent = language;
        // Qt's own dialogs (file dialogs, standard buttons) speak Japanese too; without its
        // translation they stay English, which is no reason to stop.
        InstallQtTranslations(app, QLocale::Japanese);
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(TranslationFile(language))) {
        return false;
    }
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.release());
    gCurrent = language;
    return true;
}

Translations::Language Translations::Current() {
    return gCurrent;
}

} // namespace korrin
