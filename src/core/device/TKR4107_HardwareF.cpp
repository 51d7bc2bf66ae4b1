/*
 * Implements the hardware setup dialog: a grid with one row per detected device (serial, detector,
 * pixels, range, name, activation, and with two or more devices a MasterSync column), plus the
 * sync box, the TCD1304 mode radios and a TEC set-point edit. FormShow fills the widgets from the
 * global device state, and fitToFont sizes them to the font. The OK button runs SyncConflict and
 * the field rules. ProcessChanges then writes names, prescan mode, set points, activation and sync
 * roles back to the global state and the drivers. Hardware1Click shows the dialog and applies its
 * changes. Use16bitADCin14bitmode1Click toggles the ADC resolution and rescales the scope data.
 */
#include "core/device/TKR4107_HardwareF.h"

#include "core/device/detectorlimits.h"
#include "core/device/setupgrid.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace core {

TKR4107_HardwareF *KR4107_HardwareF = nullptr;

namespace {

constexpr int kHardwareGridLeft = 4;
constexpr int kHardwareGridTop = 0;
constexpr int kHardwareColumnWidths[7] = {80, 80, 77, 85, 168, 60, 60};
const char *const kTitles[7] = {"Serial Number", "Detector", "Nr Of Pixels", "Full Range [nm]", "Name", "Activated", "MasterSync "};
constexpr std::size_t kNameLength = sizeof(DeviceConfig::FriendlyName) - 1; // and a terminating zero

// A set point is offered only for a detector with TEC enabled and one of these four detector
// types.
bool hasCooledDetector(const DeviceConfig &d)
{
    const uint8_t t = d.DetectorType;
    return d.TecEnable != 0 &&
           (t == DetectorSonyILX554 || t == DetectorHam92xx || t == DetectorTCD1304 || t == DetectorSonyILX511);
}

// A zero or negative value from QVX_Activate is an error code, and it is shown as such by
// ProcessChanges.
bool validHandle(int32_t handle)
{
    return handle > 0 && handle != NoDevice;
}

// The master runs on a software trigger with the driver's sync mode on; slaves are set to a
// hardware trigger on the sync source and are not switched in the driver.
void makeMaster(int ch)
{
    Global &g = global;
    g.SyncMaster = static_cast<uint8_t>(ch);
    g.MeasConfigs[ch].TriggerMode = TriggerSoftware;
    g.MeasConfigs[ch].TriggerSource = SourceExternal;
    platform::QVX_SetSyncMode(g.DeviceHandles[ch], 1);
}

void makeSlave(int ch)
{
    global.MeasConfigs[ch].TriggerSource = SourceSync;
    global.MeasConfigs[ch].TriggerMode = TriggerHardware;
}

// Software trigger and the driver's sync mode off for every active channel.
void unsynchroniseActive()
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        g.MeasConfigs[ch].TriggerSource = SourceExternal;
        g.MeasConfigs[ch].TriggerMode = TriggerSoftware;
        platform::QVX_SetSyncMode(g.DeviceHandles[ch], 0);
    }
}

} // namespace

// Two or more devices add the MasterSync column and widen the layout. For example, 3 devices size
// the grid for 4 rows (header included); the buttons go 30 below the grid and the form ends 90
// below them.
HardwareLayout HardwareLayoutFor(int devices)
{
    HardwareLayout l{};
    const bool several = devices >= 2;
    l.columns = several ? 7 : 6;
    l.gridWidth = several ? 620 : 561;
    l.formWidth = several ? 628 : 570;
    l.toshibaLeft = several ? 480 : 410;
    l.gridHeight = SetupGridHeight(devices + 1);
    l.buttonTop = l.gridHeight + 30;
    l.formHeight = l.buttonTop + 90;
    l.syncTop = l.gridHeight + 5;
    l.setPointLabelTop = l.syncTop + 28;
    l.setPointEditTop = l.syncTop + 24;
    return l;
}

