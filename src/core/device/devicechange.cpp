#include "core/device/devicechange.h"

#include "core/device/TCloseQuintelleF.h"
#include "core/device/TWLForm.h"
#include "core/device/arming.h"
#include "core/device/detection.h"
#include "core/device/devicelist.h"
#include "core/device/devicesettings.h"
#include "core/device/runstate.h"
#include "core/device/sessionsettings.h"
#include "core/device/wavecalfiles.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QLabel>
#include <QScopeGuard>
#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace core {

namespace {

// What a change tells the user waits until its devices are read and its runs go on: a message box
// handles events, and a change that comes while one is open is taken up at once.
std::deque<QString> g_toTell;

void tell(const QString &text)
{
    g_toTell.push_back(text);
}

// Device changes are handled one after the other: the waits of one handle events, and a change
// coming meanwhile waits until it is done. What they tell is shown after them (g_telling while it
// is); the main window's close asked meanwhile comes again once all is told.
bool g_changing = false;
bool g_telling = false;
bool g_closeAsked = false;

void deactivateAll()
{
    for (int ch = 0; ch < global.NrOfChannels; ++ch) {
        platform::QVX_Deactivate(global.DeviceHandles[ch]);
        global.DeviceHandles[ch] = NoDevice;
    }
}

// A device of the list: its serial number and user-friendly name.
struct ListedDevice {
    QString serial;
    QString name;
};

std::vector<ListedDevice> listedDevices()
{
    std::vector<ListedDevice> out;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const QString serial = FixedText(global.DeviceIdentities[ch].SerialNumber);
        if (!serial.isEmpty())
            out.push_back({serial, FixedText(global.DeviceConfigs[ch].FriendlyName)});
    }
    return out;
}

// Names every device of before that the list no longer holds.
void reportRemoved(const std::vector<ListedDevice> &before)
{
    const std::vector<ListedDevice> now = listedDevices();
    for (const ListedDevice &d : before) {
        if (std::any_of(now.begin(), now.end(), [&](const ListedDevice &n) { return n.serial == d.serial; }))
            continue;
        tell(QStringLiteral("Spectrometer \"%1\" (serial number %2) disconnected").arg(d.name, d.serial));
    }
}

// The scans of the devices before the change are nobody's now: a channel shows, counts and saves
// nothing until its device's first scan.
void clearScans()
{
    Global &g = global;
    for (auto *rows : {&g.ScopeData, &g.DisplayData})
        for (auto &row : *rows)
            std::fill(row.begin(), row.end(), 0.0);
    for (auto &row : g.SaturatedPixels)
        std::fill(row.begin(), row.end(), 0u);
    g.ScanTimestamp.fill(0);
    g.ChannelSaturated.fill(false);
    g.ScanConfigKnown.fill(false);
    g.ScanCounter.fill(0);
    for (int ch = 0; ch < MaxChannels; ++ch)
        MainUi().setPanelText(StatusBarName(ch), ScanCountPanel, QStringLiteral("0"));
}

// A device activated anew measures with its stand-alone settings: every active channel is
// prepared with what the user set before its measurement goes on.
void prepareActiveChannels()
{
    if (global.SimulationMode)
        return;
    for (int ch = 0; ch < global.NrOfChannels; ++ch) {
        if (global.ChannelActive[ch] != 1 || global.DeviceHandles[ch] == NoDevice)
            continue;
        if (const int32_t r = PrepareChannel(ch))
            tell(DeviceErrorText(ch, "QVX_PrepareMeasData", r));
    }
}

bool anyChannelActive()
{
    return std::any_of(global.ChannelActive.begin(), global.ChannelActive.end(), [](auto a) { return a == 1; });
}

// While "to All" is ticked, an instrument that started from its own configuration (one the
// session has not had) takes the time and averages typed for all, and the edits show them. The
// others keep what was set for them (RestoreDeviceSettings).
void giveValuesTypedForAll()
{
    const Global &g = global;
    if (g.NrOfChannels < 2 || !MainUi().checked(ui::chkAll))
        return;
    std::vector<int> newcomers;
    for (int ch = 0; ch < g.NrOfChannels; ++ch)
        if (g.ChannelActive[ch] == 1 && !SessionSettingsOf(InstrumentSerial(ch)))
            newcomers.push_back(ch);
    CallHook(hooks.GiveValuesTypedForAll, newcomers);
}

// An autosave does not go on over a device change: its counts, labels and names are the
// channels' of before, which other instruments may take now. It ends as its Abort ends it (the
// devices stopped, the run and its window ended), and endedAutoSave tells the user so.
bool endAutoSave()
{
    if (!global.AutoSaveRunning)
        return false;
    CallHook(hooks.AbortAutoSave);
    return true;
}

