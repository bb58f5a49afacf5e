#include "common/UiFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace korrin {

QFont UiFonts::System(int pixels, bool bold, bool underline) {
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), font.family()});
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// DejaVu Sans Mono draws "0" with a dot inside, so it never reads as "O"; it has no Japanese,
// which Qt takes glyph by glyph from IPAGothic.
QFont UiFonts::MusicString(int pixels) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("IPAGothic")});
    if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Mono")) &&
        !QFontDatabase::hasFamily(QStringLiteral("IPAGothic"))) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

QFont UiFonts::List(int pixels) {
    QFont font;
    font.setFamilies({QStringLiteral("Geneva"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("IPAPGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

std::optional<QFont> UiFonts::Of(const Choice& choice) {
    switch (choice.face) {
    case Face::System:
        return System(choice.pixels, choice.bold, choice.underline);
    case Face::MusicString:
        return MusicString(choice.pixels);
    case Face::List:
        return List(choice.pixels);
    case Face::Inherited:
        break;
    }
    return std::nullopt;
}

} // namespace korrin