TKR4107_HardwareF::TKR4107_HardwareF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KR4107_HardwareF"));
    setWindowTitle(QStringLiteral("Setup Hardware "));

    asgHardware = new platform::Grid(this);
    SetUpGrid(*asgHardware, QStringLiteral("asgHardware"),
              {{kTitles[0], kHardwareColumnWidths[0]}, {kTitles[1], kHardwareColumnWidths[1]}, {kTitles[2], kHardwareColumnWidths[2]},
               {kTitles[3], kHardwareColumnWidths[3]}, {kTitles[4], kHardwareColumnWidths[4]}, {kTitles[5], kHardwareColumnWidths[5]},
               {kTitles[6], kHardwareColumnWidths[6]}},
              4);
    // Note the argument orders: the edit and colour callbacks pass (row, col), the check-box
    // callback (col, row).
    asgHardware->OnCanEditCell = [this](int row, int col, bool &canEdit) { asgHardwareCanEditCell(row, col, canEdit); };
    asgHardware->OnCheckBoxClick = [this](int col, int row, bool state) { asgHardwareCheckBoxClick(col, row, state); };
    asgHardware->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                         QColor &textColor) {
        asgHardwareGetCellColor(row, col, state, brush, font, textColor);
    };

    chkSYNC = new QCheckBox(QStringLiteral("Synchronize scans between all spectrometers"), this);
    chkSYNC->setObjectName(QStringLiteral("chkSYNC"));
    chkSYNC->resize(300, 21);

    rdgToshiba = new QGroupBox(this);
    rdgToshiba->setObjectName(QStringLiteral("rdgToshiba"));
    m_toshiba = new QButtonGroup(this);
    auto *toshibaLayout = new QVBoxLayout(rdgToshiba);
    int item = 0;
    // Button ids follow this order: 0 Pre-Scan, 1 Clear-Buffer. checkedId() gives -1 when neither
    // is checked.
    for (const char *text : {"Pre-Scan mode", "Clear-Buffer mode"}) {
        auto *button = new QRadioButton(QString::fromLatin1(text), rdgToshiba);
        m_toshiba->addButton(button, item++);
        toshibaLayout->addWidget(button);
    }
    rdgToshiba->resize(140, 64);

    lblSetPoint = new QLabel(QStringLiteral("Setpoint TEC [degr. C]:"), this);
    lblSetPoint->setObjectName(QStringLiteral("lblSetPoint"));
    lblSetPoint->resize(140, 17);
    edtSetPoint = new QLineEdit(this);
    edtSetPoint->setObjectName(QStringLiteral("edtSetPoint"));
    edtSetPoint->resize(57, 21);

    AddOkCancel(*this, btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // The set-point edit takes a float of at least -25, limited with the message given. The OK
    // check applies it into m_setpoint, and it is shown with one decimal.
    m_fields.add(edtSetPoint,
                 kit::FieldRule::Float().from(-25).limited().limitedAs(
                     QStringLiteral("Minimum Setpoint limited to -25 degr. C"), {}),
                 m_setpoint)
        .shownAs([](double t) { return kit::FixedText(t, 1); });
    platform::SetOkCheck(this, [this] { return m_fields.checkAndApply(); });

    // Only the instance that becomes KR4107_HardwareF installs the refresh hook.
    if (!KR4107_HardwareF) {
        KR4107_HardwareF = this;
        // A device change while the dialog is open shows the new devices.
        m_hooks.install(&Hooks::RefreshHardwareWindow, [this] {
            if (isVisible())
                FormShow();
        });
    }
}

TKR4107_HardwareF::~TKR4107_HardwareF()
{
    if (KR4107_HardwareF == this)
        KR4107_HardwareF = nullptr;
}

void TKR4107_HardwareF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // Placed again once the rows gave the dialog its size (it was placed at its previous size).
    if (!testAttribute(Qt::WA_Moved))
        adjustPosition(parentWidget());
}

int TKR4107_HardwareF::toshibaIndex() const
{
    return m_toshiba->checkedId();
}

void TKR4107_HardwareF::setToshibaIndex(int index)
{
    if (QAbstractButton *button = m_toshiba->button(index))
        button->setChecked(true);
}

