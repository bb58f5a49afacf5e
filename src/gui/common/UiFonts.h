#pragma once

#include <QFont>
#include <optional>

namespace korrin {

// The faces the windows draw their controls with. A layout names a face as plain data (a
// `Choice`), since a QFont can only be made once the application runs.
class UiFonts {
public:
    enum class Face {
        Inherited,   // the widget keeps the font it inherits
        System,      // labels, buttons, menus and fields
        MusicString, // the fixed-width face of music strings
        List,        // the instrument list
    };
    struct Choice {
        Face face = Face::Inherited;
        int pixels = 0;
        bool bold = false;
        bool underline = false;
    };

    static constexpr Choice Choose(Face face, int pixels, bool bold = false,
                                   bool underline = false) {
        return {face, pixels, bold, underline};
    }

    // IPA P Gothic draws Japanese and Latin alike and is narrow enough for the windows' label
    // widths; the desktop's font stands in where it is missing.
    static QFont System(int pixels, bool bold = false, bool underline = false);
    // A fixed-width face that has Japanese glyphs; the desktop's fixed font when it is missing.
    static QFont MusicString(int pixels);
    static QFont List(int pixels);
    // The font `choice` names; unset for Face::Inherited.
    static std::optional<QFont> Of(const Choice& choice);
};

} // namespace korrin
