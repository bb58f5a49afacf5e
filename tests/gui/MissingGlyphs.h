#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

namespace korrin::test {

// Glyphs missing from every font the text falls back to come out as glyph 0.
inline QStringList MissingGlyphs(const QString& text, const QFont& font) {
    QStringList missing;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) {
            if (index == 0) {
                missing << QStringLiteral("%1 (%2)").arg(text, run.rawFont().familyName());
            }
        }
    }
    return missing;
}

} // namespace korrin::test