int TKR4107_HardwareF::rowsInUse() const
{
    // The grid's header row is not counted, and the result stays within 0..ChannelCount.
    return std::clamp(asgHardware->rowCount() - 1, 0, ChannelCount());
}

void TKR4107_HardwareF::FormShow()
{
    Global &g = global;
    // A negative driver result counts as no device, and more than MaxChannels are cut to
    // MaxChannels.
    const int n = std::clamp<int32_t>(platform::QVX_GetNrOfDevices(), 0, MaxChannels);
    rdgToshiba->setVisible(false);
    lblSetPoint->setVisible(false);
    edtSetPoint->setVisible(false);

    const HardwareLayout l = HardwareLayoutFor(n);
    ResetGridRows(*asgHardware, n + 1);
    asgHardware->setColCount(l.columns);
    for (int col = 0; col < l.columns; ++col)
        asgHardware->setCell(col, 0, QString::fromLatin1(kTitles[col]));
    // All seven widths are passed even in the six-column layout.
    asgHardware->setLaidOutWidths(std::vector<int>(std::begin(kHardwareColumnWidths), std::end(kHardwareColumnWidths)));
    asgHardware->setGeometry(kHardwareGridLeft, kHardwareGridTop, l.gridWidth, l.gridHeight);
    PlaceOkCancel(*btnOK, *btnCancel, l.formWidth, l.buttonTop);
    chkSYNC->move(8, l.syncTop);
    rdgToshiba->move(l.toshibaLeft, l.syncTop);
    lblSetPoint->move(8, l.setPointLabelTop);
    edtSetPoint->move(150, l.setPointEditTop);
    setFixedSize(l.formWidth, l.formHeight);

    const int rows = std::min(n, ChannelCount());
    // With fewer than two devices sync cannot apply: the box is hidden and SyncMode is cleared at
    // once, before any OK.
    if (n < 2) {
        chkSYNC->setChecked(false);
        chkSYNC->setVisible(false);
        g.SyncMode = false;
    } else {
        chkSYNC->setVisible(true);
        chkSYNC->setChecked(g.SyncMode);
        // Only the first master in row order stays master; later ones become slaves, e.g. roles
        // master, slave, master become master, slave, slave.
        bool masterKept = false;
        for (int ch = 0; ch < rows; ++ch) {
            if (g.SyncRoles[ch] != RoleMaster)
                continue;
            if (masterKept)
                g.SyncRoles[ch] = RoleSlave;
            masterKept = true;
        }
    }

    for (int k = 0; k < rows; ++k) {
        const int row = k + 1;
        const DeviceConfig &d = g.DeviceConfigs[k];
        asgHardware->setCell(ColSerial, row, FixedText(g.SecureBlocks[k].SerialNumber));
        asgHardware->setCell(ColDetector, row, DetectorTypeName(d.DetectorType));
        // Each cooled row overwrites the set point, so the last cooled device's value is shown.
        // ShownSetpoint keeps it to detect an edit later.
        if (hasCooledDetector(d)) {
            lblSetPoint->setVisible(true);
            edtSetPoint->setVisible(true);
            ShownSetpoint = d.TecSetpoint;
            m_setpoint = d.TecSetpoint;
            m_fields.show();
        }
        if (d.DetectorType == DetectorTCD1304) {
            rdgToshiba->setVisible(true);
            // The radios show the global PrescanMode, not a per-device value: on selects id 0.
            setToshibaIndex(g.PrescanMode ? 0 : 1);
        }
        asgHardware->setCell(ColPixels, row, QString::number(d.NrPixels));
        asgHardware->setCell(ColRange, row, FullRangeText(static_cast<uint8_t>(k)));
        asgHardware->setCell(ColName, row, FixedText(d.FriendlyName));
        asgHardware->addCheckBox(ColActivated, row, g.ChannelActive[k] != 0);
        if (l.columns <= ColMasterSync)
            continue;
        switch (g.SyncRoles[k]) {
        case RoleSlave: asgHardware->addCheckBox(ColMasterSync, row, false); break;
        case RoleMaster: asgHardware->addCheckBox(ColMasterSync, row, true); break;
        // Fixed roles appear as text rather than a check box, and asgHardwareCanEditCell refuses
        // to edit "-" and "X" cells.
        case RoleFixedSlave: asgHardware->setCell(ColMasterSync, row, QStringLiteral("-")); break;
        case RoleFixedMaster: asgHardware->setCell(ColMasterSync, row, QStringLiteral("X")); break;
        default: break;
        }
    }
    fitToFont(l);
}

