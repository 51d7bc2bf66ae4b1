/*
 * Builds and lays out the editable grids and OK/Cancel buttons of the setup dialogs, and ties grid
 * rows and combo box entries to instruments by serial number. When a dialog is filled,
 * GridRowInstruments takes a snapshot of the serial, name and pen at each channel position. Later
 * it maps a row back to whichever channel now holds that serial, so rows follow their instruments
 * across device changes. ChosenInstrument adds a memory of an instrument that went away, and
 * ChannelChoice keeps a combo box's selection on the same instrument when devices are shown anew.
 * A command whose instrument is gone is refused with a message.
 */
#include "core/device/setupgrid.h"

#include "core/settings/displaysettings.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace core {

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// What a command is told when the instrument chosen for it went (empty for a row of none).
QString wentText(const QString &name, const QString &serial)
{
    // An empty text makes tellNotAvailable use its general message.
    if (serial.isEmpty())
        return {};
    return QStringLiteral("Spectrometer \"%1\" (serial number %2) disconnected\rPlease select an existing "
                          "spectrometer channel")
        .arg(name, serial);
}

// The name and serial come from the snapshot row.
QString wentText(const GridRowInstruments &items, int row)
{
    return wentText(items.nameOf(row), items.serialOf(row));
}

// The first channel with an instrument now; -1 while none has one (the last one gone leaves
// its channel listed without a device).
int firstChannelPresent()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (global.SimulationMode || global.DeviceHandles[static_cast<std::size_t>(ch)] != NoDevice)
            return ch;
    return -1;
}

// A command for an instrument that went, or for no instrument, is refused with this; its example
// is an instrument that is there.
void tellNotAvailable(QString text, QWidget *owner)
{
    // Only an empty text gets the general message and an example.
    if (text.isEmpty()) {
        text = QStringLiteral("Selected spectrometer channel not available, please select\rexisting spectrometer "
                              "channel");
        // The example is left out when no channel is present.
        if (const int present = firstChannelPresent(); present >= 0)
            text += QStringLiteral(" (e.g. ") + global.ChannelNames[static_cast<std::size_t>(present)] +
                    QStringLiteral(")");
    }
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK, owner);
}

} // namespace

// A combo index is the channel number, because names are added in channel order.
void ListChannelNames(QComboBox &box)
{
    box.clear();
    for (int ch = 0; ch < ChannelCount(); ++ch)
        box.addItem(global.ChannelNames[ch]);
}

// Sets up one title row and one data row. The return value is the columns' total width plus 4; for
// example, columns of 100 and 60 give 164.
int SetUpGrid(platform::Grid &grid, const QString &name, std::initializer_list<GridColumn> columns, int fixedCols)
{
    grid.setObjectName(name);
    grid.setColCount(static_cast<int>(columns.size()));
    grid.setRowCount(2);
    grid.setFixedRows(1);
    grid.setFixedCols(fixedCols);
    grid.setDefaultRowHeight(21);
    grid.setEditable(true);
    int width = 4;
    int col = 0;
    std::vector<int> widths;
    for (const GridColumn &c : columns) {
        widths.push_back(c.width);
        grid.setCell(col++, 0, QString::fromLatin1(c.title));
        width += c.width;
    }
    grid.setLaidOutWidths(widths);
    return width;
}

void FitSetupGrid(QDialog &form, platform::Grid &grid, int laidOutFormWidth, QPushButton &ok, QPushButton &cancel)
{
    const int gridWidth = grid.fitColumns();
    grid.resize(gridWidth, grid.height());
    // The form grows when the grid plus the same margin on both sides is wider than the laid-out
    // width. For example, a 300-wide grid at x = 8 with a laid-out width of 250 gives 316.
    const int formWidth = std::max(laidOutFormWidth, grid.x() * 2 + gridWidth);
    form.setFixedWidth(formWidth);
    // The buttons are centred again on the new width at their current top.
    PlaceOkCancel(ok, cancel, formWidth, ok.y());
}

