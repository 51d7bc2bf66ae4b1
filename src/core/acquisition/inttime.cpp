#include "core/acquisition/inttime.h"

#include "core/acquisition/TfrmSetDCP.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <optional>

namespace core {

namespace {

constexpr int kEnterKey = 13;  // the key code the program's callers pass

bool isEnter(int key)
{
    return key == kEnterKey || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A typed integration time; nothing (after the timed message naming the range) when the text is
// no number.
std::optional<double> parseIntegrationTime(const QString &text, const QString &range)
{
    double t = 0;
    if (!kit::TypedFloat(text, t)) {
        kit::ShowNotAValidValue(text, range);
        return std::nullopt;
    }
    return t;
}

double clampToDetector(uint8_t ch, double t)
{
    const double low = MinIntegrationTime(ch);
    const double high = MaxIntegrationTime(ch);
    return t < low ? low : t > high ? high : t;
}

// A typed time limited to a detector's range is told once, with the first such range.
void tellLimited(const QString &text, const QString &range, bool &told)
{
    if (told)
        return;
    told = true;
    kit::ShowNotAValidValue(text, range);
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

// The typed time, limited to the channel's detector with the message; false when it was limited.
bool applyIntegrationTime(uint8_t ch, double typed, const QString &text, bool &told)
{
    const double t = clampToDetector(ch, typed);
    if (!global.AutoAdjustDarkRunning)
        global.MeasConfigs[ch].IntegrationTime = static_cast<float>(t);
    // Compared as the 4-byte time it is kept in: "1.1" on a 1.1 ms detector is no limit.
    const bool limited = static_cast<float>(t) != static_cast<float>(typed);
    if (limited)
        tellLimited(text, IntegrationTimeRange(ch), told);
    checkStrobe(ch, t);
    return !limited;
}

const QString kAveragesRange = QStringLiteral("1 to 65535");

// Averages steps 1 and 2: the text as a count of 1..65535, 0 limited to 1 and anything above
// 65535 to 65535, with the message; nothing when it is no integer or negative (a count cannot
// be, and would otherwise wrap to the largest), after the message.
std::optional<uint32_t> parseAverages(const QString &text)
{
    int value = 0;
    try {
        value = kit::StrToInt(text);
    } catch (const platform::EConvertError &) {
        kit::ShowNotAValidValue(text, kAveragesRange);
        return std::nullopt;
    }
    if (value < 0 || value == 0 || value > 65535)
        kit::ShowNotAValidValue(text, kAveragesRange);
    if (value < 0)
        return std::nullopt;
    return static_cast<uint32_t>(std::clamp(value, 1, 65535));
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

void applyAverages(uint8_t ch, uint32_t n)
{
    if (!global.AutoAdjustDarkRunning)
        global.MeasConfigs[ch].NrOfAverages = n;
}

// The averages edit's count for every active channel, told once; after a refused or limited
// text the edit shows the count in use. False when it was refused.
bool takeAveragesEdit(const QString &text)
{
    const auto n = parseAverages(text);
    for (int ch = 0; n && ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            applyAverages(static_cast<uint8_t>(ch), *n);
    if (!n || QString::number(*n) != text)
        showAveragesInUse();
    return n.has_value();
}

QString trimmedEdit(const QString &name)
{
    const QString text = MainUi().text(name).trimmed();
    MainUi().setText(name, text);
    return text;
}

} // namespace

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
    const auto t = parseIntegrationTime(text, IntegrationTimeRange(ch));
    return t && applyIntegrationTime(ch, *t, text, told);
}

bool SetChannelAverages(uint8_t ch, const QString &text)
{
    if (ch >= MaxChannels)
        return false;
    const auto n = parseAverages(text);
    if (n)
        applyAverages(ch, *n);
    return n && QString::number(*n) == text.trimmed();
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
    const auto t = parseIntegrationTime(text, IntegrationTimeRange(static_cast<uint8_t>(first)));
    bool taken = t.has_value();
    bool told = false;
    for (int ch = first; t && ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            taken = applyIntegrationTime(static_cast<uint8_t>(ch), *t, text, told) && taken;
    if (!taken)
        showTimeInUse();
    ShowIntegrationTimePanels();
    return t.has_value();
}

void EditIntTimeKeyDown(int key)
{
    if (isEnter(key))
        EditIntTimeExit();
}

bool editAverageExit()
{
    const QString text = trimmedEdit(ui::editAverage);
    const bool taken = firstActiveChannel() < 0 || takeAveragesEdit(text);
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
    if (const int first = firstActiveChannel(); !time.isEmpty() && first >= 0) {
        const auto t = parseIntegrationTime(time, IntegrationTimeRange(static_cast<uint8_t>(first)));
        bool taken = t.has_value();
        bool told = false;
        for (int ch = 0; t && ch < ChannelCount(); ++ch)
            if (ChannelIsActive(ch))
                taken = applyIntegrationTime(static_cast<uint8_t>(ch), *t, time, told) && taken;
        if (!taken)
            showTimeInUse();
    }
    takeAveragesEdit(model.text(ui::editAverage).trimmed());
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