void TKR4107_HardwareF::fitToFont(const HardwareLayout &l)
{
    // The grid's columns, the sync box and the detector mode's radio texts as wide as the font
    // needs; the form follows, at least as laid out.
    const int gridWidth = asgHardware->fitColumns();
    asgHardware->resize(gridWidth, l.gridHeight);
    lblSetPoint->adjustSize();
    // The edit stands at x 150 at least, or 4 px right of the label when the label is wider.
    edtSetPoint->move(std::max(150, lblSetPoint->x() + lblSetPoint->width() + 4), l.setPointEditTop);
    chkSYNC->adjustSize();
    rdgToshiba->adjustSize();
    // The radio group keeps to the right edge, as laid out (480 + 140 of 628).
    const int formWidth = std::max({l.formWidth, 2 * kHardwareGridLeft + gridWidth,
                                    chkSYNC->x() + chkSYNC->width() + 8 + rdgToshiba->width() + 8});
    rdgToshiba->move(formWidth - rdgToshiba->width() - 8, l.syncTop);
    // OK and Cancel go below the radio group where it would stand in their way.
    int buttonTop = l.buttonTop;
    // For example, a 628-wide form places a 140-wide group at x 480. With a Cancel button 75 wide,
    // 480 is not below 314 + 75 + 16 = 405, so the buttons keep their place.
    if (!rdgToshiba->isHidden() && rdgToshiba->x() < formWidth / 2 + btnCancel->width() + 16)
        buttonTop = std::max(buttonTop, rdgToshiba->y() + rdgToshiba->height() + 8);
    PlaceOkCancel(*btnOK, *btnCancel, formWidth, buttonTop);
    // The form keeps the layout's 90 px between the button top and its bottom edge.
    setFixedSize(formWidth, buttonTop + l.formHeight - l.buttonTop);
}

void TKR4107_HardwareF::asgHardwareCanEditCell(int row, int col, bool &canEdit) const
{
    const QString text = asgHardware->cell(col, row);
    canEdit = text != QLatin1String("-") && text != QLatin1String("X");
}

void TKR4107_HardwareF::asgHardwareCheckBoxClick(int col, int row, bool state)
{
    // Only the MasterSync column reacts; activation boxes toggle freely.
    if (col != ColMasterSync)
        return;
    if (!state) {
        // A master box cannot be unchecked directly; another row is made master by checking it,
        // which unchecks all the others below.
        asgHardware->setCheckBoxState(col, row, true);
        return;
    }
    for (int other = 1; other <= rowsInUse(); ++other)
        if (other != row)
            asgHardware->addCheckBox(col, other, false);
}

void TKR4107_HardwareF::asgHardwareGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                                QColor &textColor) const
{
    SetupGridCellColor(row, col, ColName, brush, textColor);
}

// ch is the channel index, and its grid row is ch + 1.
bool TKR4107_HardwareF::rowIsMaster(int ch) const
{
    switch (global.SyncRoles[ch]) {
    case RoleSlave:
    case RoleMaster: return CellChecked(*asgHardware, ColMasterSync, ch + 1);
    case RoleFixedSlave:
    case RoleFixedMaster: return asgHardware->cell(ColMasterSync, ch + 1) == QLatin1String("X");
    default: return false;
    }
}

