#include "core/acquisition/inttime.h"

#include "core/acquisition/TfrmSetDCP.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace core {

namespace {

constexpr int kEnterKey = 13;  // the key code the program's callers pass

bool isEnter(int key)
{
    return key == kEnterKey || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// What one leaving of an edit tells: its first refusal or limit.
void tellOnce(const kit::TypedValue &typed, bool &told)
{
    if (typed.taken() || told)
        return;
    told = true;
    TellTyped(typed, nullptr, false);
}

// The first active channel, whose values the data panel's edits show.
int firstActiveChannel()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            return ch;
    return -1;
}

// Flashes per second above 100 switch the channel's strobe off.
void checkStrobe(uint8_t ch, double t)
{
    MeasConfig &m = global.MeasConfigs[ch];
    const uint16_t flashes = m.StrobeControl;
    if (flashes == 0 || !(flashes * 1000.0 / t > 100.0))
        return;
    platform::MessageDlg(QStringLiteral("This will exceed 100Hz on the Strobe (Menu Setup - Strobe Enable) ") + u'\r' +
                             QStringLiteral("for spectrometer channel ") +
                             FixedText(global.DeviceConfigs[ch].FriendlyName) + u'\r' +
                             QStringLiteral("Strobe Control will be disabled for this channel!"),
                         platform::MsgDlgType::Warning, platform::mbOK);
    m.StrobeControl = 0;
}

// The typed time for channel ch, limited to its detector, told once. Nothing changes after a text
// that is no number.
kit::TypedValue applyIntegrationTime(uint8_t ch, const QString &text, bool &told)
{
    const kit::TypedValue t = kit::ReadTyped(text, IntegrationTimeRule(ch).limited());
    tellOnce(t, told);
    if (t.refused())
        return t;
    if (!global.AutoAdjustDarkRunning)
        global.MeasConfigs[ch].IntegrationTime = static_cast<float>(t.value);
    checkStrobe(ch, t.value);
    return t;
}

// The typed count for channel ch: 0 limited to 1 and anything above 65535 to 65535, told once; a
// negative one is refused (a count cannot be, and would otherwise wrap to the largest).
kit::TypedValue applyAverages(uint8_t ch, const QString &text, bool &told)
{
    const kit::TypedValue n = kit::ReadTyped(text, AveragesRule().limited(0, std::numeric_limits<uint32_t>::max()));
    tellOnce(n, told);
    if (!n.refused() && !global.AutoAdjustDarkRunning)
        global.MeasConfigs[ch].NrOfAverages = static_cast<uint32_t>(n.whole());
    return n;
}

// A text that was refused or limited: the edit shows the value in use.
void showTimeInUse()
{
    if (const int ch = firstActiveChannel(); ch >= 0)
        MainUi().setText(ui::EditIntTime, kit::FixedText(global.MeasConfigs[ch].IntegrationTime, 2));
}

void showAveragesInUse()
{
    if (const int ch = firstActiveChannel(); ch >= 0)
        MainUi().setText(ui::editAverage, QString::number(global.MeasConfigs[ch].NrOfAverages));
}

std::vector<int> activeChannels()
{
    std::vector<int> channels;
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            channels.push_back(ch);
    return channels;
}

// Whether an instrument the session keeps settings for is on an active channel now.
bool atActiveChannel(const QString &serial)
{
    return ChannelIsActive(ChannelOfSerial(serial));
}

// "to All" reaches the instruments that went too: each comes again with the typed value, kept
// within its own detector's limits.
template <typename Give>
void giveAbsentInstruments(Give give)
{
    if (!MainUi().checked(ui::chkAll) || global.AutoAdjustDarkRunning)
        return;
    for (Global::InstrumentSessionSettings &absent : global.SessionSettings)
        if (!atActiveChannel(absent.Serial))
            give(absent.Measurement, absent);
}

// A time or count taken by every channel while "to All" is ticked is the one typed for all, as
// the edit shows it (a time with two decimals, as the program shows times): an instrument that
// comes takes it too.
void keepTimeTypedForAll(bool taken)
{
    if (!taken || !MainUi().checked(ui::chkAll))
        return;
    const kit::TypedValue shown = kit::ReadTyped(MainUi().text(ui::EditIntTime), kit::FieldRule::Float());
    if (!shown.refused())
        global.TimeTypedForAll = kit::FixedText(shown.value, 2);
}

void keepAveragesTypedForAll(bool taken)
{
    if (taken && MainUi().checked(ui::chkAll))
        global.AveragesTypedForAll = MainUi().text(ui::editAverage);
}

// The channels take the typed time, told once; false when it was refused. After a text refused
// or limited the edit shows the time in use.
bool takeIntegrationTimeEdit(const QString &text, const std::vector<int> &channels)
{
    bool told = false, refused = false, limited = false;
    for (const int ch : channels) {
        const kit::TypedValue t = applyIntegrationTime(static_cast<uint8_t>(ch), text, told);
        refused = refused || t.refused();
        limited = limited || !t.taken();
    }
    if (refused || limited)
        showTimeInUse();
    return !refused;
}

// The averages edit's count for the channels, told once; after a refused or limited text the edit
// shows the count in use. False when it was refused.
bool takeAveragesEdit(const QString &text, const std::vector<int> &channels)
{
    bool told = false, refused = false, shown = true;
    for (const int ch : channels) {
        const kit::TypedValue n = applyAverages(static_cast<uint8_t>(ch), text, told);
        refused = refused || n.refused();
        shown = shown && n.taken() && QString::number(n.whole()) == text;
    }
    if (!shown)
        showAveragesInUse();
    return !refused;
}

// The edits' values for every channel, the instruments that went included.
bool takeIntegrationTimeForAll(const QString &text)
{
    giveAbsentInstruments([&text](MeasConfig &m, const Global::InstrumentSessionSettings &absent) {
        const kit::TypedValue t = kit::ReadTyped(
            text, kit::FieldRule::Float().within(absent.MinIntegrationTime, absent.MaxIntegrationTime).limited());
        if (!t.refused())
            m.IntegrationTime = static_cast<float>(t.value);
    });
    const bool taken = takeIntegrationTimeEdit(text, activeChannels());
    keepTimeTypedForAll(taken);
    return taken;
}

bool takeAveragesForAll(const QString &text)
{
    giveAbsentInstruments([&text](MeasConfig &m, const Global::InstrumentSessionSettings &) {
        const kit::TypedValue n = kit::ReadTyped(text, AveragesRule().limited(0, std::numeric_limits<uint32_t>::max()));
        if (!n.refused())
            m.NrOfAverages = static_cast<uint32_t>(n.whole());
    });
    const bool taken = takeAveragesEdit(text, activeChannels());
    keepAveragesTypedForAll(taken);
    return taken;
}

QString trimmedEdit(const QString &name)
{
    const QString text = MainUi().text(name).trimmed();
    MainUi().setText(name, text);
    return text;
}

} // namespace

