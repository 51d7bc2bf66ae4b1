/*
 * Searches over successive scope scans for an integration time that puts each active channel's
 * highest count into a target band. AutoconfigureIntegrationtime1Click starts or aborts the search
 * from the menu item or tool button. StartSearch takes the active channels out of normal
 * processing, and the measurement is then started. Each call to AutoConfigureIntegrationTime for a
 * channel counts one evaluated scan and adjusts that channel's time and averages until the peak
 * fits or a limit is hit. The per-channel NormalProcessing flags, the AutoConfigScans counters and
 * AutoConfigDone carry the search state between these calls.
 */
#include "core/acquisition/autointtime.h"

#include "core/acquisition/startstop.h"
#include "core/device/Terrorf.h"
#include "core/device/detectorlimits.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>

namespace core {

namespace {

const QColor Silver(192, 192, 192);   // 12632256

bool Active(int ch)
{
    // Only a ChannelActive value of exactly 1 counts, and only for channels below NrOfChannels.
    return ch < global.NrOfChannels && global.ChannelActive[ch] == 1;
}

void SetNormalProcessingOfActiveChannels(bool on)
{
    for (int ch = 0; ch < MaxChannels; ++ch)
        if (Active(ch))
            global.NormalProcessing[ch] = on;
}

// The command leaves the search idle (menu item and tool button released).
void EndSearch()
{
    MainUi().setChecked(ui::AutoconfigureIntegrationtime1, false);
    MainUi().setChecked(ui::ACButton, false);
    global.AutoConfigDone = true;
    SetNormalProcessingOfActiveChannels(true);
}

// Ending the search after the error releases the menu item and button whose click was refused.
void Refuse(const QString &report, const QString &cause, const QString &solution)
{
    ShowErrorMessage(report, cause, solution);
    EndSearch();
}

void StartSearch()
{
    Global &g = global;
    WindowModel &model = MainUi();
    // Changing the integration time makes a saved dark unusable, so subtracting it is switched off
    // and the user is told.
    if (model.checked(ui::SubtractSavedDark1)) {
        model.setChecked(ui::SubtractSavedDark1, false);
        platform::ShowMessage(QStringLiteral("Subtract Saved Dark has been disabled\r"
                                             "After Autoconfigure integration time is ready,\r"
                                             "a new dark spectrum needs to be saved"));
    }
    model.setChecked(ui::AutoconfigureIntegrationtime1, true);
    model.setChecked(ui::ACButton, true);
    g.AutoConfigDone = false;
    if (model.checked(ui::chkAll)) {
        for (const QString &edit : {ui::EditIntTime, ui::editAverage}) {
            model.setEnabled(edit, false);
            model.setColor(edit, Silver);
        }
        // Unchecked by the program itself: the box's click handler must not act on it.
        const bool ignoring = g.IgnoreToAllClick;
        g.IgnoreToAllClick = true;
        model.setChecked(ui::chkAll, false);
        // The previous flag is restored rather than cleared, so a caller that had already set it
        // keeps it set.
        g.IgnoreToAllClick = ignoring;
    }
    int active = 0;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (!Active(ch))
            continue;
        ++active;
        // Each active channel leaves normal processing and restarts its scan count.
        // NormalProcessing coming back true is how each channel marks its search finished.
        g.NormalProcessing[ch] = false;
        g.ScanCounter[ch] = 0;
    }
    // The button is shown only when more than one channel is active.
    if (active > 1)
        model.setVisible(ui::btnDCP, true);
}

void AbortSearch(bool fromMenuItem)
{
    const int answer = platform::MessageDlg(QStringLiteral("Abort Autoconfigure Integrationtime Routine? "),
                                            platform::MsgDlgType::Confirmation,
                                            platform::mbYes | platform::mbNo);
    // On No from the tool button, the button is pressed again because the click released it; the
    // menu item is left as it is.
    if (answer != platform::mrYes) {
        if (!fromMenuItem)
            MainUi().setChecked(ui::ACButton, true);
        return;
    }
    EndSearch();
    // The toggle stops the measurement; when it has already stopped, it must not start one.
    if (global.Measuring)
        StartStopbuttonClick(false);
    platform::MessageDlg(QStringLiteral("Click start button to start measuring"),
                         platform::MsgDlgType::Information, platform::mbOK);
}

enum class Variant { Main, IntensityCalibration, IrradianceChart };

// The accepted window of the highest count after n evaluated scans (14-bit counts).
void AcceptedWindow(uint32_t n, double &low, double &high)
{
    // The window widens as the search drags on. Scans 1–5 give 14000..15000, 6–10 give
    // 13000..15000 and 11–20 give 12000..15500. Scans 21–30 give 10000..15500, and later scans
    // give 8000..15500.
    low = 14000;
    high = 15000;
    if (n > 5)
        low -= 1000;
    if (n > 10) {
        low -= 1000;
        high += 500;
    }
    if (n > 20)
        low -= 2000;
    if (n > 30)
        low -= 2000;
}

float HighestCount(uint8_t ch)
{
    const Global &g = global;
    // The peak stays −999 when the channel has no scope data or StartPixel lies past the last
    // usable pixel. Such a peak counts as too dark.
    float peak = -999.0f;
    if (ch >= g.ScopeData.size())
        return peak;
    const std::vector<double> &scope = g.ScopeData[ch];
    const MeasConfig &m = g.MeasConfigs[ch];
    // StopPixel is cut to the data's last index.
    const int last = std::min<int>(m.StopPixel, static_cast<int>(scope.size()) - 1);
    for (int p = m.StartPixel; p <= last; ++p)
        if (scope[static_cast<std::size_t>(p)] > peak)
            peak = static_cast<float>(scope[static_cast<std::size_t>(p)]);
    return peak;
}

void ShowLimitReached(uint8_t ch, const char *limit, float value)
{
    platform::MessageDlg(QStringLiteral("Integration time for %1 has been set to the %2 which is %3 msec")
                             .arg(FixedText(global.DeviceConfigs[ch].FriendlyName), QLatin1String(limit),
                                  kit::FixedText(value, 2)),
                         platform::MsgDlgType::Information, platform::mbOK);
}

// The values found, in the main window's edits (and the irradiance form's, for its variants).
void ShowResult(uint8_t ch, Variant variant)
{
    const MeasConfig &m = global.MeasConfigs[ch];
    const QString time = kit::FixedText(m.IntegrationTime, 2);
    const QString averages = QString::number(m.NrOfAverages);
    WindowModel &model = MainUi();
    // For the calibration and chart variants, the result also goes to that form's edits, and that
    // form's AC button is released.
    if (variant != Variant::Main) {
        const bool calibration = variant == Variant::IntensityCalibration;
        model.setText(calibration ? ui::irrSettingsForm_edtInttime : ui::irrchartF_edtInttime, time);
        model.setText(calibration ? ui::irrSettingsForm_edtAverage : ui::irrchartF_edtAverage, averages);
        model.setChecked(calibration ? ui::irrSettingsForm_btnACcal : ui::irrchartF_btnACcal, false);
    }
    model.setText(ui::EditIntTime, time);
    model.setText(ui::editAverage, averages);
    if (variant == Variant::Main) {
        model.setChecked(ui::ACButton, false);
        model.setChecked(ui::AutoconfigureIntegrationtime1, false);
    }
}

} // namespace