QString TKR4107_HardwareF::SyncConflict() const
{
    if (!chkSYNC->isChecked())
        return {};
    const int rows = rowsInUse();
    int active = 0;
    int masters = 0;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // Channels beyond the grid's rows keep their current activation in this count.
        const bool willBeActive = ch < rows ? CellChecked(*asgHardware, ColActivated, ch + 1) : ChannelIsActive(ch);
        if (!willBeActive)
            continue;
        ++active;
        if (ch < rows && rowIsMaster(ch))
            ++masters;
    }
    // No conflict when sync is off, fewer than two channels will be active, or exactly one active
    // row is master. Three activated rows with no master give the first message.
    if (active < 2 || masters == 1)
        return {};
    return masters == 0 ? QStringLiteral("Synchronized scans need an activated MasterSync spectrometer")
                        : QStringLiteral("Synchronized scans allow only one activated MasterSync spectrometer");
}

void TKR4107_HardwareF::btnOKClick()
{
    const QString conflict = SyncConflict();
    if (!conflict.isEmpty()) {
        platform::ShowMessage(conflict);
        return;
    }
    // The dialog closes only when the sync choice is consistent.
    platform::OkClick(this);
}

void TKR4107_HardwareF::sendSetpoint(int ch, float setpoint)
{
    Global &g = global;
    // The value is stored in the configuration even when the driver refuses it; the whole
    // configuration is sent.
    g.DeviceConfigs[ch].TecSetpoint = setpoint;
    if (platform::QVX_SetParameter(g.DeviceHandles[ch], g.DeviceConfigs[ch]) != 0)
        platform::ShowMessage(QStringLiteral("Setting new Setpoint failed"));
}

void TKR4107_HardwareF::setPrescanMode(bool on)
{
    Global &g = global;
    g.PrescanMode = on;
    // Only active channels with a TCD1304 detector are switched in the driver.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch) && g.DeviceConfigs[ch].DetectorType == DetectorTCD1304)
            platform::QVX_SetPrescanMode(g.DeviceHandles[ch], on);
}