// The devices are listed and read again. Each one the session has had takes back what was set
// for it (RestoreDeviceSettings), and what their files share stays as the session has it; their
// sync roles and merge groups follow them to their new channels. True when an autosave started
// while they were listed ended.
bool rereadDevices()
{
    Global &g = global;
    LoadWavelengthCalibrations(nullptr);
    if (!g.SimulationMode) {
        for (int ch = 0; ch < g.NrOfChannels; ++ch)
            g.SyncRoles[ch] = SyncRoleOf(g.SecureBlocks[ch].SyncRole);
        MainUi().setVisible(ui::MergeChannelSettings1, g.NrOfChannels > 1);
        if (g.NrOfChannels < 2)
            g.MergeSettings.MergeEnabled = false;
        else
            CallHook(hooks.ReadMergeSettings);
    }
    // The listing's waits take the user's input: an autosave started meanwhile ends as one under
    // way at the change's start.
    const bool autoSaveEnded = endAutoSave();
    ResetMeasurementState();
    AllocateSpectrumArrays();
    clearScans();
    ConfigureMainWindow(true);
    CallHook(hooks.UpdateCursorStatus);  // the cleared curves' values at the cursor
    giveValuesTypedForAll();
    prepareActiveChannels();
    if (WLForm)
        WLForm->ShowDevicesAnew();
    CallHook(hooks.ShowApplicationDevicesAnew);
    return autoSaveEnded;
}

// A measurement that ran runs again on the devices now present. Setup Hardware, open over the
// change (a run of the external trigger leaves it usable), shows them anew either way: its rows
// are the channels'.
void restartMeasuring()
{
    if (MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop")) {
        CallHook(hooks.StartStopbuttonClick);
        platform::Delay(200);
        CallHook(hooks.StartStopbuttonClick);
    }
    CallHook(hooks.RefreshHardwareWindow);
}

void endedAutoSave(bool ended, bool arrival)
{
    if (ended)
        tell(arrival ? QStringLiteral("Autosave stopped: a spectrometer was connected")
                     : QStringLiteral("Autosave stopped: a spectrometer was disconnected"));
}

// A time series, running or paused, goes on with the devices now present.
void carryOnTimeSeries()
{
    if (global.TimeSeriesRunning || !global.TimeSeriesIdle)
        CallHook(hooks.TimeSeriesDevicesChanged);
}

// The store-to-RAM window lists the instruments now present; a recording goes on, armed anew on
// its instrument's channel before any message of the change holds events, or ends. What it then
// has to say waits for the change's own messages (tellStoreToRam).
QString carryOnStoreToRam()
{
    return hooks.StoreToRamDevicesChanged ? hooks.StoreToRamDevicesChanged() : QString();
}

void tellStoreToRam(const QString &word)
{
    if (!word.isEmpty())
        tell(word);
}

// The last device went: every channel inactive, nothing measuring, and the user told once.
void noDeviceLeft()
{
    global.ChannelActive.fill(0);
    // The measuring state is the caption and the flag together: both go back to idle.
    global.Measuring = false;
    MainUi().setCaption(ui::StartStopbutton, QStringLiteral("Start"));
    MainUi().setColor(ui::StartStopbutton, QColor(0, 128, 0));  // clGreen
    CallHook(hooks.RefreshHardwareWindow);
    tell(QStringLiteral("Spectrometer disconnected"));
    ConfigureMainWindow(true);
}

void deviceArrived()
{
    bool autoSaveEnded = endAutoSave();
    CallHook(hooks.StoreToRamDevicesChanging);
    KeepSessionSettings();
    deactivateAll();
    global.ReenumerateDevices = true;
    global.ChannelActive[0] = 1;
    autoSaveEnded = rereadDevices() || autoSaveEnded;
    carryOnTimeSeries();
    restartMeasuring();
    const QString storeToRam = carryOnStoreToRam();
    global.DeviceListChanged = true;
    endedAutoSave(autoSaveEnded, true);
    tellStoreToRam(storeToRam);
}

