#include "core/device/TfrmSetPWM.h"

#include "core/device/TfrmSetFlashes.h"
#include "core/device/setupgrid.h"
#include "platform/grid.h"
#include "state/global.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace core {

TfrmSetPWM *frmSetPWM = nullptr;

namespace {

constexpr int kColumnWidths[3] = {120, 121, 122};

} // namespace

TfrmSetPWM::TfrmSetPWM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetPWM"));
    setWindowTitle(QStringLiteral("Set Pulse Width Modulation"));

    asgSetPWM = new platform::Grid(this);
    asgSetPWM->setObjectName(QStringLiteral("asgSetPWM"));
    asgSetPWM->setColCount(3);
    asgSetPWM->setRowCount(2);
    asgSetPWM->setFixedRows(1);
    asgSetPWM->setFixedCols(1);
    asgSetPWM->setDefaultRowHeight(21);
    asgSetPWM->setEditable(true);
    int gridWidth = 4;
    for (int col = 0; col < 3; ++col) {
        asgSetPWM->setColumnWidth(col, kColumnWidths[col]);
        gridWidth += kColumnWidths[col];
    }
    asgSetPWM->setCell(0, 0, QStringLiteral("Spectrometer"));
    asgSetPWM->setCell(1, 0, QStringLiteral("Duty Cycle (0 - 100) [%]"));
    asgSetPWM->setCell(2, 0, QStringLiteral("Freq (500 - 300000) [Hz]"));
    asgSetPWM->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                       QColor &textColor) {
        asgSetPWMGetCellColor(row, col, state, brush, font, textColor);
    };
    asgSetPWM->setGeometry(8, 8, gridWidth, 100);

    GroupBox1 = new QGroupBox(QStringLiteral("Sinusoidal duty cycle 10-90%, f=max"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *sweep = new QHBoxLayout(GroupBox1);
    sweep->addWidget(new QLabel(QStringLiteral("T = "), GroupBox1));
    SpinEdit1 = new QSpinBox(GroupBox1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 3600);
    SpinEdit1->setValue(30);
    sweep->addWidget(SpinEdit1);
    sweep->addWidget(new QLabel(QStringLiteral("sec"), GroupBox1));
    chkenable = new QCheckBox(QStringLiteral("Enable"), GroupBox1);
    chkenable->setObjectName(QStringLiteral("chkenable"));
    sweep->addWidget(chkenable);
    GroupBox1->setGeometry(8, 0, gridWidth, 50);
    GroupBox1->setVisible(false);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedWidth(16 + gridWidth);

    if (!frmSetPWM)
        frmSetPWM = this;
}

TfrmSetPWM::~TfrmSetPWM()
{
    if (frmSetPWM == this)
        frmSetPWM = nullptr;
}

void TfrmSetPWM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSetPWM::FormShow()
{
    const int channels = ChannelCount();
    ResetGridRows(*asgSetPWM, channels + 1);
    const ChannelGridLayout l = ChannelGridLayoutFor(asgSetPWM->rowCount());
    asgSetPWM->resize(asgSetPWM->width(), l.gridHeight);
    GroupBox1->move(GroupBox1->x(), l.sweepTop);
    btnOK->setGeometry(width() / 2 - 83, l.buttonTop, 75, 25);
    btnCancel->setGeometry(width() / 2 + 8, l.buttonTop, 75, 25);
    setFixedHeight(l.formHeight);

    for (int k = 0; k < channels; ++k) {
        asgSetPWM->setCell(0, k + 1, FixedText(global.DeviceConfigs[k].FriendlyName));
        asgSetPWM->setCell(1, k + 1, QString::number(global.PwmDuty[k]));
        asgSetPWM->setCell(2, k + 1, QString::number(global.PwmFrequency[k]));
    }
}

void TfrmSetPWM::asgSetPWMGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                       QColor &textColor) const
{
    SetupGridCellColor(row, col, 0, brush, textColor);
}

} // namespace core