void TKR4107_HardwareF::ProcessChanges(int)
{
    Global &g = global;
    // A sync choice that would leave the slaves waiting for ever changes nothing.
    const QString conflict = SyncConflict();
    if (!conflict.isEmpty()) {
        platform::ShowMessage(conflict);
        return;
    }

    int changes = 0;
    const int rows = rowsInUse();
    for (int k = 0; k < rows; ++k) {
        const int row = k + 1;
        DeviceConfig &d = g.DeviceConfigs[k];

        const QString name = asgHardware->cell(ColName, row);
        if (name != FixedText(d.FriendlyName)) {
            SetFixedText(d.FriendlyName, name.left(kNameLength));
            g.NameSetInSession[k] = true;
            g.ChannelNames[k] = FixedText(d.FriendlyName);
            MainUi().setPanelText(StatusBarName(k), NamePanel, g.ChannelNames[k]);
            ++changes;
        }

        if (!rdgToshiba->isHidden() && ChannelIsActive(k) && d.DetectorType == DetectorTCD1304) {
            // The global mode flips at the first matching row, so the rows after it find the
            // radios already matched.
            if (g.PrescanMode && toshibaIndex() == 1)
                setPrescanMode(false);
            else if (!g.PrescanMode && toshibaIndex() == 0)
                setPrescanMode(true);
        }

        // Only a configuration read from the device itself goes back to it; the check took the
        // set point (limited to -25 degrees, told).
        if (!edtSetPoint->isHidden() && ChannelIsActive(k) && g.DeviceConfigRead[k] &&
            std::abs(m_setpoint - ShownSetpoint) > 0.05)
            sendSetpoint(k, m_setpoint);

        // The activation state is compared against exactly 1 and 0.
        const bool activated = CellChecked(*asgHardware, ColActivated, row);
        if (!activated && g.ChannelActive[k] == 1) {
            platform::QVX_Deactivate(g.DeviceHandles[k]);
            g.ChannelActive[k] = 0;
            ++changes;
        } else if (activated && g.ChannelActive[k] == 0) {
            const int32_t handle = platform::QVX_Activate(g.DeviceIdentities[k]);
            // A failed activation leaves the channel inactive with no handle, and it is not
            // counted as a change.
            if (!validHandle(handle)) {
                g.DeviceHandles[k] = NoDevice;
                platform::ShowMessage(QStringLiteral("error device ") + FixedText(d.FriendlyName) +
                                      QStringLiteral(" in QVX_Activate, code ") + QString::number(handle));
                continue;
            }
            g.DeviceHandles[k] = handle;
            // The menu item, when visible, is checked for 14-bit mode, so the driver gets its
            // negation as "use high resolution".
            if (MainUi().visible(ui::Use16bitADCin14bitmode1))
                platform::QVX_UseHighResAdc(handle, !MainUi().checked(ui::Use16bitADCin14bitmode1));
            g.ChannelActive[k] = 1;
            ++changes;
        }
    }

    // Switchable roles take the grid's choice and store it in SyncRoles and in the secure block as
    // '1' or '0'. Fixed roles keep their role, and only the trigger settings follow the grid.
    if (chkSYNC->isChecked()) {
        g.SyncMode = true;
        for (int k = 0; k < rows; ++k) {
            if (!ChannelIsActive(k))
                continue;
            switch (g.SyncRoles[k]) {
            case RoleSlave:
            case RoleMaster: {
                const bool master = rowIsMaster(k);
                if (master)
                    makeMaster(k);
                else
                    makeSlave(k);
                g.SyncRoles[k] = master ? RoleMaster : RoleSlave;
                g.SecureBlocks[k].SyncRole = master ? '1' : '0';
                break;
            }
            case RoleFixedSlave:
            case RoleFixedMaster:
                if (rowIsMaster(k))
                    makeMaster(k);
                else
                    makeSlave(k);
                break;
            default: break;
            }
            MainUi().setPanelText(StatusBarName(k), TriggerPanel, QString());
        }
    } else {
        g.SyncMode = false;
        unsynchroniseActive();
    }

    int active = 0;
    for (int ch = 0; ch < ChannelCount(); ++ch)
        active += ChannelIsActive(ch) ? 1 : 0;
    // With at most one active channel, every active channel is set back to software trigger;
    // SyncMode is left as chosen.
    if (active <= 1)
        unsynchroniseActive();

    // Only name and activation changes reconfigure the main window; sync, prescan and set-point
    // changes do not count.
    if (changes > 0)
        ConfigureMainWindow(false);
}

void Hardware1Click()
{
    // The changes are applied only when ShowSetupDialog returns the form.
    if (TKR4107_HardwareF *form = ShowSetupDialog(KR4107_HardwareF))
        form->ProcessChanges(0);
}

void Use16bitADCin14bitmode1Click()
{
    Global &g = global;
    // The item's state before the click decides the direction: checked (14 bits) switches to the
    // 16-bit ADC.
    const bool highRes = MainUi().checked(ui::Use16bitADCin14bitmode1); // checked until now: 14 bits
    MainUi().setChecked(ui::Use16bitADCin14bitmode1, !highRes);
    // Counts scale with the range, 16384 to 65536: e.g. 4000 counts become 16000 in 16-bit mode
    // and go back to 4000 on return.
    const double factor = highRes ? 4.0 : 0.25;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        g.HighResAdcActive[ch] = highRes;
        platform::QVX_UseHighResAdc(g.DeviceHandles[ch], highRes);
        const int pixels = RowPixels(ch, g.ScopeData);
        const MeasConfig &m = g.MeasConfigs[ch];
        // Only pixels StartPixel..StopPixel that lie inside the scope row are rescaled.
        for (int p = m.StartPixel; p <= m.StopPixel && p < pixels; ++p)
            g.ScopeData[ch][p] *= factor;
    }
    g.HighResAdc = highRes;
    g.MaxCounts = highRes ? 65536 : 16384;
    // Only the first Y-axis maximum follows the range: 16500 or 66000, slightly above the full
    // scale.
    g.YAxisMax[0] = highRes ? 66000.0f : 16500.0f;
}

} // namespace core
