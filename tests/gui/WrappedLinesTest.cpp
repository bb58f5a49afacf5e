/*
 * Checks how text breaks into display lines, held as a list of start positions in UTF-16 units.
 * The first tests run a full pass with Reset and compare the starts, then the position-to-line
 * lookup and the line ends, with literal expectations. The last one has no literal answers: it
 * applies an edit, calls Update on the old lines and demands the same starts as a Reset on the
 * edited text. Reset has to come first in each case, since Update continues from the lines already
 * found.
 */
#include "editor/WrappedLines.h"

#include <QTest>
#include <vector>

using korrin::WrappedLines;

namespace {

// Comparing the whole list checks the number of lines as well as each start.
std::vector<int> Starts(const WrappedLines& lines) {
    std::vector<int> starts;
    for (int line = 0; line < lines.count(); ++line) {
        starts.push_back(lines.start(line));
    }
    return starts;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class WrappedLinesTest : public QObject {
    Q_OBJECT

private slots:
    void starts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<std::vector<int>>("starts");
        // Empty text still has one line, starting at 0.
        QTest::newRow("empty") << QString() << 4 << std::vector<int>{0};
        QTest::newRow("fits") << QStringLiteral("ABCD") << 4 << std::vector<int>{0};
        QTest::newRow("wraps") << QStringLiteral("ABCDEFGHI") << 4 << std::vector<int>{0, 4, 8};
        QTest::newRow("LF") << QStringLiteral("AB\nCD") << 4 << std::vector<int>{0, 3};
        QTest::newRow("CR LF is one break")
            << QStringLiteral("AB\r\nCD") << 4 << std::vector<int>{0, 4};
        QTest::newRow("CR alone") << QStringLiteral("AB\rCD") << 4 << std::vector<int>{0, 3};
        QTest::newRow("LF CR is two") << QStringLiteral("A\n\rB") << 4 << std::vector<int>{0, 2, 3};
        // The break hangs on the full line instead of wrapping, and the empty line after it starts
        // at 5, the text's length.
        QTest::newRow("break at the end")
            << QStringLiteral("ABCD\n") << 4 << std::vector<int>{0, 5};
        QTest::newRow("full line then break")
            << QStringLiteral("ABCDE\nF") << 4 << std::vector<int>{0, 4, 6};
        QTest::newRow("wide takes two cells")
            << QStringLiteral("ドレミ") << 4 << std::vector<int>{0, 2};
        QTest::newRow("wide does not split")
            << QStringLiteral("ABCド") << 4 << std::vector<int>{0, 3};
        // The pair fills units 3 and 4 and moves down whole, so no line starts at 4.
        QTest::newRow("surrogate pair stays together")
            << QStringLiteral("ABC\U0001D11E") << 4 << std::vector<int>{0, 3};
        // A character wider than the line still gets a line to itself, so the pass moves on.
        QTest::newRow("one column, wide") << QStringLiteral("ドA") << 1 << std::vector<int>{0, 1};
    }
    void starts() {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(std::vector<int>, starts);
        WrappedLines lines;
        lines.Reset(text, columns);
        QCOMPARE(Starts(lines), starts);
    }

    void lineOfAndEnd() {
        const QString text = QStringLiteral("ABCDEF\r\nG");
        WrappedLines lines;
        lines.Reset(text, 4);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(Starts(lines), (std::vector<int>{0, 4, 8}));
        // A position at a wrap shows at the start of the next line.
        const std::vector<std::pair<int, int>> lineOf = {{0, 0}, {3, 0}, {4, 1}, {6, 1},
                                                         {7, 1}, {8, 2}, {9, 2}};
        for (const auto& [position, line] : lineOf) {
            QCOMPARE(lines.lineOf(position), line);
        }
        QCOMPARE(lines.end(text, 0), 4);
        QCOMPARE(lines.end(text, 1), 6); // before CR LF
        // The last line ends at the text's length, 9, which is also a valid position for lineOf.
        QCOMPARE(lines.end(text, 2), 9);
    }

    // After any edit, finding the lines again from the edit on gives what a fresh pass gives.
    void update_matchesAFreshPass_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("added");
        const QString mixed = QStringLiteral("O4CDEFGAB\r\nドレミ8C#D\rE\nFGAB\U0001D11ECDEFGABC");
        QTest::newRow("type in the middle") << mixed << 5 << 0 << QStringLiteral("X");
        QTest::newRow("type at the start") << mixed << 0 << 0 << QStringLiteral("XY");
        // The cast matches the column's declared int, as size() returns a wider type.
        QTest::newRow("type at the end") << mixed << int(mixed.size()) << 0 << QStringLiteral("Z");
        QTest::newRow("delete CR LF") << mixed << 9 << 2 << QString();
        QTest::newRow("split CR LF") << mixed << 10 << 0 << QStringLiteral("A");
        QTest::newRow("join CR to LF") << QStringLiteral("AB\rC") << 3 << 0 << QStringLiteral("\n");
        // The edit changes the line before it: at 4 columns ド had wrapped to 3, but D fits after
        // ABC, so the starts go from 0, 3, 6 to 0, 4.
        QTest::newRow("wide for narrow at a line start")
            << QStringLiteral("ABCドEFG") << 3 << 1 << QStringLiteral("D");
        QTest::newRow("narrow for wide at a line start")
            << QStringLiteral("ABCDEFG") << 4 << 1 << QStringLiteral("ド");
        QTest::newRow("delete everything") << mixed << 0 << int(mixed.size()) << QString();
        QTest::newRow("paste lines") << mixed << 12 << 3 << QStringLiteral("A\nB\r\nC\rDEFGHIJ");
    }
    void update_matchesAFreshPass() {
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, added);
        // Different widths put the wraps at different distances from the same edit.
        for (int columns : {1, 3, 4, 7}) {
            WrappedLines updated;
            updated.Reset(before, columns);
            const QString after = QString(before).replace(position, removed, added);
            // Update is told only where the edit began, not how much was removed or added.
            updated.Update(after, position);
            WrappedLines fresh;
            fresh.Reset(after, columns);
            QCOMPARE(Starts(updated), Starts(fresh));
        }
    }
};

QTEST_APPLESS_MAIN(WrappedLinesTest)
#include "WrappedLinesTest.moc"
