#pragma once

#include <QImage>

namespace korrin {

// The application's five pictures, each loaded from the resources by its number on first use
// and kept until the program ends.
class Pictures {
public:
    static constexpr int kPianoKeyPic = 168;
    static constexpr int kKeyboardBackC2 = 169;
    static constexpr int kLogo = 170;
    static constexpr int kIcon64 = 171;
    static constexpr int kKeyboadSide = 172;

    static const QImage& PianoKeyPic() { return Load(kPianoKeyPic); }
    static const QImage& KeyboardBackC2() { return Load(kKeyboardBackC2); }
    static const QImage& Logo() { return Load(kLogo); }
    static const QImage& icn_KorrinMusic2_64() { return Load(kIcon64); }
    static const QImage& KeyboadSide() { return Load(kKeyboadSide); }

    // The picture stored under `number`; a null image for a number that has none.
    static const QImage& Load(int number);
};

} // namespace korrin
