#include "core/device/setupgrid.h"

#include "core/settings/displaysettings.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"

namespace core {

void SetupGridCellColor(int row, int col, int channelCol, QBrush &brush, QColor &textColor)
{
    if (row == 0)
        brush = QColor(platform::Grid::kTitleRowColor);
    else if (col == channelCol && row <= MaxChannels)
        textColor = ColorFromValue(global.ChartSeriesLines[static_cast<std::size_t>(row - 1)].Color);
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

std::optional<int> CellInteger(const QString &text)
{
    try {
        return kit::StrToInt(text);
    } catch (const platform::EConvertError &) {
        return std::nullopt;
    }
}

bool CellChecked(const platform::Grid &grid, int col, int row)
{
    bool state = false;
    grid.getCheckBoxState(col, row, state);
    return state;
}

} // namespace core