void SetupGridCellColor(int row, int col, int channelCol, QBrush &brush, QColor &textColor,
                        const GridRowInstruments *rows)
{
    // The title row gets the title colour. The channel column's text takes its pen colour from the
    // snapshot, or from ChannelPen(row - 1) when there is no snapshot.
    if (row == 0)
        brush = QColor(platform::Grid::kTitleRowColor);
    else if (col == channelCol && row <= MaxChannels)
        textColor = ColorFromValue(global.ChartSeriesLines[rows ? rows->penOf(row) : ChannelPen(row - 1)].Color);
}

int SetupGridHeight(int rows)
{
    // For example, 3 rows give (3 + 1) * 22 - 17 = 71.
    return (rows + 1) * 22 - 17;
}

void ResetGridRows(platform::Grid &grid, int rows)
{
    // Goes through one row before setting the new count, which never drops below 1, so the title
    // row always stays.
    grid.setRowCount(1);
    grid.setRowCount(std::max(rows, 1));
}

void GridRowInstruments::take()
{
    m_serials.clear();
    m_names.clear();
    m_pens.clear();
    // All MaxChannels positions are recorded. Positions beyond ChannelCount get an empty serial
    // and name but still a pen.
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const bool present = ch < ChannelCount();
        // Two instruments of one serial number cannot be told apart: their rows stay with their
        // positions, as those of positions without an instrument do.
        m_serials.push_back(present ? InstrumentSerial(ch) : QString());
        m_names.push_back(present ? global.ChannelNames[ch] : QString());
        m_pens.push_back(ChannelPen(ch));
    }
}

int GridRowInstruments::penOf(int row) const
{
    // Rows start at 1, so row r is position r - 1. Rows outside the snapshot fall back to the
    // channel's default pen.
    return row >= 1 && row <= static_cast<int>(m_pens.size()) ? m_pens[static_cast<std::size_t>(row - 1)]
                                                               : ChannelPen(row - 1);
}

QString GridRowInstruments::nameOf(int row) const
{
    return row >= 1 && row <= static_cast<int>(m_names.size()) ? m_names[static_cast<std::size_t>(row - 1)] : QString();
}

QString GridRowInstruments::serialOf(int row) const
{
    return row >= 1 && row <= static_cast<int>(m_serials.size()) ? m_serials[static_cast<std::size_t>(row - 1)]
                                                                 : QString();
}

int GridRowInstruments::rowOf(int ch) const
{
    if (ch < 0 || ch >= MaxChannels)
        return -1;
    const QString serial = InstrumentSerial(ch);
    // A channel without a serial keeps its own row only if that position had no serial in the
    // snapshot either.
    if (serial.isEmpty())
        return ch < static_cast<int>(m_serials.size()) && m_serials[static_cast<std::size_t>(ch)].isEmpty() ? ch + 1 : -1;
    // A channel with a serial takes the row of the first snapshot position holding the same
    // serial. For example, with a snapshot of [A, B] and channel 0 now holding B, rowOf(0) gives
    // 2.
    const auto it = std::find(m_serials.begin(), m_serials.end(), serial);
    return it == m_serials.end() ? -1 : static_cast<int>(it - m_serials.begin()) + 1;
}

int GridRowInstruments::channelNow(int row) const
{
    // The first channel whose row is this one wins. Rows below 1 never match.
    for (int ch = 0; ch < MaxChannels; ++ch)
        if (row >= 1 && rowOf(ch) == row)
            return ch;
    return -1;
}

void TellChannelNotAvailable(QWidget *owner)
{
    tellNotAvailable({}, owner);
}

void TellInstrumentWent(const QString &name, const QString &serial, QWidget *owner)
{
    tellNotAvailable(wentText(name, serial), owner);
}

int GridRowInstruments::channelForCommand(int row, QWidget *owner) const
{
    const int ch = channelNow(row);
    // -1 means the row's instrument is gone, and the user is told before -1 is returned.
    if (ch < 0)
        tellNotAvailable(wentText(*this, row), owner);
    return ch;
}

void ChosenInstrument::take(const QString &wentSerial, const QString &wentName)
{
    // A new snapshot is taken, and the instrument passed in is remembered as gone.
    m_items.take();
    m_wentSerial = wentSerial;
    m_wentName = wentName;
}