kit::FieldRule IntegrationTimeRule(uint8_t ch)
{
    return kit::FieldRule::Float()
        .within(MinIntegrationTime(ch), MaxIntegrationTime(ch))
        .named(IntegrationTimeRange(ch));
}

kit::FieldRule AveragesRule()
{
    return kit::FieldRule::Whole(1, 65535);
}

QString IntegrationTimeRange(uint8_t ch)
{
    return IntegrationTimeRange(MinIntegrationTime(ch), MaxIntegrationTime(ch));
}

QString IntegrationTimeRange(double shortest, double longest)
{
    return kit::FixedText(shortest, 2) + QStringLiteral(" to ") + kit::FixedText(longest, 2);
}

bool SetChannelIntegrationTime(uint8_t ch, const QString &text)
{
    if (ch >= MaxChannels)
        return false;
    bool told = false;
    return applyIntegrationTime(ch, text, told).taken();
}

bool SetChannelAverages(uint8_t ch, const QString &text)
{
    if (ch >= MaxChannels)
        return false;
    bool told = false;
    const kit::TypedValue n = applyAverages(ch, text, told);
    return n.taken() && QString::number(n.whole()) == text.trimmed();
}

void ShowSettingsInUse()
{
    showTimeInUse();
    showAveragesInUse();
    ShowIntegrationTimePanels();
    ShowAveragesPanels();
}

void ShowIntegrationTimePanels()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        MainUi().setPanelText(StatusBarName(ch), 6,
                              QStringLiteral("Inttime: ") + kit::FixedText(global.MeasConfigs[ch].IntegrationTime, 2) +
                                  QStringLiteral(" ms"));
}

