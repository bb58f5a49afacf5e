#include "common/UiFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <algorithm>

namespace korrin {

QFont UiFonts::System(int pixels, bool bold, bool underline) {
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), font.family()});
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// Inconsolata slashes its "0" boldly enough to tell it from "O" at the field's small size
// (IPAGothic's slash and DejaVu Sans Mono's dot fade to a grey pixel or two there). Neither it
// nor DejaVu Sans Mono has Japanese, which Qt takes glyph by glyph from IPAGothic.
QFont UiFonts::MusicString(int pixels) {
    const QStringList families = {QStringLiteral("Inconsolata"), QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("IPAGothic")};
    QFont font;
    font.setFamilies(families);
    if (std::none_of(families.begin(), families.end(),
                     [](const QString& family) { return QFontDatabase::hasFamily(family); })) {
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
