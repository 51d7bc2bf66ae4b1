/*
 * Runs the "External Trigger Setting" dialog: a grid with a header row and one row per device,
 * holding name, enable, scans per trigger, save, edge and level. Each time the dialog is shown,
 * FormShow fills and sizes it from core::global and takes the rowInstruments snapshot that later
 * steps use to find a channel's row. CheckScans is the OK check, and ProcessChanges writes the
 * rows back into MeasConfigs, ScansPerTrigger and ExtTrigSaveSpectrum. In sync mode the edge and
 * level columns are hidden, the three notes are shown, and only the master's trigger settings are
 * read.
 */
#include "core/acquisition/TfrmExtTrig.h"

#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace core {

TfrmExtTrig *frmExtTrig = nullptr;

namespace {

// The widths of the six columns in grid order; sync mode uses the first four.
constexpr int kTriggerColumnWidths[6] = {120, 69, 66, 85, 82, 83};
constexpr int kTriggerGridLeft = 8;

// The signed count of scans per trigger (-1: until stopped).
QString scansText(int ch)
{
    // ScansPerTrigger holds the count unsigned. Read as a signed 16-bit value, 65535 shows as -1.
    return QString::number(static_cast<int16_t>(global.ScansPerTrigger[ch]));
}

// Scans per trigger: 1..32767, and -1 (until stopped) where a run may go on.
kit::FieldRule scansPerTriggerRule(bool continuousAllowed)
{
    kit::FieldRule rule = kit::FieldRule::Whole(1, 32767);
    // -1 is added on its own rather than widening the range, so 0 and other negatives stay
    // refused.
    if (continuousAllowed)
        rule.orAlso(-1);
    return rule;
}

} // namespace

ExtTrigLayout ExtTrigLayoutFor(int rows, bool sync)
{
    ExtTrigLayout l{};
    l.columns = sync ? 4 : 6;
    l.gridWidth = 4;
    for (int col = 0; col < l.columns; ++col)
        l.gridWidth += kTriggerColumnWidths[col];
    l.gridHeight = SetupGridHeight(rows);
    for (int i = 0; i < 3; ++i)
        l.labelTops[i] = l.gridHeight + 5 + 16 * i;
    l.buttonTop = l.gridHeight + 60;
    l.formHeight = l.buttonTop + 80;
    return l;
}

TfrmExtTrig::TfrmExtTrig(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExtTrig"));
    setWindowTitle(QStringLiteral("External Trigger Setting"));

    asgSetExtTrig = new platform::Grid(this);
    SetUpGrid(*asgSetExtTrig, QStringLiteral("asgSetExtTrig"),
              {{"Spectrometer", kTriggerColumnWidths[0]}, {"Enable", kTriggerColumnWidths[1]}, {"NrOfScans", kTriggerColumnWidths[2]},
               {"Save Spectrum", kTriggerColumnWidths[3]}, {"Edge Triggered", kTriggerColumnWidths[4]}, {"Level Triggered", kTriggerColumnWidths[5]}},
              1);
    asgSetExtTrig->OnCheckBoxClick = [this](int col, int row, bool state) { asgSetExtTrigCheckBoxClick(col, row, state); };
    asgSetExtTrig->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                           QColor &textColor) {
        asgSetExtTrigGetCellColor(row, col, state, brush, font, textColor);
    };

    Label1 = new QLabel(QStringLiteral("Note: In SYNC mode, only the Master spectrometer should be enabled for External Triggering"), this);
    Label2 = new QLabel(QStringLiteral("The other spectrometer channels are triggered by the Master, via a SYNC cable (see also Setup-Hardware)"), this);
    Label3 = new QLabel(this);
    Label1->setObjectName(ui::Label1);
    Label2->setObjectName(ui::Label2);
    Label3->setObjectName(ui::Label3);

    AddOkCancel(*this, btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    // CheckScans is registered as the OK check for OkClick.
    platform::SetOkCheck(this, [this] { return CheckScans(); });

    if (!frmExtTrig)
        frmExtTrig = this;
}

