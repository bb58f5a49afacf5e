#pragma once

#include <QString>

class QCoreApplication;

namespace korrin {

// The language of the interface. The texts in the sources are Japanese and are shown as they
// are; English comes from a translation built into the program. Chosen once, at start-up:
// KORRINMUSIC_LANG wins over the saved setting "ui/language".
class Translations {
public:
    enum class Language { Japanese, English };

    // "en", "en_GB", "EN" ... are English; anything else, the empty text included, Japanese.
    static Language FromCode(const QString& code);
    // From the environment, else from the settings.
    static Language Chosen();
    // The built-in translation file of `language`; empty for Japanese, which needs none.
    static QString TranslationFile(Language language);
    // Installs the program's and Qt's own translators for `language` into `app`, which owns
    // them. Returns false when a translation could not be loaded; the texts then stay Japanese.
    static bool Install(QCoreApplication& app, Language language);
    // The language installed by the last Install; Japanese before any.
    static Language Current();

    static constexpr const char* kEnvironmentVariable = "KORRINMUSIC_LANG";
    static constexpr const char* kSettingsKey = "ui/language";
};

} // namespace korrin
