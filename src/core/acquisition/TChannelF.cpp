/*
 * Runs the "Active Channels" dialog and applies its choices to core::global. One TChannelF is kept
 * in ChannelF and reused. SelectActiveChannels fills the boxes from the globals, sizes the dialog
 * for NrOfChannels and runs it modally. It then maps the ticks through a GridRowInstruments
 * snapshot to the channels present now and writes them with applyBoxes. Afterwards the peak tracer
 * and main window are updated, whether or not anything changed.
 */
#include "core/acquisition/TChannelF.h"

#include "core/acquisition/correctionoptions.h"
#include "core/device/setupgrid.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>

namespace core {

TChannelF *ChannelF = nullptr;

namespace {

constexpr int kBoxSpacing = 24;
constexpr int kBevelTop = 8;
constexpr int kTracerChannels = 3;  // the peak tracer's channel group: Master, Slave1, Slave2

int activeCount()
{
    // With flags of 0 and 1, as applyBoxes writes them, the sum is the number of active channels.
    int n = 0;
    for (int16_t a : global.ChannelActive)
        n += a;
    return n;
}

// Step 5 of the dialog: the boxes become the active flags.
void applyBoxes(const PerChannel<bool> &checked)
{
    Global &g = global;
    bool changed = false;
    // Every box is compared, hidden ones included, before any flag is written.
    for (int k = 0; k < MaxChannels; ++k)
        changed = changed || checked[k] != (g.ChannelActive[k] == 1);
    // Boxes of channels beyond NrOfChannels are hidden and never make a channel active.
    for (int k = 0; k < MaxChannels; ++k)
        g.ChannelActive[k] = (k == 0 || k < g.NrOfChannels) && checked[k] ? 1 : 0;

    // This runs on every OK, whether or not the selection changed.
    DisableSubtractDarkWithoutDarks();

    if (changed) {
        ComputeWavelengthRange(false);
        ComputeDisplayPixels();
    }
}

} // namespace

ChannelFLayout ChannelFLayoutFor(int channels)
{
    ChannelFLayout l{};
    // Two channels give a bevel of 57, OK at 80 and a form of 144; one channel gives 33, 56 and
    // 120.
    l.bevelHeight = (channels - 1) * kBoxSpacing + 33;
    l.okTop = l.bevelHeight + 23;
    l.formHeight = l.bevelHeight + 87;
    return l;
}

TChannelF::TChannelF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChannelF"));
    setWindowTitle(QStringLiteral("Active Channels"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(185);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    QCheckBox **members[] = {&CbMaster, &CbSlave1, &CbSlave2, &CbSlave3, &CbSlave4, &CbSlave5, &CbSlave6, &CbSlave7};
    for (int k = 0; k < MaxChannels; ++k) {
        auto *box = new QCheckBox(this);
        box->setObjectName(k == 0 ? QStringLiteral("CbMaster") : QStringLiteral("CbSlave%1").arg(k));
        // Box k's top is 16 + 24k in the dialog, for example 64 for CbSlave2.
        box->setGeometry(24, kBevelTop + 8 + k * kBoxSpacing, 140, 17);
        *members[k] = box;
    }
    okbtn = new QPushButton(QStringLiteral("OK"), this);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    okbtn->setDefault(true);
    connect(okbtn, &QPushButton::clicked, this, &QDialog::accept);

    // Only the first dialog created becomes ChannelF, and only that one clears it when destroyed.
    if (!ChannelF)
        ChannelF = this;
}

TChannelF::~TChannelF()
{
    if (ChannelF == this)
        ChannelF = nullptr;
}

PerChannel<QCheckBox *> TChannelF::boxes() const
{
    return {CbMaster, CbSlave1, CbSlave2, CbSlave3, CbSlave4, CbSlave5, CbSlave6, CbSlave7};
}

void SelectActiveChannels()
{
    Global &g = global;
    if (!ChannelF)
        ChannelF = new TChannelF;
    TChannelF &form = *ChannelF;
    const PerChannel<QCheckBox *> boxes = form.boxes();

    // Taken before the dialog: the channel that was the only active one, or -1.
    int single = -1;
    if (activeCount() == 1)
        for (int k = 0; k < MaxChannels; ++k)
            if (g.ChannelActive[k] == 1)
                single = k;

    for (int k = 0; k < MaxChannels; ++k) {
        boxes[k]->setText(g.ChannelNames[k]);
        boxes[k]->setChecked(g.ChannelActive[k] == 1);
        // Uses the same rule as applyBoxes, so hidden boxes cannot switch channels on.
        boxes[k]->setVisible(k == 0 || k < g.NrOfChannels);
    }
    const ChannelFLayout l = ChannelFLayoutFor(g.NrOfChannels);
    form.Bevel1->setGeometry(8, kBevelTop, form.width() - 16, l.bevelHeight);
    form.okbtn->setGeometry((form.width() - 75) / 2, l.okTop, 75, 25);
    form.setFixedHeight(l.formHeight);

    GridRowInstruments rows;
    // Records rows against instruments before the dialog runs, so toChannelsNow can move each tick
    // to its instrument's current channel afterwards.
    rows.take();
    if (platform::ShowModal(&form, form.windowTitle()) == platform::mrOk) {
        // Each box goes to its instrument's channel now: devices may have come or gone meanwhile.
        PerChannel<bool> ticked{};
        PerChannel<bool> active{};
        for (int k = 0; k < MaxChannels; ++k) {
            ticked[k] = boxes[k]->isChecked();
            active[k] = g.ChannelActive[k] == 1;
        }
        applyBoxes(rows.toChannelsNow(ticked, active));
    }

    if (MainUi().checked(ui::PeakTracer1))
        CallHook(hooks.ShowPeakTracer);
    // The tracer's channel group holds its selected item's index as text; it offers Master, Slave1
    // and Slave2 only.
    if (single >= 0 && single < kTracerChannels && activeCount() > 1)
        MainUi().setText(ui::LADForm_rdgChannel, QString::number(single));
    ConfigureMainWindow(false);
}

} // namespace core
