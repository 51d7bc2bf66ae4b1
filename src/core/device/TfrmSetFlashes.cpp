/*
 * Builds the strobe flashes dialog: a grid with one header row and two columns, spectrometer name
 * and flashes count, plus OK and Cancel, where OK passes through CheckFlashes. Each time the
 * dialog shows, FormShow lays the grid out for the current channel count and retakes
 * rowInstruments. It then fills row k+1 from channel k's name and StrobeControl. Both the check
 * and the cell colouring look rows up through rowInstruments. The first instance becomes
 * frmSetFlashes.
 */
#include "core/device/TfrmSetFlashes.h"

#include "core/device/outputs.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"

#include <QPushButton>
#include <algorithm>

namespace core {

TfrmSetFlashes *frmSetFlashes = nullptr;

namespace {

// The two column widths, 120 and 70, plus 4. FormShow passes 16 more than this, 210, to
// FitSetupGrid.
constexpr int kFlashesGridWidth = 4 + 120 + 70;

} // namespace

TfrmSetFlashes::TfrmSetFlashes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetFlashes"));
    setWindowTitle(QStringLiteral("Set NrOfFlashes "));

    asgSetFlashes = new platform::Grid(this);
    const int gridWidth = SetUpGrid(*asgSetFlashes, QStringLiteral("asgSetFlashes"), {{"Spectrometer", 120}, {"NrOfFlashes", 70}}, 1);
    asgSetFlashes->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                           QColor &textColor) {
        asgSetFlashesGetCellColor(row, col, state, brush, font, textColor);
    };
    asgSetFlashes->setGeometry(8, 8, gridWidth, 100);
    AddOkCancel(*this, btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    platform::SetOkCheck(this, [this] { return CheckFlashes(); });
    setFixedWidth(16 + gridWidth);

    if (!frmSetFlashes)
        frmSetFlashes = this;
}

TfrmSetFlashes::~TfrmSetFlashes()
{
    if (frmSetFlashes == this)
        frmSetFlashes = nullptr;
}

void TfrmSetFlashes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSetFlashes::FormShow()
{
    const int channels = ChannelCount();
    LayOutChannelGrid(*this, *asgSetFlashes, *btnOK, *btnCancel);
    // Retaken on every show, before the rows are filled, so the row map follows the channels as
    // they are at that moment.
    rowInstruments.take();
    for (int k = 0; k < channels; ++k) {
        asgSetFlashes->setCell(0, k + 1, FixedText(global.DeviceConfigs[k].FriendlyName));
        asgSetFlashes->setCell(1, k + 1, QString::number(global.MeasConfigs[k].StrobeControl));
    }
    FitSetupGrid(*this, *asgSetFlashes, 16 + kFlashesGridWidth, *btnOK, *btnCancel);
}

bool TfrmSetFlashes::CheckFlashes()
{
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        // Inactive channels are skipped, and so are rows outside 1 .. rowCount-1, row 0 being the
        // header. The first active channel whose flashes cell fails StrobeFlashesRule ends the
        // check with false.
        if (ChannelIsActive(ch) && row >= 1 && row < asgSetFlashes->rowCount() &&
            !CheckCell(*asgSetFlashes, 1, row, StrobeFlashesRule()))
            return false;
    }
    return true;
}

void TfrmSetFlashes::asgSetFlashesGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                               QColor &textColor) const
{
    // Colouring is left to the setup-grid rule shared with the PWM dialog, which is handed the
    // current row map.
    SetupGridCellColor(row, col, 0, brush, textColor, &rowInstruments);
}

} // namespace core