bool ChannelSearchButtonClick(int ch, bool pressed, const QString &button)
{
    Global &g = global;
    WindowModel &model = MainUi();
    // A press, or any click while the channel is in normal processing, restarts this channel's
    // search with a zero scan count and keeps its button down. Returning false tells the caller
    // nothing was aborted.
    if (pressed || g.NormalProcessing[ch]) {
        g.AutoConfigScans[ch] = 0;
        model.setChecked(button, true);
        g.NormalProcessing[ch] = false;
        g.AutoConfigDone = false;
        return false;
    }
    if (platform::MessageDlg(QStringLiteral("Abort Autoconfigure Integrationtime Routine? "),
                             platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo) != platform::mrYes) {
        // Declining keeps the button down and the search running.
        model.setChecked(button, true);
        return false;
    }
    // Only a confirmed abort returns true. It puts the channel back into normal processing and
    // marks the search done.
    g.NormalProcessing[ch] = true;
    g.AutoConfigDone = true;
    return true;
}

void AutoconfigureIntegrationtime1Click(bool fromMenuItem)
{
    Global &g = global;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        // Strobe control on any active channel refuses the whole command.
        if (Active(ch) && g.MeasConfigs[ch].StrobeControl != 0) {
            Refuse(QStringLiteral("Cannot use AutoConfigure Integrationtime when Strobe Control (menu option Setup - "
                                  "Strobe (Pellucor-XE) Control) is enabled"),
                   QStringLiteral("This option changes the integration time. When using a flash lamp like the "
                                  "Pellucor-XE, the intensity does not change by changing the integration time. The "
                                  "Intensity can be changed manually by changing the NrOfFlashes per scan "),
                   QStringLiteral("Go to the menu option Setup - Strobe (Pellucor-XE) Control and change the "
                                  "NrOfFlashes or if you are not using a flash light, set NrOfFlashes to zero to use "
                                  "AutoConfigure Integrationtime"));
            return;
        }
    }
    if (g.MeasMode != ModeScope) {
        Refuse(QStringLiteral("Auto Configure option is only available in Scope Mode"),
               QStringLiteral("This option changes the integration time. The dark and reference data need to be "
                              "saved again after the integration time has been changed."),
               QStringLiteral("Switch to Scope mode before using Auto Configure. After this, a new dark and "
                              "reference spectrum need to be saved"));
        return;
    }

    // The click has not toggled the menu item's check, so an unchecked item means start. The tool
    // button has already toggled, so a checked button means start.
    const bool start = fromMenuItem ? !MainUi().checked(ui::AutoconfigureIntegrationtime1) : MainUi().checked(ui::ACButton);
    if (start)
        StartSearch();
    else
        AbortSearch(fromMenuItem);

    // Reached while still searching, either just started or after a declined abort. Every active
    // channel's scan count restarts, and the measurement is started if it is not running.
    if (!g.AutoConfigDone) {
        for (int ch = 0; ch < MaxChannels; ++ch)
            if (Active(ch))
                g.AutoConfigScans[ch] = 0;
        if (!g.Measuring)
            StartStopbuttonClick(false);
    }
}

