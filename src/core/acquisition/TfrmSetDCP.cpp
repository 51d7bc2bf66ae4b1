/*
 * Builds the dialog for editing each channel's integration time and number of averages in an
 * editable grid. The constructor fixes the three columns and the width. Every showing sizes the
 * grid to the channel count with SetDCPLayoutFor, fills one row per channel from MeasConfigs and
 * takes the channel-to-row mapping into rowInstruments. OK runs through platform::OkClick with
 * CheckCells registered as its check, and CheckCells tests each active channel's row against its
 * rules.
 */
#include "core/acquisition/TfrmSetDCP.h"

#include "core/acquisition/inttime.h"
#include "core/device/detectorlimits.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <QPushButton>
#include <algorithm>

namespace core {

TfrmSetDCP *frmSetDCP = nullptr;

namespace {

constexpr int kDcpGridLeft = 8;
constexpr int kDcpGridTop = 8;
// The name, integration time and averages columns. With 4 pixels of border they give a grid 277
// wide and a form 293 wide.
constexpr int kDcpColumnWidths[3] = {120, 70, 83};

} // namespace

SetDCPLayout SetDCPLayoutFor(int rows, int defaultRowHeight)
{
    SetDCPLayout l{};
    // Each row takes its height plus a 1-pixel line, with one extra row's worth less 17. For 3
    // rows at height 21: 4 × 22 − 17 = 71, so the buttons go at 91 and the form is 161 high.
    l.gridHeight = (rows + 1) * (defaultRowHeight + 1) - 17;
    l.buttonTop = l.gridHeight + 20;
    l.formHeight = l.buttonTop + 70;
    return l;
}

TfrmSetDCP::TfrmSetDCP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetDCP"));
    setWindowTitle(QStringLiteral("Change IntTime and/or  Averages"));

    asgSetDCP = new platform::Grid(this);
    asgSetDCP->setObjectName(QStringLiteral("asgSetDCP"));
    asgSetDCP->setColCount(3);
    // Two rows only until FormShow sets the real count; the first row and the first column are
    // fixed headers.
    asgSetDCP->setRowCount(2);
    asgSetDCP->setFixedRows(1);
    asgSetDCP->setFixedCols(1);
    asgSetDCP->setDefaultRowHeight(21);
    asgSetDCP->setEditable(true);
    int gridWidth = 4;
    for (int col = 0; col < 3; ++col)
        gridWidth += kDcpColumnWidths[col];
    asgSetDCP->setLaidOutWidths({kDcpColumnWidths[0], kDcpColumnWidths[1], kDcpColumnWidths[2]});
    // setCell takes the column first, so these are the three headers in row 0.
    asgSetDCP->setCell(0, 0, QStringLiteral("Spectrometer"));
    asgSetDCP->setCell(1, 0, QStringLiteral("Inttime [ms]"));
    asgSetDCP->setCell(2, 0, QStringLiteral("Nr of Averages"));
    asgSetDCP->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                       QColor &textColor) {
        asgSetDCPGetCellColor(row, col, state, brush, font, textColor);
    };
    asgSetDCP->setGeometry(kDcpGridLeft, kDcpGridTop, gridWidth, 100);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // CheckCells is registered as the check for OK, which is routed through platform::OkClick
    // rather than straight to accept.
    platform::SetOkCheck(this, [this] { return CheckCells(); });
    setFixedWidth(kDcpGridLeft * 2 + gridWidth);

    if (!frmSetDCP)
        frmSetDCP = this;
}

TfrmSetDCP::~TfrmSetDCP()
{
    if (frmSetDCP == this)
        frmSetDCP = nullptr;
}

void TfrmSetDCP::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSetDCP::FormShow()
{
    // Clamped so a bad channel count cannot index past MeasConfigs or DeviceConfigs.
    const int channels = std::clamp<int>(global.NrOfChannels, 0, MaxChannels);
    asgSetDCP->setRowCount(channels + 1);
    const SetDCPLayout l = SetDCPLayoutFor(asgSetDCP->rowCount(), asgSetDCP->defaultRowHeight());
    asgSetDCP->resize(asgSetDCP->width(), l.gridHeight);
    const int buttonWidth = 75;
    // Each 75-wide button sits 8 pixels to one side of the form's centre.
    btnOk->setGeometry(width() / 2 - buttonWidth - 8, l.buttonTop, buttonWidth, 25);
    btnCancel->setGeometry(width() / 2 + 8, l.buttonTop, buttonWidth, 25);
    setFixedHeight(l.formHeight);

    rowInstruments.take();
    // Row k + 1 shows channel k, with the integration time given to 2 decimals.
    for (int k = 0; k < channels; ++k) {
        const MeasConfig &m = global.MeasConfigs[k];
        asgSetDCP->setCell(0, k + 1, FixedText(global.DeviceConfigs[k].FriendlyName));
        asgSetDCP->setCell(1, k + 1, kit::FixedText(m.IntegrationTime, 2));
        asgSetDCP->setCell(2, k + 1, QString::number(m.NrOfAverages));
    }
    FitSetupGrid(*this, *asgSetDCP, kDcpGridLeft * 2 + 4 + kDcpColumnWidths[0] + kDcpColumnWidths[1] + kDcpColumnWidths[2],
                 *btnOk, *btnCancel);
}

bool TfrmSetDCP::CheckCells()
{
    platform::Grid &grid = *asgSetDCP;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        // Inactive channels and channels without a grid row are not checked.
        if (!ChannelIsActive(ch) || row < 1 || row >= grid.rowCount())
            continue;
        const auto channel = static_cast<uint8_t>(ch);
        // Within a row the integration time is tested before the averages, and the first failure
        // ends the whole check.
        if (!CheckCell(grid, 1, row, IntegrationTimeRule(channel)) || !CheckCell(grid, 2, row, AveragesRule()))
            return false;
    }
    return true;
}

void TfrmSetDCP::asgSetDCPGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                       QColor &textColor) const
{
    SetupGridCellColor(row, col, 0, brush, textColor, &rowInstruments);
}

} // namespace core