TfrmExtTrig::~TfrmExtTrig()
{
    if (frmExtTrig == this)
        frmExtTrig = nullptr;
}

void TfrmExtTrig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // Placed again once the rows gave the dialog its size (it was placed at its previous size).
    if (!testAttribute(Qt::WA_Moved))
        adjustPosition(parentWidget());
}

void TfrmExtTrig::FormShow()
{
    const Global &g = global;
    // The driver's device count is clamped to 0..MaxChannels, and the sync layout needs at least
    // two devices.
    const int n = std::clamp<int32_t>(platform::QVX_GetNrOfDevices(), 0, MaxChannels);
    const bool sync = n > 1 && g.SyncMode;
    // The extra row is the header.
    ResetGridRows(*asgSetExtTrig, n + 1);
    const ExtTrigLayout l = ExtTrigLayoutFor(asgSetExtTrig->rowCount(), sync);
    // The edge and level cells stay filled behind hidden columns.
    asgSetExtTrig->setColumnHidden(ColEdge, sync);
    asgSetExtTrig->setColumnHidden(ColLevel, sync);
    asgSetExtTrig->setGeometry(kTriggerGridLeft, 0, l.gridWidth, l.gridHeight);
    Label3->setText(QStringLiteral("In the current setup, Spectrometer \"") + DeviceFriendlyName(g.SyncMaster) +
                    QStringLiteral("\" has been assigned as Master"));
    int contentWidth = l.gridWidth;
    QLabel *labels[3] = {Label1, Label2, Label3};
    for (int i = 0; i < 3; ++i) {
        labels[i]->adjustSize();
        labels[i]->move(kTriggerGridLeft, l.labelTops[i]);
        labels[i]->setVisible(sync);
        if (sync)
            contentWidth = std::max(contentWidth, labels[i]->width());
    }
    // The form is as wide as the wider of the grid and (in sync mode only) the notes, plus the
    // grid's left margin on both sides.
    const int formWidth = contentWidth + 2 * kTriggerGridLeft;
    PlaceOkCancel(*btnOK, *btnCancel, formWidth, l.buttonTop);
    setFixedSize(formWidth, l.formHeight);

    // Taken before the rows are filled; rowOf later maps each channel to the row filled for it
    // here.
    rowInstruments.take();
    for (int k = 0; k < std::min(n, ChannelCount()); ++k) {
        const int row = k + 1;
        const MeasConfig &m = g.MeasConfigs[k];
        asgSetExtTrig->setCell(ColName, row, FixedText(g.DeviceConfigs[k].FriendlyName));
        asgSetExtTrig->addCheckBox(ColEnable, row, ExternalTriggerMode(m));
        asgSetExtTrig->setCell(ColScans, row, scansText(k));
        asgSetExtTrig->addCheckBox(ColSave, row, g.ExtTrigSaveSpectrum[k]);
        asgSetExtTrig->addCheckBox(ColEdge, row, m.TriggerSourceType == SourceEdge);
        // Level is ticked exactly when edge is not, so one of the pair is always ticked.
        asgSetExtTrig->addCheckBox(ColLevel, row, m.TriggerSourceType != SourceEdge);
    }
    FitSetupGrid(*this, *asgSetExtTrig, formWidth, *btnOK, *btnCancel);
}

bool TfrmExtTrig::CheckScans()
{
    platform::Grid &grid = *asgSetExtTrig;
    const bool sync = global.SyncMode;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        // A channel without a row in the snapshot, or whose row lies beyond the grid, is passed
        // over.
        if (row < 1 || row >= grid.rowCount())
            continue;
        // The rows whose number is taken: the master's in sync mode, else the active channels'
        // with an edge trigger (a level trigger takes one scan).
        if (sync ? ch != global.SyncMaster : !ChannelIsActive(ch) || !CellChecked(grid, ColEdge, row))
            continue;
        // Stops at the first refused cell; -1 is accepted only outside sync mode.
        if (!CheckCell(grid, ColScans, row, scansPerTriggerRule(!sync)))
            return false;
    }
    return true;
}

