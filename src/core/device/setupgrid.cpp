#include "core/device/setupgrid.h"

#include "core/settings/displaysettings.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <QDialog>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace core {

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

} // namespace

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
    const int formWidth = std::max(laidOutFormWidth, grid.x() * 2 + gridWidth);
    form.setFixedWidth(formWidth);
    PlaceOkCancel(ok, cancel, formWidth, ok.y());
}

void SetupGridCellColor(int row, int col, int channelCol, QBrush &brush, QColor &textColor,
                        const GridRowInstruments *rows)
{
    if (row == 0)
        brush = QColor(platform::Grid::kTitleRowColor);
    else if (col == channelCol && row <= MaxChannels)
        textColor = ColorFromValue(global.ChartSeriesLines[rows ? rows->penOf(row) : ChannelPen(row - 1)].Color);
}

int SetupGridHeight(int rows)
{
    return (rows + 1) * 22 - 17;
}

void ResetGridRows(platform::Grid &grid, int rows)
{
    grid.setRowCount(1);
    grid.setRowCount(std::max(rows, 1));
}

void GridRowInstruments::take()
{
    m_serials.clear();
    m_pens.clear();
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        m_serials.push_back(FixedText(global.DeviceIdentities[ch].SerialNumber));
        m_pens.push_back(ChannelPen(ch));
    }
}

int GridRowInstruments::penOf(int row) const
{
    return row >= 1 && row <= static_cast<int>(m_pens.size()) ? m_pens[static_cast<std::size_t>(row - 1)]
                                                               : ChannelPen(row - 1);
}

int GridRowInstruments::rowOf(int ch) const
{
    if (ch < 0 || ch >= ChannelCount())
        return -1;
    const QString serial = FixedText(global.DeviceIdentities[ch].SerialNumber);
    if (serial.isEmpty())
        return ch < static_cast<int>(m_serials.size()) && m_serials[static_cast<std::size_t>(ch)].isEmpty() ? ch + 1 : -1;
    const auto it = std::find(m_serials.begin(), m_serials.end(), serial);
    return it == m_serials.end() ? -1 : static_cast<int>(it - m_serials.begin()) + 1;
}

int GridRowInstruments::channelNow(int row) const
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (row >= 1 && rowOf(ch) == row)
            return ch;
    return -1;
}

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
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    for (QPushButton *button : {ok, cancel})
        button->resize(kButtonWidth, kButtonHeight);
}

void PlaceOkCancel(QPushButton &ok, QPushButton &cancel, int formWidth, int top)
{
    ok.move(formWidth / 2 - kButtonWidth - 8, top);
    cancel.move(formWidth / 2 + 8, top);
}

bool CellChecked(const platform::Grid &grid, int col, int row)
{
    bool state = false;
    grid.getCheckBoxState(col, row, state);
    return state;
}

} // namespace core