void AutoConfigureIntegrationTime(uint8_t ch)
{
    Global &g = global;
    if (g.AutoConfigDone || ch >= MaxChannels)
        return;
    // Intensity calibration takes precedence over the irradiance chart. The variant decides where
    // the result is shown and whether one channel's finish ends the search.
    const Variant variant = g.IntCalRunning  ? Variant::IntensityCalibration
                            : g.IrrChartVisible ? Variant::IrradianceChart
                                                : Variant::Main;

    // The thresholds are in 14-bit counts; with the high-resolution ADC they are scaled by 4, so
    // 16000 becomes 64000.
    const double f = g.HighResAdc ? 4.0 : 1.0;
    MeasConfig &m = g.MeasConfigs[ch];
    float t = m.IntegrationTime;
    const float minT = MinIntegrationTime(ch);
    const float maxT = MaxIntegrationTime(ch);

    // The counter is increased before the window is chosen, so the first call uses n = 1.
    const uint32_t n = ++g.AutoConfigScans[ch];
    double low = 0;
    double high = 0;
    AcceptedWindow(n, low, high);
    low *= f;
    high *= f;
    const float peak = HighestCount(ch);

    bool finished = false;
    // A peak saturated at the minimum time, or too dark at the maximum, cannot improve, so the
    // search ends with a message. The 0.001 ms tolerance absorbs float rounding. Otherwise the
    // search ends only when the peak lies strictly inside the window.
    if (t <= minT + 0.001f && peak > 16000 * f) {
        finished = true;
        ShowLimitReached(ch, "minimum", minT);
    } else if (t >= maxT - 0.001f && peak < 14000 * f) {
        finished = true;
        if (variant == Variant::Main)
            m.IntegrationTime = maxT;
        ShowLimitReached(ch, "maximum", maxT);
    } else if (low < peak && peak < high) {
        finished = true;
    }

    if (finished) {
        g.NormalProcessing[ch] = true;
        MainUi().setPanelText(StatusBarName(ch), 8, QStringLiteral("AutoConfig Ready "));
    } else {
        // Saturation divides the time by 3, and a very dark peak (below 1000) multiplies it by 5.
        // Otherwise the time is scaled to bring the peak to 14500; for example, without high
        // resolution, t = 10 ms with a peak of 7250 gives 20 ms. Each result is kept within the
        // detector's limits.
        if (g.ChannelSaturated[ch] || peak > 16000 * f)
            t = std::max(t / 3.0f, minT);
        else if (peak < 1000 * f)
            t = std::min(t * 5.0f, maxT);
        else
            t = std::clamp(static_cast<float>(t * f * 14500.0 / peak), minT, maxT);
        m.IntegrationTime = t;
        // The averages follow 500 / t, bounded by 2 and 100, so 20 ms gives 25.
        m.NrOfAverages = static_cast<uint32_t>(kit::RoundClamped(500.0 / t, 2, 100));
    }

    // In the irradiance variants, this channel's finish alone ends the search.
    if (variant != Variant::Main) {
        if (finished) {
            g.AutoConfigDone = true;
            ShowResult(ch, variant);
        }
        return;
    }
    // In the main window the search is done only when every active channel is back in normal
    // processing. The result shown is that of the channel just handled.
    bool allFinished = true;
    for (int i = 0; i < MaxChannels; ++i)
        if (Active(i) && !g.NormalProcessing[i])
            allFinished = false;
    g.AutoConfigDone = allFinished;
    if (allFinished)
        ShowResult(ch, variant);
}

} // namespace core
