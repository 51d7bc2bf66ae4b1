/*
 * Drives the fibre switch on channel 0's device. SetFosMeasurementParams runs as each scan is
 * armed: it numbers the scan, picks the reference side's or the main window's integration time and
 * averages, and counts the scan on its side. SetFosOutput changes an output and records the first
 * scan armed afterwards, so FosRequestStep can skip scans that saw the old state.
 * CheckFosSwitchTime flips the side when the interval ends. UpdateFosReference keeps the reference
 * side's spectrum in FosSwitchReference, which ApplyFosDriftCorrection compares with the FOS
 * reference and dark that SaveFosReference and SaveFosDark write through WriteFosDataFile.
 */
#include "modes/fosswitch.h"

#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace modes {

using core::global;

namespace {

// Times are days held as doubles: the date as whole days since kDayZero, and the time of day as a
// fraction of kMsPerDay.
constexpr int kMsPerDay = 86400000;
const QDate kDayZero(1899, 12, 30);

// The pixels of channel 0 on display, within every row used.
template <typename... Rows>
std::pair<int, int> displayedPixels(const Rows &...rows)
{
    // Example: a stop pixel of 2047 with rows RowPixels counts as 1024 gives 1023, and a negative
    // start gives 0; if stop ends below start, the callers' loops run zero times.
    const int stop = std::min<int>(global.DisplayStopPixel[0], core::RowPixels(0, rows...) - 1);
    return {std::max<int>(global.DisplayStartPixel[0], 0), stop};
}

void plotScope(platform::ChartSeries &series)
{
    const core::Global &g = global;
    // Kept between calls so their storage is reused on each scan; cleared first so the plot holds
    // only this scan.
    static std::vector<double> xs;
    static std::vector<double> ys;
    xs.clear();
    ys.clear();
    const auto [start, stop] = displayedPixels(g.ScopeData, g.WavelengthData);
    for (int p = start; p <= stop; ++p) {
        xs.push_back(g.WavelengthData[0][p]);
        ys.push_back(g.ScopeData[0][p]);
    }
    series.setData(xs, ys);
}

// Channel 0's scans as armed, and the first armed after the last change of an output.
struct FosArming {
    uint64_t armed = 0;
    uint64_t firstOfState = 0;
};

FosArming &fosArming()
{
    static FosArming arming;
    return arming;
}

// Pixels of the channel to save: the device's, within every row used.
int savedPixels(uint8_t ch, const std::vector<double> &row)
{
    const core::Global &g = global;
    // Example: NrPixels 2048, scope and dark rows counted as 1024 and a 2048-value target give
    // 1024; a negative NrPixels gives 0.
    const int rows = std::min<int>(core::RowPixels(ch, g.ScopeData, g.DarkData), static_cast<int>(row.size()));
    return std::clamp<int>(g.DeviceConfigs[ch].NrPixels, 0, rows);
}

// The channel's current scan in counts as measured: a dark subtracted from it is added back.
void copyScanAsMeasured(uint8_t ch, std::vector<double> &row, int pixels)
{
    const core::Global &g = global;
    const bool darkSubtracted = g.SavedDarkSubtracted[ch];
    for (int p = 0; p < pixels; ++p)
        row[p] = g.ScopeData[ch][p] + (darkSubtracted ? g.DarkData[ch][p] : 0.0);
}

} // namespace

void ShowFosBox(const QString &text, platform::MsgDlgType type)
{
    // In front of the switch's window it is about, which stays on top of the main window. Its
    // style is left alone: changing it makes a new window, which would end the dialog's modal run.
    QWidget *owner = nullptr;
    // The settings dialog wins when both windows are visible; with neither visible, the box has no
    // owner.
    if (FOSSettingsF && FOSSettingsF->isVisible())
        owner = FOSSettingsF;
    else if (FOSChartF && FOSChartF->isVisible())
        owner = FOSChartF;
    platform::MessageDlg(text, type, platform::mbOK, owner);
}

bool FosRefIsRef()
{
    return FOSSettingsF && FOSSettingsF->chkRefIsRef->isChecked();
}

void SetFosOutput(uint8_t output, uint8_t value)
{
    platform::QVX_SetDigOut(global.DeviceHandles[0], output, value);
    // Example: with 7 scans armed, firstOfState becomes 8, since scan 7 was armed before the
    // change.
    fosArming().firstOfState = fosArming().armed + 1;
}

uint64_t FosScansArmed()
{
    return fosArming().armed;
}

uint64_t FosFirstScanOfState()
{
    return fosArming().firstOfState;
}

int16_t FosScansFor(double averages, double integrationTime, int least)
{
    const double product = averages * integrationTime;
    // Example: 10 averages at 20 ms give round(600 / 200) = 3, which is then raised to least. One
    // average at 1000 ms gives round(0.6) = 1. A product of 0 or less gives 32767.
    const int64_t n = product > 0 ? kit::RoundClamped(600.0 / product, 0, INT16_MAX) : INT16_MAX;
    return static_cast<int16_t>(std::max<int64_t>(n, least));
}

