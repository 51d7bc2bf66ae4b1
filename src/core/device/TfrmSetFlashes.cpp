#include "core/device/TfrmSetFlashes.h"

#include "core/device/setupgrid.h"
#include "platform/grid.h"
#include "state/global.h"

#include <QPushButton>

namespace core {

TfrmSetFlashes *frmSetFlashes = nullptr;

ChannelGridLayout ChannelGridLayoutFor(int rows)
{
    ChannelGridLayout l{};
    l.gridHeight = SetupGridHeight(rows);
    l.buttonTop = l.gridHeight + 20;
    l.formHeight = l.buttonTop + 70;
    l.sweepTop = l.buttonTop - 16;
    return l;
}

TfrmSetFlashes::TfrmSetFlashes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetFlashes"));
    setWindowTitle(QStringLiteral("Set NrOfFlashes "));

    asgSetFlashes = new platform::Grid(this);
    asgSetFlashes->setObjectName(QStringLiteral("asgSetFlashes"));
    asgSetFlashes->setColCount(2);
    asgSetFlashes->setRowCount(2);
    asgSetFlashes->setFixedRows(1);
    asgSetFlashes->setFixedCols(1);
    asgSetFlashes->setDefaultRowHeight(21);
    asgSetFlashes->setEditable(true);
    asgSetFlashes->setColumnWidth(0, 120);
    asgSetFlashes->setColumnWidth(1, 70);
    asgSetFlashes->setCell(0, 0, QStringLiteral("Spectrometer"));
    asgSetFlashes->setCell(1, 0, QStringLiteral("NrOfFlashes"));
    asgSetFlashes->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                           QColor &textColor) {
        asgSetFlashesGetCellColor(row, col, state, brush, font, textColor);
    };
    const int gridWidth = 120 + 70 + 4;
    asgSetFlashes->setGeometry(8, 8, gridWidth, 100);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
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
    ResetGridRows(*asgSetFlashes, channels + 1);
    const ChannelGridLayout l = ChannelGridLayoutFor(asgSetFlashes->rowCount());
    asgSetFlashes->resize(asgSetFlashes->width(), l.gridHeight);
    btnOK->setGeometry(width() / 2 - 83, l.buttonTop, 75, 25);
    btnCancel->setGeometry(width() / 2 + 8, l.buttonTop, 75, 25);
    setFixedHeight(l.formHeight);

    for (int k = 0; k < channels; ++k) {
        asgSetFlashes->setCell(0, k + 1, FixedText(global.DeviceConfigs[k].FriendlyName));
        asgSetFlashes->setCell(1, k + 1, QString::number(global.MeasConfigs[k].StrobeControl));
    }
}

void TfrmSetFlashes::asgSetFlashesGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                               QColor &textColor) const
{
    SetupGridCellColor(row, col, 0, brush, textColor);
}

} // namespace core