void deviceRemoved()
{
    Global &g = global;
    g.IgnoreToAllClick = true;
    bool autoSaveEnded = endAutoSave();
    CallHook(hooks.StoreToRamDevicesChanging);
    KeepSessionSettings();
    const std::vector<ListedDevice> before = listedDevices();
    const bool inUse = anyChannelActive();
    deactivateAll();
    QString storeToRam;
    if (g.NrOfChannels < 2) {
        storeToRam = carryOnStoreToRam();
        // After the last device went, a further removal finds nothing to disconnect.
        endedAutoSave(autoSaveEnded, false);
        if (inUse)
            noDeviceLeft();
    } else {
        g.ReenumerateDevices = true;
        autoSaveEnded = rereadDevices() || autoSaveEnded;
        carryOnTimeSeries();
        const bool left = g.NrOfChannels > 0;
        if (left)
            restartMeasuring();
        else if (MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop"))
            CallHook(hooks.StartStopbuttonClick);  // all went at once: stopped, not started on nothing
        storeToRam = carryOnStoreToRam();
        reportRemoved(before);
        endedAutoSave(autoSaveEnded, false);
        if (!left)
            noDeviceLeft();
    }
    tellStoreToRam(storeToRam);
    g.IgnoreToAllClick = false;
    g.DeviceListChanged = true;
}

std::deque<platform::WPARAM> g_waitingChanges;

void handleWaitingChanges()
{
    g_changing = true;
    const auto done = qScopeGuard([] {
        g_changing = false;
        g_waitingChanges.clear();
    });
    while (!g_waitingChanges.empty()) {
        const platform::WPARAM next = g_waitingChanges.front();
        g_waitingChanges.pop_front();
        if (next == platform::DBT_DEVICEARRIVAL)
            deviceArrived();
        else
            deviceRemoved();
    }
}

// One after the other; what a change handled while a box is open tells joins the queue.
void tellWhatChanged()
{
    if (g_telling)
        return;
    g_telling = true;
    const auto done = qScopeGuard([] {
        g_telling = false;
        g_toTell.clear();
    });
    while (!g_toTell.empty()) {
        const QString text = g_toTell.front();
        g_toTell.pop_front();
        platform::ShowMessage(text);
    }
}

} // namespace

void OnDeviceChange(platform::WPARAM event, platform::LPARAM deviceType)
{
    if (deviceType != platform::DBT_DEVTYP_DEVICEINTERFACE)
        return;
    if (event != platform::DBT_DEVICEARRIVAL && event != platform::DBT_DEVICEREMOVECOMPLETE)
        return;
    if (global.DevicesClosing) {
        // The devices are being let go: what they hold is no longer written back.
        global.DeviceListChanged = true;
        return;
    }
    if (DeviceListBeingRead()) {
        NoteDeviceChangeWhileListing();
        return;
    }
    g_waitingChanges.push_back(event);
    if (g_changing)
        return;
    const auto closeWhenDone = qScopeGuard([] {
        if (!g_changing && !g_telling && std::exchange(g_closeAsked, false))
            platform::PostMessage(MainWindowHandle(), platform::WM_CLOSE, 0, 0);
    });
    handleWaitingChanges();
    tellWhatChanged();
}

void TellAfterDeviceChange(const QString &text)
{
    if (g_changing)
        tell(text);
    else
        platform::ShowMessage(text);
}

bool DevicesMayClose()
{
    if (g_changing || g_telling) {
        g_closeAsked = true;
        return false;
    }
    global.DevicesClosing = true;
    return true;
}

void CloseDevices()
{
    Global &g = global;
    // Closed before the forms were created: the window is made for this close only.
    std::unique_ptr<TCloseQuintelleF> ownWindow;
    if (!g.SimulationMode) {
        for (int ch = 0; ch < g.NrOfChannels; ++ch) {
            if (g.ChannelActive[ch] != 1)
                continue;
            platform::QVX_StopMeasure(g.DeviceHandles[ch]);
            platform::QVX_SetDigOut(g.DeviceHandles[ch], 3, 0);
        }
        g.Measuring = false;
        if (!CloseQuintelleF)
            ownWindow = std::make_unique<TCloseQuintelleF>();
        CloseQuintelleF->Label1->setText(QStringLiteral("Saving settings to EEProm......"));
        CloseQuintelleF->setWindowTitle(QStringLiteral("Closing Quintelle"));
        CloseQuintelleF->resize(450, CloseQuintelleF->height());
        CloseQuintelleF->Label2->setText(QStringLiteral("Please do not power off until Quintelle is closed"));
        platform::ShowPainted(CloseQuintelleF);
    }
    SaveDeviceSettings();
    g.ProgramClosing = true;
    platform::Delay(2500);
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        if (g.ChannelActive[ch] == 1 && g.DeviceHandles[ch] != NoDevice) {
            platform::QVX_Deactivate(g.DeviceHandles[ch]);
            g.ChannelActive[ch] = 0;
        }
    }
    platform::Delay(500);
    if (CloseQuintelleF)
        CloseQuintelleF->hide();
    platform::QVX_Done();
    platform::Delay(100);
    FreeSpectrumArrays();
}

void FreeSpectrumArrays()
{
    Global &g = global;
    for (auto *rows : {&g.ScopeData, &g.SavedGraphData, &g.IrrSavedGraphData, &g.DisplayData,
                       &g.ReferenceData, &g.FosReferenceData, &g.FosReferenceFactor, &g.DarkData,
                       &g.FosDarkData, &g.FosSwitchReference, &g.FosSampleData, &g.WavelengthData})
        rows->clear();
    g.SaturatedPixels.clear();
    g.SpectrumBuffer.clear();
}

} // namespace core
