#pragma once

#include <QListWidget>
#include <array>

namespace korrin {

// The 128 General MIDI programs by name. Every change of selection is reported as an instrument
// number: row + 1, or 0 when nothing is selected.
class InstrumentList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 128;
    static const std::array<const char*, kRows> kNames;

    explicit InstrumentList(QWidget* parent = nullptr);

    // Fills the rows; runs once, when the window creates the list.
    void Open();
    // -1 when no row is selected.
    int SelectedIndex() const;

signals:
    void InstrumentChanged(int instrument);

private:
    void SelectionChanged();
};

} // namespace korrin
