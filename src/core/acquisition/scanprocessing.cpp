#include "core/acquisition/scanprocessing.h"

#include "core/acquisition/autosave.h"
#include "core/acquisition/corrections.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/modecompute.h"
#include "core/acquisition/shutterdark.h"
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "files/darkreference.h"
#include "files/spectrumfile70.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCoreApplication>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <vector>

namespace core {

namespace {

int g_recomputations = 0;

bool recomputing()
{
    return g_recomputations > 0;
}

bool syncRole(int ch, uint8_t role)
{
    return global.SyncMode && global.SyncRoles[ch] == role;
}

// A fixed master in sync mode acts for every active channel; otherwise the channel for itself.
std::vector<int> saveTargets(int ch)
{
    if (!syncRole(ch, RoleFixedMaster))
        return {ch};
    std::vector<int> targets;
    for (int i = 0; i < ChannelCount(); ++i)
        if (ChannelIsActive(i))
            targets.push_back(i);
    return targets;
}

void saveSpectrum(int entry, int ch)
{
    files::SaveSpectrumFile(global.DataDir + global.ExperimentFiles[entry], static_cast<int16_t>(ch));
}

void smoothAndSubtractDark(uint8_t ch)
{
    SmoothScope(ch);
    SubtractSavedDark(ch);
}

void saveOnDigitalInputs(uint8_t ch)
{
    Global &g = global;
    if (syncRole(ch, RoleFixedSlave))
        return;
    // A channel of a fixed master that has taken no scan yet is left out, without a word: the
    // input is read again at the master's next scan.
    if (g.SaveReferenceOnDI[ch] && DigitalInputActive(ch, 2))
        SaveCurrentScans(files::KindReference, saveTargets(ch));
    if (g.SaveDarkOnDI[ch] && DigitalInputActive(ch, 0)) {
        if (g.ShutterDark) {
            // The shutters close now; each dark is taken from a later scan.
            for (const int i : saveTargets(ch))
                CloseShutterForDark(i, ShutterDarkRequest::Single);
        } else {
            SaveCurrentScans(files::KindDark, saveTargets(ch));
        }
    }
}

void finishAutoSave()
{
    CompleteAutoSaveRun();
    PrepareExperimentFileNames();
}

bool autoSaveFinished(int ch)
{
    const Global &g = global;
    if (g.AutoSaveScansLeft[ch] != 0)
        return false;
    if (g.NrOfChannels > 1)
        for (int i = 0; i < ChannelCount(); ++i)
            if (ChannelIsActive(i) && g.AutoSaveScansLeft[i] > 0)
                return false;
    return true;
}

void saveSpectra(uint8_t ch)
{
    Global &g = global;
    if (MultichannelNamePrepared() || recomputing())
        return;  // the merged cycle saves the multichannel files; a scan processed again was saved
    if (g.AutoSaveRunning) {
        CheckAutoSaveDue(ch);
        if (g.AutoSaveDue[ch]) {
            saveSpectrum(0, ch);
            StepExperimentFileNames();
            if (autoSaveFinished(ch))
                finishAutoSave();
            if (!g.AutoSaveFast)
                ShowFileNamesInStatusBars();
            g.AutoSaveDue[ch] = false;
        }
    } else if (g.SaveSpectrumOnDI[ch] && !syncRole(ch, RoleFixedSlave) && DigitalInputActive(ch, 1)) {
        {
            AutoCommentScope autoComment;
            if (syncRole(ch, RoleFixedMaster)) {
                int entry = 0;
                for (const int i : saveTargets(ch))
                    saveSpectrum(entry++, i);
            } else {
                saveSpectrum(0, ch);
            }
        }
        AdvanceExperimentFileNames();
    }
    if (g.ExtTrigSaveSpectrum[ch]) {
        const uint8_t source = g.SyncMode ? g.SyncMaster : ch;
        if (source < MaxChannels && ExternalTriggerMode(g.MeasConfigs[source])) {
            {
                AutoCommentScope autoComment;
                saveSpectrum(0, ch);
            }
            AdvanceExperimentFileNames();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace

RecomputeScope::RecomputeScope()
{
    ++g_recomputations;
}

RecomputeScope::~RecomputeScope()
{
    --g_recomputations;
}

bool MultichannelNamePrepared()
{
    // The prepared name's extension, without building a path: this runs with every scan.
    const QString &name = global.ExperimentFiles[0];
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(name).mid(dot + 1).contains(QLatin1Char('X'), Qt::CaseInsensitive);
}

// The cursor wavelength typed in EditWav. The text is read when it changes; one that is no number
// was told as the edit was left (and a run leaves the edit first), so a scan keeps the wavelength.
void TakeCursorWavelength()
{
    static QString readText;
    static bool read = false;
    static kit::TypedValue wavelength;
    const QString text = MainUi().text(ui::EditWav);
    if (!read || text != readText) {
        readText = text;
        read = true;
        wavelength = kit::ReadTyped(text, kit::FieldRule::Double());
    }
    if (wavelength.taken())
        global.CursorWavelength = static_cast<float>(wavelength.value);
}

bool HandToConsumer(uint8_t ch)
{
    Global &g = global;
    // A scan processed again (a recompute) is no new scan: its consumer has had it, and the
    // shutter's dark cycle has counted it.
    const bool recompute = recomputing();
    if (g.IrrChartVisible && hooks.GetIrrChartChannel && hooks.GetIrrChartChannel() == ch) {
        if (!recompute) {
            if (g.NormalProcessing[ch])
                smoothAndSubtractDark(ch);
            CallHook(hooks.ProcessIrradianceChartScan, ch);
            ShutterDarkCycle(ch);
        }
        return true;
    }
    if (g.IntCalRunning && g.IntCalChannel == ch) {
        if (!recompute) {
            if (g.NormalProcessing[ch])
                smoothAndSubtractDark(ch);
            CallHook(hooks.UpdateCalibrationCounts);
            ShutterDarkCycle(ch);
        }
        return true;
    }
    if (g.AutoAdjustDarkRunning) {
        if (!recompute) {
            if (g.NormalProcessing[ch])
                SmoothScope(ch);
            CallHook(hooks.ProcessDarkCalibrationData, ch);
        }
        return true;
    }
    if (g.DetectorTestVisible && ch == 0) {
        if (!recompute) {
            SmoothScope(0);
            CallHook(hooks.DetectorTestProcessData);
        }
        return true;
    }
    if (g.LabChartVisible) {
        // While the L*a*b* chart is shown the other channels are not processed.
        if (!recompute && ch == g.LabChartChannel) {
            SmoothScope(ch);
            CallHook(hooks.UpdateLabChart);
            ShutterDarkCycle(ch);
        }
        return true;
    }
    if (g.TimeSeriesRunning) {
        if (!recompute) {
            SmoothScope(ch);
            if (!g.ColorTimeSeriesActive && !g.IrrTimeSeriesActive)
                SubtractSavedDark(ch);
            if (!MainUi().checked(ui::byTrevaloINLINEUVVIS1) || g.FosSwitchDue)
                CallHook(hooks.ProcessTimeSeriesScan, ch);
            ShutterDarkCycle(ch);
        }
        return true;
    }
    return false;
}

bool MainPathRuns()
{
    const Global &g = global;
    return MainUi().visible(ui::Form1) && (!g.SavedGraphDisplayed || g.FileMode == g.MeasMode);
}

void ComputeChannelValues(uint8_t ch)
{
    Global &g = global;
    TakeCursorWavelength();

    if (g.NormalProcessing[ch]) {
        SmoothScope(ch);
        if (!recomputing())
            ShutterDarkCycle(ch);
        SubtractSavedDark(ch);
    }
    if (!g.AutoSaveRunning && !recomputing())
        saveOnDigitalInputs(ch);
    ComputeModeSpectrum(ch);
}

void ShowChannelValues(uint8_t ch)
{
    if (MainUi().checked(ui::ShowAllFWHM1))
        CallHook(hooks.UpdateFwhmTable);
    if (MainUi().checked(ui::OxygenEnabled1))
        CallHook(hooks.UpdateOxygenDisplay);
    if (MainUi().checked(ui::ChemEnabled1))
        CallHook(hooks.UpdateChemDisplay);

    RedrawChannel(ch);
}

void RedrawChannel(uint8_t ch)
{
    const Global &g = global;
    if (!g.AutoSaveFast && ChannelIsActive(ch))
        CallHook(hooks.RefillChannelSeries, ch);
    CallHook(hooks.RepaintChart);
    if (!g.SavedGraphDisplayed)
        CallHook(hooks.UpdateCursorStatus);
}

void ProcessChannelScan(uint8_t ch)
{
    if (ch >= MaxChannels)
        return;
    CallHook(hooks.ChannelScanProcessing, ch);
    CallHook(hooks.ProcessFosScan, ch);
    if (global.ProgramClosing || HandToConsumer(ch) || !MainPathRuns())
        return;
    ComputeChannelValues(ch);
    saveSpectra(ch);
    ShowChannelValues(ch);
}

bool DigitalInputActive(int ch, uint8_t input)
{
    uint8_t value = 0;
    platform::QVX_GetDigIn(global.DeviceHandles[static_cast<std::size_t>(ch)], input, value);
    return value == 1;
}

} // namespace core