void TfrmExtTrig::asgSetExtTrigCheckBoxClick(int col, int row, bool state)
{
    const int ch = row - 1;
    // The header row gives ch = -1 and is ignored. In sync mode the pair is hidden and clicks
    // change nothing.
    if (global.SyncMode || ch < 0 || ch >= ChannelCount() || (col != ColEdge && col != ColLevel))
        return;
    // Edge and level exclude each other; a level trigger takes one scan.
    const bool edge = col == ColEdge ? state : !state;
    // Unticking Edge ticks Level and writes "1". Ticking Edge again unticks Level and restores the
    // count stored in ScansPerTrigger, not one typed earlier.
    asgSetExtTrig->addCheckBox(col == ColEdge ? ColLevel : ColEdge, row, !state);
    asgSetExtTrig->setCell(ColScans, row, edge ? scansText(ch) : QStringLiteral("1"));
}

void TfrmExtTrig::asgSetExtTrigGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                            QColor &textColor) const
{
    SetupGridCellColor(row, col, ColName, brush, textColor, &rowInstruments);
}

void TfrmExtTrig::ProcessChanges(int, bool &anyEnabled)
{
    Global &g = global;
    // The first parameter is unused. anyEnabled ends true when any enable box that was read is
    // ticked.
    anyEnabled = false;
    const platform::Grid &grid = *asgSetExtTrig;
    // Each channel reads the row of its instrument; one that came while the dialog was open has
    // none and keeps what it had.
    auto takeEnable = [&](int ch, int row) {
        MeasConfig &m = g.MeasConfigs[ch];
        const bool enabled = CellChecked(grid, ColEnable, row);
        m.TriggerMode = enabled ? TriggerHardware : TriggerSoftware;
        // The source is external either way; the box only chooses between hardware and software
        // triggering.
        m.TriggerSource = SourceExternal;
        anyEnabled = anyEnabled || enabled;
    };
    // Scans per trigger: 1..32767, and -1 (until stopped) where allowed; anything else is ignored.
    auto takeScans = [&](int ch, int row, bool continuousAllowed) {
        // A cell text outside the rule leaves ScansPerTrigger as it was.
        const kit::TypedValue n = kit::ReadTyped(grid.cell(ColScans, row), scansPerTriggerRule(continuousAllowed));
        if (n.taken())
            g.ScansPerTrigger[ch] = static_cast<uint16_t>(static_cast<int16_t>(n.whole()));
    };

    if (g.SyncMode) {
        const int master = g.SyncMaster;
        for (int ch = 0; ch < ChannelCount(); ++ch) {
            const int row = rowInstruments.rowOf(ch);
            if (row < 1)
                continue;
            // Only the master's enable, scans and trigger type are read, but every channel with a
            // row takes its save box.
            if (ch == master) {
                takeEnable(ch, row);
                takeScans(ch, row, false);
                g.MeasConfigs[ch].TriggerSourceType = CellChecked(grid, ColEdge, row) ? SourceEdge : SourceLevel;
            }
            g.ExtTrigSaveSpectrum[ch] = CellChecked(grid, ColSave, row);
        }
        if (master < MaxChannels)
            g.ScansPerTrigger.fill(g.ScansPerTrigger[master]);
        return;
    }

    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        // Inactive channels keep all their settings.
        if (!ChannelIsActive(ch) || row < 1)
            continue;
        takeEnable(ch, row);
        takeScans(ch, row, true);
        g.ExtTrigSaveSpectrum[ch] = CellChecked(grid, ColSave, row);
        if (CellChecked(grid, ColEdge, row)) {
            g.MeasConfigs[ch].TriggerSourceType = SourceEdge;
        } else {
            g.MeasConfigs[ch].TriggerSourceType = SourceLevel;
            // A level trigger takes one scan; it is written to the globals and to the cell so the
            // grid shows what was stored.
            g.ScansPerTrigger[ch] = 1;
            asgSetExtTrig->setCell(ColScans, row, QStringLiteral("1"));
        }
    }
}

} // namespace core
