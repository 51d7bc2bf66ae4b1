/*
 * Builds the PWM dialog: a three-column grid of spectrometer name, duty cycle and frequency, and a
 * sweep group holding a period spin box and an Enable box. The constructor hides the sweep group
 * and nothing here shows it. FormShow runs on every show. It lays the grid out for the current
 * channels, moves the sweep group to the top the layout reports, retakes rowInstruments and fills
 * row k+1 from channel k's name, PwmDuty and PwmFrequency. OK passes through CheckPwmValues. The
 * first instance becomes frmSetPWM.
 */
#include "core/device/TfrmSetPWM.h"

#include "core/device/outputs.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <QSpinBox>

namespace core {

TfrmSetPWM *frmSetPWM = nullptr;

namespace {

// The three column widths, 120 + 121 + 122, plus 4, give 367. FormShow passes 16 more, 383, to
// FitSetupGrid.
constexpr int kPwmGridWidth = 4 + 120 + 121 + 122;

} // namespace

TfrmSetPWM::TfrmSetPWM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetPWM"));
    setWindowTitle(QStringLiteral("Set Pulse Width Modulation"));

    asgSetPWM = new platform::Grid(this);
    const int gridWidth = SetUpGrid(*asgSetPWM, QStringLiteral("asgSetPWM"),
                                    {{"Spectrometer", 120}, {"Duty Cycle (0 - 100) [%]", 121}, {"Freq (500 - 300000) [Hz]", 122}}, 1);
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
    // The sweep period runs from 1 to 3600 seconds and starts at 30.
    SpinEdit1->setRange(1, 3600);
    SpinEdit1->setValue(30);
    sweep->addWidget(SpinEdit1);
    sweep->addWidget(new QLabel(QStringLiteral("sec"), GroupBox1));
    chkenable = new QCheckBox(QStringLiteral("Enable"), GroupBox1);
    chkenable->setObjectName(QStringLiteral("chkenable"));
    sweep->addWidget(chkenable);
    GroupBox1->setGeometry(8, 0, gridWidth, 50);
    GroupBox1->setVisible(false);

    AddOkCancel(*this, btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    platform::SetOkCheck(this, [this] { return CheckPwmValues(); });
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
    const ChannelGridLayout l = LayOutChannelGrid(*this, *asgSetPWM, *btnOK, *btnCancel);
    // Only the vertical position follows the layout; x stays at the 8 set in the constructor.
    GroupBox1->move(GroupBox1->x(), l.sweepTop);
    rowInstruments.take();
    for (int k = 0; k < channels; ++k) {
        asgSetPWM->setCell(0, k + 1, FixedText(global.DeviceConfigs[k].FriendlyName));
        asgSetPWM->setCell(1, k + 1, QString::number(global.PwmDuty[k]));
        asgSetPWM->setCell(2, k + 1, QString::number(global.PwmFrequency[k]));
    }
    FitSetupGrid(*this, *asgSetPWM, 16 + kPwmGridWidth, *btnOK, *btnCancel);
}

bool TfrmSetPWM::CheckPwmValues()
{
    // A checked Enable box lets OK through without looking at any cell, even though the box sits
    // in a hidden group.
    if (chkenable->isChecked())
        return true;  // the sweep takes no cell
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        if (!ChannelIsActive(ch) || row < 1 || row >= asgSetPWM->rowCount())
            continue;
        // Channels are walked in order, with the duty checked before the frequency. A row with
        // both cells out of range therefore refuses the duty cell, and the first refusal ends the
        // check.
        if (!CheckCell(*asgSetPWM, 1, row, PwmDutyRule()) || !CheckCell(*asgSetPWM, 2, row, PwmFrequencyRule()))
            return false;
    }
    return true;
}

void TfrmSetPWM::asgSetPWMGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                       QColor &textColor) const
{
    // Colouring is left to the setup-grid rule shared with the flashes dialog, which is handed the
    // current row map.
    SetupGridCellColor(row, col, 0, brush, textColor, &rowInstruments);
}

} // namespace core