double FosToday()
{
    return static_cast<double>(kDayZero.daysTo(kit::Now().date()));
}

double FosTimeOfDay()
{
    return kit::Now().time().msecsSinceStartOfDay() / double(kMsPerDay);
}

QString FosTimeText(double days)
{
    // Negative times show as midnight and whole days are dropped, so 1.25 days shows as six in the
    // morning.
    const int64_t ms = std::max<int64_t>(kit::Round(days * kMsPerDay), 0) % kMsPerDay;
    return kit::TimeToStr(QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

void StartFosInterval()
{
    core::Global &g = global;
    g.FosStartTime = FosTimeOfDay();
    g.FosStartDate = FosToday();
    g.FosElapsed = 0;
    g.FosElapsedSeconds = 0;
}

void EnableDarkAndReferenceCommands(bool enabled)
{
    for (const QString &name : {ui::refbtn, ui::darkbtn, ui::Dark1, ui::Reference1})
        core::MainUi().setEnabled(name, enabled);
}

namespace {

// The main window's integration time and averages as the current ones. The edits are checked
// when they are left; a text that is no number keeps the last.
void takeMainWindowParams()
{
    core::Global &g = global;
    double time = 0;
    double averages = 0;
    // A text that is not a number keeps the last value.
    if (kit::TryReadNumber(core::MainUi().text(ui::EditIntTime), time))
        g.CurrentIntTime = static_cast<float>(time);
    if (kit::TryReadNumber(core::MainUi().text(ui::editAverage), averages))
        g.CurrentAverages = static_cast<int32_t>(kit::RoundClamped(averages, 0, INT16_MAX));
}

// Channel 0's next scans measure with the current integration time and averages.
void applyCurrentParams()
{
    core::Global &g = global;
    if (core::ChannelCount() == 0)
        return;
    core::MeasConfig &m = g.MeasConfigs[0];
    m.IntegrationTime = g.CurrentIntTime;
    m.NrOfAverages = static_cast<uint32_t>(std::max(g.CurrentAverages, 0));
}

} // namespace

void SetFosMeasurementParams()
{
    core::Global &g = global;
    // Advanced first, so FosScansArmed names the scan now being armed.
    ++fosArming().armed;
    const bool settingsShown = FOSSettingsF && FOSSettingsF->isVisible();
    const bool switchShown = FOSChartF && FOSChartF->isVisible();
    const bool referenceSide = switchShown && FOSChartF->ReferenceChartShown();
    // The reference side's values apply while the settings dialog or the reference chart is shown.
    if (settingsShown || referenceSide) {
        g.CurrentIntTime = g.FosIntTime;
        g.CurrentAverages = g.FosAverages;
    } else {
        takeMainWindowParams();
    }
    applyCurrentParams();
    if (switchShown) {
        if (referenceSide)
            ++g.FosScansSinceSwitch;
        else
            ++g.FosScanCount;
    }
}

void EndFosMeasurementParams()
{
    takeMainWindowParams();
    applyCurrentParams();
}

void CheckFosSwitchTime(uint8_t &side)
{
    core::Global &g = global;
    const double interval = FOSSettingsF ? FOSSettingsF->everySeconds() : 60;
    if (FOSChartF) {
        // Time left in days is the interval's end minus now. Example: a 120 s interval with 30 s
        // passed gives 90 s, shown as a minute and a half.
        const double left = interval / 86400 + (g.FosStartTime + g.FosStartDate) - (FosTimeOfDay() + FosToday());
        FOSChartF->edtElapsed->setText(FosTimeText(left));
    }
    // Uses FosElapsedSeconds as ProcessFosScan last set it, not the clock read above.
    if (g.FosElapsedSeconds > interval) {
        g.FosScansSinceSwitch = 0;
        g.FosScanCount = 0;
        StartFosInterval();
        g.FosSwitchDue = false;
        if (g.FosOnReference) {
            g.FosOnReference = false;
            SetFosOutput(FosSwitchOutput, 1);
            if (FOSChartF)
                FOSChartF->ShowSampleSide();
        } else {
            g.FosSwitchPending = false;
            g.FosOnReference = true;
            SetFosOutput(FosSwitchOutput, 0);
            if (FOSChartF)
                FOSChartF->ShowReferenceSide();
        }
    }
    // Set after any flip, so the caller sees the side now selected.
    side = g.FosOnReference ? 1 : 0;
}

void UpdateFosReference()
{
    core::Global &g = global;
    static std::vector<double> xs;
    static std::vector<double> ys;
    xs.clear();
    ys.clear();
    // Kept in counts as measured, like the FOS reference and dark it is compared with: a dark
    // subtracted from this scan is added back.
    const bool darkSubtracted = g.SavedDarkSubtracted[0];
    const bool toReference = FosRefIsRef();
    const auto [start, stop] = displayedPixels(g.ScopeData, g.DarkData, g.WavelengthData, g.FosSwitchReference,
                                               g.ReferenceData, g.FosReferenceFactor);
    for (int p = start; p <= stop; ++p) {
        const double scope = g.ScopeData[0][p];
        g.FosSwitchReference[0][p] = darkSubtracted ? scope + g.DarkData[0][p] : scope;
        xs.push_back(g.WavelengthData[0][p]);
        ys.push_back(scope);
        if (toReference)
            g.ReferenceData[0][p] = g.FosSwitchReference[0][p] * g.FosReferenceFactor[0][p];
    }
    if (FOSChartF)
        FOSChartF->Series1->setData(xs, ys);
    if (g.FosSwitchPending)
        ShowFosBox(QStringLiteral("bad switch timing"), platform::MsgDlgType::Warning);
}

void UpdateFosSettingsChart()
{
    if (FOSSettingsF)
        plotScope(*FOSSettingsF->Series1);
}

void ApplyFosDriftCorrection()
{
    core::Global &g = global;
    // Needs both darks, the FOS reference and FosSwitchPending; when the FOS reference is the
    // sample reference, the reference itself is updated instead.
    if (!g.DarkSaved[0] || !g.FosDarkSaved || !g.FosReferenceSaved || !g.FosSwitchPending || FosRefIsRef())
        return;
    const auto [start, stop] = displayedPixels(g.ScopeData, g.DarkData, g.FosDarkData, g.FosReferenceData,
                                               g.FosSwitchReference, g.FosSampleData);
    double *scope = g.ScopeData[0].data();
    double *sample = g.FosSampleData[0].data();
    const double *dark = g.DarkData[0].data();
    const double *fosDark = g.FosDarkData[0].data();
    const double *fosReference = g.FosReferenceData[0].data();
    const double *switchReference = g.FosSwitchReference[0].data();
    for (int p = start; p <= stop; ++p) {
        const double now = switchReference[p] - fosDark[p];
        const double saved = fosReference[p] - fosDark[p];
        const double signal = scope[p] - dark[p];
        // Pixels where any difference is 0.001 or less keep their scope value.
        if (now > 0.001 && saved > 0.001 && signal > 0.001) {
            sample[p] = scope[p];
            // Example: dark 100, scope 600, FOS dark 0, FOS reference 1000 and the reference side
            // now at 800 give 100 + 500 × 1000 / 800 = 725; the uncorrected 600 goes to
            // FosSampleData.
            scope[p] = dark[p] + signal * saved / now;
        }
    }
}

void WriteFosDataFile(const QString &path, const std::vector<double> &row, int pixels, int16_t smoothing)
{
    kit::BinaryWriter out;
    const int n = std::clamp<int>(pixels, 0, static_cast<int>(row.size()));
    for (int p = 0; p < n; ++p)
        out.writeDouble(row[static_cast<std::size_t>(p)]);
    // The smoothing follows the values as one more double.
    out.writeDouble(smoothing);
    out.commit(path);
}

void SaveFosDark(uint8_t ch)
{
    core::Global &g = global;
    if (core::RowPixels(ch, g.FosDarkData) == 0)
        return;
    std::vector<double> &fosDark = g.FosDarkData[ch];
    const int pixels = savedPixels(ch, fosDark);
    if (pixels == 0)
        return;
    if (g.SimulationMode)
        std::fill(fosDark.begin(), fosDark.end(), 0.0);
    else
        copyScanAsMeasured(ch, fosDark, pixels);
    WriteFosDataFile(g.DataDir + QStringLiteral("fosdark0.dat"), fosDark, pixels, g.SmoothingPixels[ch]);
    g.FosDarkSmoothing[ch] = g.SmoothingPixels[ch];
    g.FosDarkSaved = true;
    ShowFosBox(QStringLiteral("FOS Dark saved"), platform::MsgDlgType::Information);
}

void SaveFosReference()
{
    core::Global &g = global;
    if (core::RowPixels(0, g.FosReferenceData, g.FosReferenceFactor, g.ReferenceData) == 0)
        return;
    std::vector<double> &reference = g.FosReferenceData[0];
    const int pixels = savedPixels(0, reference);
    if (pixels == 0)
        return;
    copyScanAsMeasured(0, reference, pixels);
    WriteFosDataFile(g.DataDir + QStringLiteral("FOSref0.dat"), reference, pixels, g.SmoothingPixels[0]);
    g.FosRefSmoothing[0] = g.SmoothingPixels[0];
    g.FosReferenceSaved = true;
    ShowFosBox(QStringLiteral("FOS Reference saved"), platform::MsgDlgType::Information);
    if (!FosRefIsRef())
        return;
    const int factors = std::min({pixels, core::RowPixels(0, g.FosReferenceFactor, g.ReferenceData)});
    for (int p = 0; p < factors; ++p) {
        const double saved = reference[p] - g.DarkData[0][p];
        // Example: reference 900, dark 100 and FOS reference 500 give 800 / 400 = 2; a FOS
        // reference within 0.001 of the dark gives 1.
        g.FosReferenceFactor[0][p] = std::abs(saved) <= 0.001 ? 1.0 : (g.ReferenceData[0][p] - g.DarkData[0][p]) / saved;
    }
}

} // namespace modes
