#pragma once
// What follows the scans of a running time series on screen: the line of each column in a run
// without graphics, the first title line of each column's chart, and the panels over the charts. A text already on screen is not set again; a
// changed one shows at once when a screen frame has passed since its column's last one, else at
// the next frame with the latest values, so that the texts follow the scans at the screen's rate.
// The texts are made in storage kept from scan to scan: a scan takes nothing from the heap for
// them.
#include <QString>
#include <array>

class QLabel;
class QObject;

namespace platform {
class Chart;
}

namespace history {

class THisdrawForm;

class TimeSeriesTexts {
public:
    // The storage of column k's (0 .. 7) next line or title, emptied for the caller to write.
    QString &lineText(int k) { return begin(k); }
    QString &titleText(int k) { return begin(k + 8); }
    // What the caller wrote as column k's line or first title line.
    void showLine(QLabel &label, int k);
    void showTitle(platform::Chart &chart, int k);
    // The panels over the charts of a running series placed and shown (PlaceRunPanels) now
    // unless they were within the same frame, else once at the next frame: placing them lays the
    // chart out.
    void placePanels(THisdrawForm &w);
    // The next texts and panels show at once (a run starts).
    void reset();

private:
    struct Slot {
        // The text handed to the widget and the one being written, by turns: the one written is
        // never shared with the widget, so writing it takes nothing from the heap.
        std::array<QString, 2> texts;
        int next = 0;
        QObject *widget = nullptr;
        int shownInFrame = -1;  // the frame clock's count when the text was last set
        bool pending = false;
    };
    QString &begin(int slot);
    void show(int slot, QObject &widget);
    // Sets the slot's text on its widget unless the widget shows it already.
    void apply(int slot);
    std::array<Slot, 16> m_slots;
    int m_panelsPlacedInFrame = -1;
    bool m_panelsPending = false;
};

} // namespace history
