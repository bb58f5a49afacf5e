// Draws the application's pictures into PNG files named by their resource number:
//   168.png  piano keyboard, 52 white keys of 13 px (677 x 113)
//   169.png  editor window backdrop (700 x 335)
//   170.png  logo (240 x 69)
//   171.png  application icon (64 x 64)
//   172.png  side strip that flanks the keyboard (12 x 335)
// Usage: korrin_draw_pictures OUTPUT_DIR
// The committed PNGs in resources/pictures come from this program; rerun it after a change.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <array>
#include <cstdio>

namespace {

constexpr int kWhiteKeys = 52;
constexpr int kKeyWidth = 13;
constexpr int kKeyboardWidth = kWhiteKeys * kKeyWidth + 1; // 677
constexpr int kKeyboardHeight = kKeyboardWidth / 6 + 1;    // 113
// The keyboard treats y <= 72 as the black-key band, so black keys reach exactly that row.
constexpr int kBlackKeyBottom = kKeyboardHeight * 64 / 100; // 72
constexpr int kBlackKeyHalf = 4;                            // 9 px wide, centred on a border
// The keys end here; below lies the dark key slip that the key label and the check box sit on.
constexpr int kKeyFront = 89;
constexpr int kLip = 6;

// White keys run A B C D E F G from the left (A0 first); a black key sits on the border to the
// right of A, C, D, F and G.
bool HasBlackKeyAfter(int whiteKey) {
    if (whiteKey >= kWhiteKeys - 1) {
        return false;
    }
    const char letter = "ABCDEFG"[whiteKey % 7];
    return letter != 'B' && letter != 'E';
}

QColor Grey(int level) {
    return QColor(level, level, level);
}

// Every pixel in the black-key band outside a black key keeps its red component above 200, so
// the keyboard's colour test never mistakes a white key, its border or a shadow for a black key.
void DrawWhiteKeys(QPainter& p) {
    p.fillRect(0, 0, kKeyboardWidth, kKeyFront, QColor(214, 212, 208));
    for (int k = 0; k < kWhiteKeys; ++k) {
        const int left = k * kKeyWidth + 1;
        QLinearGradient body(0, 0, 0, kKeyFront);
        body.setColorAt(0.0, QColor(236, 235, 232));
        body.setColorAt(0.08, QColor(252, 252, 250));
        body.setColorAt(0.85, QColor(246, 245, 242));
        body.setColorAt(1.0, QColor(234, 233, 229));
        p.fillRect(left, 0, kKeyWidth - 1, kKeyFront - kLip, body);
        // The rounded front edge of the key, below the black-key band.
        QLinearGradient lip(0, kKeyFront - kLip, 0, kKeyFront);
        lip.setColorAt(0.0, QColor(230, 229, 225));
        lip.setColorAt(1.0, QColor(176, 175, 170));
        p.fillRect(left, kKeyFront - kLip, kKeyWidth - 1, kLip, lip);
        p.fillRect(left, 0, 1, kKeyFront - kLip, QColor(255, 255, 255));
        p.fillRect(left + kKeyWidth - 2, 0, 1, kKeyFront - kLip, QColor(232, 231, 228));
    }
    // Borders between keys: light in the band, a real gap below it.
    for (int k = 0; k <= kWhiteKeys; ++k) {
        const int x = k * kKeyWidth;
        p.fillRect(x, 0, 1, kBlackKeyBottom + 1, QColor(204, 203, 200));
        p.fillRect(x, kBlackKeyBottom + 1, 1, kKeyFront - kBlackKeyBottom - 1,
                   QColor(150, 149, 146));
    }
    // Shadow of the fallboard along the top edge.
    QLinearGradient shade(0, 0, 0, 5);
    shade.setColorAt(0.0, QColor(205, 204, 200, 220));
    shade.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(0, 0, kKeyboardWidth, 5, shade);
}

// The key slip: the polished black rail in front of the keys, with a strip of red felt.
void DrawKeySlip(QPainter& p) {
    const int height = kKeyboardHeight - kKeyFront;
    p.fillRect(0, kKeyFront, kKeyboardWidth, 1, QColor(40, 40, 42));
    p.fillRect(0, kKeyFront + 1, kKeyboardWidth, 2, QColor(120, 24, 30));
    QLinearGradient rail(0, kKeyFront + 3, 0, kKeyboardHeight);
    rail.setColorAt(0.0, QColor(12, 12, 14));
    rail.setColorAt(0.35, QColor(44, 44, 48));
    rail.setColorAt(1.0, QColor(20, 20, 22));
    p.fillRect(0, kKeyFront + 3, kKeyboardWidth, height - 3, rail);
}

void DrawBlackKey(QPainter& p, int borderX) {
    const int left = borderX - kBlackKeyHalf;
    const int width = 2 * kBlackKeyHalf + 1;
    // Soft drop shadow on the white keys below the black key (outside the band).
    for (int i = 1; i <= 4; ++i) {
        p.fillRect(left + 1, kBlackKeyBottom + i, width - 1, 1, QColor(0, 0, 0, 70 - 15 * i));
    }
    // Side shadow inside the band stays light enough to read as a white key.
    p.fillRect(left + width, 4, 1, kBlackKeyBottom - 3, QColor(212, 211, 208));
    p.fillRect(left, 0, width, kBlackKeyBottom + 1, QColor(18, 18, 20));
    // Top face with a gentle sheen, then the front bevel that faces the player.
    QLinearGradient face(0, 0, 0, kBlackKeyBottom - 8);
    face.setColorAt(0.0, QColor(30, 30, 33));
    face.setColorAt(0.7, QColor(58, 58, 62));
    face.setColorAt(1.0, QColor(40, 40, 44));
    p.fillRect(left + 1, 0, width - 2, kBlackKeyBottom - 8, face);
    p.fillRect(left + 2, 2, 1, kBlackKeyBottom - 12, QColor(86, 86, 92));
    QLinearGradient bevel(0, kBlackKeyBottom - 8, 0, kBlackKeyBottom);
    bevel.setColorAt(0.0, QColor(74, 74, 80));
    bevel.setColorAt(1.0, QColor(22, 22, 24));
    p.fillRect(left + 1, kBlackKeyBottom - 8, width - 2, 8, bevel);
}

QImage DrawKeyboard() {
    QImage image(kKeyboardWidth, kKeyboardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    DrawWhiteKeys(p);
    DrawKeySlip(p);
    for (int k = 0; k < kWhiteKeys; ++k) {
        if (HasBlackKeyAfter(k)) {
            DrawBlackKey(p, (k + 1) * kKeyWidth);
        }
    }
    return image;
}

QImage DrawBackdrop() {
    QImage image(700, 335, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient base(0, 0, 0, 335);
    base.setColorAt(0.0, QColor(112, 114, 116));
    base.setColorAt(0.6, QColor(96, 97, 98));
    base.setColorAt(1.0, QColor(78, 79, 80));
    p.fillRect(image.rect(), base);
    // A fine brushed-metal grain; fixed seed so the picture is the same on every run.
    QRandomGenerator grain(168);
    for (int y = 0; y < 335; ++y) {
        const int alpha = static_cast<int>(grain.bounded(14));
        p.fillRect(0, y, 700, 1, QColor(255, 255, 255, alpha));
    }
    // Recessed panel behind the controls, and a highlight along the top edge.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 61, 62), 1));
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawRoundedRect(QRectF(8.5, 30.5, 527, 102), 5, 5);
    p.drawRoundedRect(QRectF(534.5, 4.5, 152, 170), 5, 5);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(700, 0.5));
    return image;
}

QImage DrawSideStrip() {
    QImage image(12, 335, QImage::Format_RGB32);
    QPainter p(&image);
    // The cheek blocks of a piano: dark wood, lit from the front.
    QLinearGradient wood(0, 0, 12, 0);
    wood.setColorAt(0.0, QColor(46, 26, 16));
    wood.setColorAt(0.45, QColor(96, 56, 32));
    wood.setColorAt(1.0, QColor(52, 30, 18));
    p.fillRect(image.rect(), wood);
    QRandomGenerator grain(172);
    for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(grain.bounded(12));
        const int y = static_cast<int>(grain.bounded(335));
        const int length = 20 + static_cast<int>(grain.bounded(60));
        p.fillRect(x, y, 1, length, QColor(30, 16, 8, 60));
    }
    return image;
}

void DrawNoteGlyph(QPainter& p, QPointF head, double scale, const QColor& colour) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.translate(head);
    p.scale(scale, scale);
    p.save();
    p.rotate(-20);
    p.drawEllipse(QRectF(-7, -5, 14, 10));
    p.restore();
    p.drawRect(QRectF(5, -34, 2.4, 34));
    QPainterPath flag;
    flag.moveTo(7.4, -34);
    flag.cubicTo(9, -26, 20, -22, 15, -8);
    flag.cubicTo(17, -20, 11, -22, 7.4, -24);
    flag.closeSubpath();
    p.drawPath(flag);
    p.restore();
}

