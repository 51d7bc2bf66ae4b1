#pragma once
// What the set-up dialogs with one grid row per channel share: the grid's make-up and colours,
// the heights of their layouts, OK and Cancel, the modal run, and the reading of their cells.
#include "platform/dialogs.h"
#include "state/global.h"

#include <QBrush>
#include <QColor>
#include <QString>
#include <initializer_list>
#include <optional>
#include <vector>

class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

namespace platform {
class Grid;
}

namespace core {

struct GridColumn {
    const char *title;
    int width;
};
// One fixed title row, fixedCols fixed columns, editable rows 21 pixels high, the columns'
// titles and laid-out widths. Answers the width the grid needs as laid out.
int SetUpGrid(platform::Grid &grid, const QString &name, std::initializer_list<GridColumn> columns, int fixedCols);
// After the cells are filled: the columns sized by the font (Grid::fitColumns), the grid and the
// form (at least laidOutFormWidth) widened to hold them, OK and Cancel centred again.
void FitSetupGrid(QDialog &form, platform::Grid &grid, int laidOutFormWidth, QPushButton &ok, QPushButton &cancel);

class GridRowInstruments;

// Title row sky blue; in the channel column, row r (1..8) is written in the colour of channel
// r - 1's line on the main chart (with rows: of its instrument's line, as it was filled).
void SetupGridCellColor(int row, int col, int channelCol, QBrush &brush, QColor &textColor,
                        const GridRowInstruments *rows = nullptr);

// Height of a set-up grid of `rows` rows (title row included).
int SetupGridHeight(int rows);

// Empties the channel rows: only the title row stays, then the grid has `rows` rows.
void ResetGridRows(platform::Grid &grid, int rows);

// The instrument (by serial number) each channel row of a form was filled for: row k + 1 for
// channel k as the form was filled (a grid's row, or the line of controls or the list item of
// channel k). A device change while it is open moves instruments to other channels: what is taken
// from a row goes to the channel that has its instrument then; the row of an instrument that went
// is dropped, and a channel whose instrument came has none. A row of a channel position that had
// no instrument (a list of all eight positions) stays with that position while it has none, and
// so does the row of one of two instruments listed with one serial number.
class GridRowInstruments {
public:
    void take();
    // The row filled for the instrument on channel ch now; -1 when none was.
    int rowOf(int ch) const;
    // The channel the instrument of row sits at now; -1 when it went (or the row is none).
    int channelNow(int row) const;
    // The same for a command given for the row's instrument: -1, after telling the user (owner's
    // message), when it went.
    int channelForCommand(int row, QWidget *owner) const;
    // The pen of the row's instrument as the form was filled (channel row - 1's when none).
    int penOf(int row) const;
    // The row's instrument as the form was filled: its name and serial number (empty when none).
    QString nameOf(int row) const;
    QString serialOf(int row) const;
    // Values taken from the rows (row r at index r - 1), each given to the channel of its
    // instrument now; a channel without a row keeps its value of current.
    template <typename T>
    PerChannel<T> toChannelsNow(const PerChannel<T> &byRow, PerChannel<T> current) const
    {
        for (int ch = 0; ch < ChannelCount(); ++ch)
            if (const int row = rowOf(ch); row >= 1 && row <= MaxChannels)
                current[static_cast<std::size_t>(ch)] = byRow[static_cast<std::size_t>(row - 1)];
        return current;
    }

private:
    std::vector<QString> m_serials;
    std::vector<QString> m_names;
    std::vector<int> m_pens;
};

// A command for a channel whose instrument is not there is refused with the program's message,
// its example the first instrument present ("Selected spectrometer channel not available, ...";
// no example while none is).
void TellChannelNotAvailable(QWidget *owner);
// A command for an instrument that went is refused naming it (the message of channelForCommand).
void TellInstrumentWent(const QString &name, const QString &serial, QWidget *owner);

// The box's items anew: the channels' names, item k for channel k.
void ListChannelNames(QComboBox &box);

// The instrument chosen in a list of the channels (item k for channel k as the list was filled)
// through device changes: the chosen one is found on its channel now; one that went leaves none
// chosen, is remembered while none is, and is chosen again once it is back, after one change or
// several, also after a moment with no instrument at all.
class ChosenInstrument {
public:
    // The list's instruments as they are now; went: the instrument of a choice that is not there
    // (none chosen until it comes back), by serial number and name.
    void take(const QString &wentSerial = {}, const QString &wentName = {});
    // After a device change, row (item + 1; below 1: none) having been chosen: the channel to
    // choose now (-1: none), the instruments then taken anew.
    int follow(int row);
    // The channel of row's instrument now; -1 when it went or none is chosen (row below 1).
    int channelNow(int row) const { return m_items.channelNow(row); }
    // The same for a command: -1 after telling the user (owner's message) the instrument that went,
    // the one remembered while none is chosen, or that the channel is not available.
    int channelForCommand(int row, QWidget *owner) const;

private:
    GridRowInstruments m_items;
    QString m_wentSerial;
    QString m_wentName;
};

// The channel chosen in a list of the channels (a combo box whose item k is channel k) that
// follows its instrument (ChosenInstrument): a device change makes the list anew with the
// instrument chosen still chosen, none chosen while it is away, and it chosen again when it is
// back, so that a command never acts on another instrument.
class ChannelChoice {
public:
    // The items named after the channels now; the first chosen.
    void fillNames(QComboBox &box);
    // The box's own items kept, one per channel position; the first chosen.
    void takeItems(QComboBox &box);
    // After a device change: the items anew (named ones), the chosen instrument's channel chosen.
    void showDevicesAnew(QComboBox &box);
    // The chosen instrument's channel now; -1, after telling the user (owner's message), when its
    // instrument went or none is chosen.
    int channel(const QComboBox &box, QWidget *owner) const;
    // The same without a word.
    int channelNow(const QComboBox &box) const;

private:
    bool m_named = true;
    ChosenInstrument m_chosen;
};

// The flashes and PWM dialogs for a grid of `rows` rows (title row included).
struct ChannelGridLayout {
    int gridHeight;
    int buttonTop;
    int formHeight;
    int sweepTop;  // the PWM dialog's sweep group box
};
ChannelGridLayout ChannelGridLayoutFor(int rows);
// Gives the grid one row per channel and lays the dialog out for it.
ChannelGridLayout LayOutChannelGrid(QDialog &form, platform::Grid &grid, QPushButton &ok, QPushButton &cancel);

// OK (the default button) and Cancel, which rejects the dialog; OK is the caller's to connect.
void AddOkCancel(QDialog &form, QPushButton *&ok, QPushButton *&cancel);
// OK and Cancel side by side at top, centred in a form `formWidth` wide.
void PlaceOkCancel(QPushButton &ok, QPushButton &cancel, int formWidth, int top);

// Shows the dialog modally (created at the first call and kept for the run, as the forms made
// at start-up); the dialog after OK, else null.
template <typename Form>
Form *ShowSetupDialog(Form *&instance)
{
    if (!instance)
        new Form;  // the form registers itself as the instance
    return platform::ShowModal(instance, instance->windowTitle()) == platform::mrOk ? instance : nullptr;
}

// The state of a cell's check box; a cell without one (or outside the grid) reads unchecked.
bool CellChecked(const platform::Grid &grid, int col, int row);

} // namespace core