int ChosenInstrument::follow(int row)
{
    int now = -1;
    // For a row, the channel holding its instrument now is found. If there is none, that row's
    // instrument is remembered as gone.
    if (row >= 1) {
        now = m_items.channelNow(row);
        m_wentSerial = now < 0 ? m_items.serialOf(row) : QString();
        m_wentName = now < 0 ? m_items.nameOf(row) : QString();
    } else if ((now = ChannelOfSerial(m_wentSerial)) >= 0) {
        m_wentSerial.clear();
        m_wentName.clear();
    }
    // A new snapshot is taken afterwards, so later rows match the channels that are listed now.
    m_items.take();
    return now;
}

int ChosenInstrument::channelForCommand(int row, QWidget *owner) const
{
    if (row >= 1)
        return m_items.channelForCommand(row, owner);
    // With no row, the message names the gone instrument, or is the general one when none was
    // remembered.
    tellNotAvailable(wentText(m_wentName, m_wentSerial), owner);
    return -1;
}

void ChannelChoice::fillNames(QComboBox &box)
{
    // The box lists channel names, and showDevicesAnew will fill it again.
    m_named = true;
    ListChannelNames(box);
    box.setCurrentIndex(box.count() > 0 ? 0 : -1);
    m_chosen.take();
}

void ChannelChoice::takeItems(QComboBox &box)
{
    // The box's items come from elsewhere, so showDevicesAnew leaves them as they are.
    m_named = false;
    box.setCurrentIndex(box.count() > 0 ? 0 : -1);
    m_chosen.take();
}

void ChannelChoice::showDevicesAnew(QComboBox &box)
{
    // Adding 1 turns a combo index into a row. No selection (-1) gives row 0, which makes follow
    // look for the gone instrument.
    const int now = m_chosen.follow(box.currentIndex() + 1);
    if (m_named)
        ListChannelNames(box);
    // A channel that is missing or outside the list leaves the box with no selection.
    box.setCurrentIndex(now < box.count() ? now : -1);
}

int ChannelChoice::channelNow(const QComboBox &box) const
{
    return m_chosen.channelNow(box.currentIndex() + 1);
}

int ChannelChoice::channel(const QComboBox &box, QWidget *owner) const
{
    return m_chosen.channelForCommand(box.currentIndex() + 1, owner);
}

// For example, 3 rows give a grid height of 71, buttons at 91, a form height of 161 and sweepTop
// at 75.
ChannelGridLayout ChannelGridLayoutFor(int rows)
{
    ChannelGridLayout l{};
    l.gridHeight = SetupGridHeight(rows);
    l.buttonTop = l.gridHeight + 20;
    l.formHeight = l.buttonTop + 70;
    l.sweepTop = l.buttonTop - 16;
    return l;
}

ChannelGridLayout LayOutChannelGrid(QDialog &form, platform::Grid &grid, QPushButton &ok, QPushButton &cancel)
{
    // The extra row is the title row.
    ResetGridRows(grid, ChannelCount() + 1);
    const ChannelGridLayout l = ChannelGridLayoutFor(grid.rowCount());
    grid.resize(grid.width(), l.gridHeight);
    PlaceOkCancel(ok, cancel, form.width(), l.buttonTop);
    form.setFixedHeight(l.formHeight);
    return l;
}

void AddOkCancel(QDialog &form, QPushButton *&ok, QPushButton *&cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Only Cancel is connected here. OK is left for the dialog to handle.
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    for (QPushButton *button : {ok, cancel})
        button->resize(kButtonWidth, kButtonHeight);
}

void PlaceOkCancel(QPushButton &ok, QPushButton &cancel, int formWidth, int top)
{
    // The buttons sit 16 px apart around the centre. For example, a form width of 300 puts OK at
    // 67 and Cancel at 158.
    ok.move(formWidth / 2 - kButtonWidth - 8, top);
    cancel.move(formWidth / 2 + 8, top);
}

bool CellChecked(const platform::Grid &grid, int col, int row)
{
    // Starts as false, which is what is returned unless getCheckBoxState writes the state.
    bool state = false;
    grid.getCheckBoxState(col, row, state);
    return state;
}

} // namespace core
