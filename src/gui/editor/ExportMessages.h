#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <string>

namespace korrin {

// The texts the export commands tell the user, in Japanese, each naming the file.
class ExportMessages {
    Q_DECLARE_TR_FUNCTIONS(ExportMessages)
public:
    // `detail` is the writer's own (English) account, with the system's reason in it.
    static QString WriteFailed(const QString& file, const std::string& detail);
    static QString RenderFailed(const QString& file, const std::string& detail);
    static QString NotesLeftOut(std::size_t count);
    // A melody longer than the exports write.
    static QString TooLong();

    // The system's reason given in `detail`, said in Japanese; empty when not known.
    static QString ReasonOf(const std::string& detail);
};

} // namespace korrin