QImage DrawLogo() {
    QImage image(240, 69, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A short staff behind the name.
    p.setPen(QPen(QColor(190, 200, 215), 1));
    for (int i = 0; i < 5; ++i) {
        const double y = 18.5 + i * 7;
        p.drawLine(QPointF(4, y), QPointF(236, y));
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    QPainterPath name;
    name.addText(QPointF(30, 44), font, QStringLiteral("Korrin"));
    QFont light = font;
    light.setBold(false);
    name.addText(QPointF(30 + QFontMetricsF(font).horizontalAdvance("Korrin") + 1, 44), light,
                 QStringLiteral("Music"));
    QLinearGradient ink(0, 14, 0, 46);
    ink.setColorAt(0.0, QColor(38, 70, 140));
    ink.setColorAt(1.0, QColor(16, 32, 78));
    p.fillPath(name, ink);
    DrawNoteGlyph(p, QPointF(14, 44), 0.85, QColor(200, 40, 40));
    QFont tagline("DejaVu Sans");
    tagline.setPixelSize(10);
    p.setFont(tagline);
    p.setPen(QColor(110, 118, 130));
    p.drawText(QRectF(30, 50, 206, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("write a melody, hear it"));
    return image;
}

QImage DrawIcon() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0.0, QColor(58, 96, 176));
    back.setColorAt(1.0, QColor(22, 42, 96));
    p.setPen(QPen(QColor(14, 28, 64), 1));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2.5, 2.5, 59, 59), 12, 12);
    // Four white keys with three black keys along the bottom.
    const QRectF keys(8, 36, 48, 20);
    p.setPen(QPen(QColor(120, 120, 130), 1));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor(250, 250, 248));
        p.drawRect(QRectF(keys.left() + i * 12, keys.top(), 12, keys.height()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 24));
    for (int i = 1; i < 4; ++i) {
        p.drawRect(QRectF(keys.left() + i * 12 - 3.5, keys.top(), 7, 12));
    }
    DrawNoteGlyph(p, QPointF(26, 28), 0.62, QColor(255, 255, 255));
    DrawNoteGlyph(p, QPointF(42, 24), 0.62, QColor(255, 210, 90));
    return image;
}

bool Save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool ok = Save(DrawKeyboard(), dir, "168.png") && Save(DrawBackdrop(), dir, "169.png") &&
                    Save(DrawLogo(), dir, "170.png") && Save(DrawIcon(), dir, "171.png") &&
                    Save(DrawSideStrip(), dir, "172.png");
    return ok ? 0 : 1;
}