void ShowAveragesPanels()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        MainUi().setPanelText(StatusBarName(ch), 7,
                              QStringLiteral("Averages: %1").arg(global.MeasConfigs[ch].NrOfAverages));
}

bool EditIntTimeExit()
{
    const QString text = trimmedEdit(ui::EditIntTime);
    const int first = firstActiveChannel();
    if (first < 0) {
        ShowIntegrationTimePanels();
        return true;
    }
    // A bad text is told once, with the first active channel's range; a limited one once, with
    // the first such channel's.
    const bool taken = takeIntegrationTimeForAll(text);
    ShowIntegrationTimePanels();
    return taken;
}

void EditIntTimeKeyDown(int key)
{
    if (isEnter(key))
        EditIntTimeExit();
}

bool editAverageExit()
{
    const QString text = trimmedEdit(ui::editAverage);
    const bool taken = firstActiveChannel() < 0 || takeAveragesForAll(text);
    ShowAveragesPanels();
    return taken;
}

void editAverageKeyDown(int key)
{
    if (isEnter(key))
        editAverageExit();
}

void chkAllClick()
{
    if (global.IgnoreToAllClick)
        return;
    WindowModel &model = MainUi();
    if (!model.checked(ui::chkAll)) {
        for (const QString &edit : {ui::EditIntTime, ui::editAverage})
            SetEditable(edit, false);
        model.setVisible(ui::btnDCP, true);
        btnDCPClick();
        return;
    }

    for (const QString &edit : {ui::EditIntTime, ui::editAverage})
        SetEditable(edit, true);
    model.setVisible(ui::btnDCP, false);
    ApplyEditsToAllChannels();
}

void ApplyEditsToAllChannels()
{
    WindowModel &model = MainUi();
    // One typed time for all channels, each clamped to its own detector and tested against its
    // own strobe.
    const QString time = model.text(ui::EditIntTime).trimmed();
    if (!time.isEmpty() && firstActiveChannel() >= 0)
        takeIntegrationTimeForAll(time);
    takeAveragesForAll(model.text(ui::editAverage).trimmed());
    ShowIntegrationTimePanels();
    ShowAveragesPanels();
}

void GiveValuesTypedForAll(const std::vector<int> &channels)
{
    const Global &g = global;
    WindowModel &model = MainUi();
    // Before anything was typed for all, the edits' values as the window shows them.
    const QString time = g.TimeTypedForAll.isEmpty() ? model.text(ui::EditIntTime).trimmed() : g.TimeTypedForAll;
    const QString averages =
        g.AveragesTypedForAll.isEmpty() ? model.text(ui::editAverage).trimmed() : g.AveragesTypedForAll;
    // Told when typed: each channel takes them within its own detector's limits without a word.
    bool told = true;
    model.setText(ui::EditIntTime, time);
    model.setText(ui::editAverage, averages);
    for (const int ch : channels) {
        if (!ChannelIsActive(ch))
            continue;
        if (!time.isEmpty())
            applyIntegrationTime(static_cast<uint8_t>(ch), time, told);
        applyAverages(static_cast<uint8_t>(ch), averages, told);
    }
    ShowIntegrationTimePanels();
    ShowAveragesPanels();
}

void btnDCPClick()
{
    if (!frmSetDCP)
        new TfrmSetDCP;  // kept for the run, as the forms created at start-up
    TfrmSetDCP &form = *frmSetDCP;
    if (platform::ShowModal(&form, form.windowTitle()) != platform::mrOk)
        return;
    // Each row goes to its instrument's channel now: devices may have come or gone meanwhile.
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = form.rowInstruments.rowOf(ch);
        if (!ChannelIsActive(ch) || row < 1 || row >= form.asgSetDCP->rowCount())
            continue;
        SetChannelIntegrationTime(static_cast<uint8_t>(ch), form.asgSetDCP->cell(1, row));
        SetChannelAverages(static_cast<uint8_t>(ch), form.asgSetDCP->cell(2, row));
    }
    // With one channel left the edits stand for it.
    if (ChannelCount() < 2) {
        showTimeInUse();
        showAveragesInUse();
    }
    ShowIntegrationTimePanels();
    ShowAveragesPanels();
}

} // namespace core
