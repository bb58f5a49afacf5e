#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <vector>

namespace korrin {

class FileReadError;

// What opening, saving and recovering melodies tell the user, in Japanese, each naming the
// file and the reason; the readers' and writers' own English account follows as the detail.
class MelodyFileMessages {
    Q_DECLARE_TR_FUNCTIONS(MelodyFileMessages)
public:
    static QString ReadFailed(const QString& file, const FileReadError& error);
    static QString SaveFailed(const QString& file, const std::string& detail);
    // Bytes of a file that are no UTF-8: how many, where the first is, that they show as
    // U+FFFD and that saving writes that character in their place.
    static QString InvalidUtf8(const QString& file, std::size_t count, std::size_t firstOffset);
    // MelodyFile's header warnings (English, one per value replaced), said in Japanese.
    static QStringList HeaderWarnings(const QString& file, const std::string& readerName,
                                      const std::vector<std::string>& warnings);
    static QString NotFound(const QString& file);
    // A device, FIFO or socket: reading it could wait for ever.
    static QString NotARegularFile(const QString& file);
    static QString RecoveryUnavailable(const QString& folder, const std::string& detail);
    static QString SaveQuestion(const QString& fileName);
    // The copy an editor left behind: where it came from and when it was last saved.
    static QString RestoreQuestion(const QString& sourceFile, const QString& savedAt);
    static QString RestoreFailed(const std::string& detail);
    static QString DiscardFailed(const std::string& detail);
};

} // namespace korrin
