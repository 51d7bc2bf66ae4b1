/*
 * Starts the fibre-switch correction. ShowFosSettings loads the settings, turns the switch to the
 * reference side and runs the settings dialog modally. After the dialog closes, pending FOS
 * requests are ended. On OK, CheckFosConsistency gathers channel 0's saved-data flags and both
 * integration times, lets DecideFosConsistency (which reads only its facts) pick a verdict and any
 * copy between the two darks, and then applies it. The settings are saved either way, but only a
 * consistent result opens the switch window; a scope guard undoes the start on every other exit.
 */
#include "modes/fossettings.h"

#include "core/device/Terrorf.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/fosscan.h"
#include "modes/fosswitch.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace modes {

using core::global;

namespace {

const QString kCannotCorrect = QStringLiteral("Not possible to correct data ");

FosConsistency consistentWith(FosCopy copy)
{
    return {true, copy, {}, {}, {}};
}

FosConsistency inconsistent(const QString &report, const QString &cause, const QString &solution)
{
    return {false, FosCopy::None, report, cause, solution};
}

// Channel 0's row copied over the device's pixels.
void copyRow(const core::ChannelSpectra<double> &from, core::ChannelSpectra<double> &to)
{
    const core::Global &g = global;
    // Example: if RowPixels counts 1024 for the two rows, 2048 device pixels copy 1024 values; a
    // negative pixel count copies none.
    const int pixels = std::clamp<int>(g.DeviceConfigs[0].NrPixels, 0, core::RowPixels(0, from, to));
    std::copy_n(from[0].begin(), pixels, to[0].begin());
}

// Both charts of the switch show counts up to full scale over the displayed wavelengths.
void setChartAxes(platform::Chart &chart)
{
    const core::Global &g = global;
    chart.leftAxis().setMaximum(g.HighResAdc ? 66000 : 17000);
    const int pixels = core::RowPixels(0, g.WavelengthData);
    const int start = g.DisplayStartPixel[0];
    const int stop = g.DisplayStopPixel[0];
    // The bottom axis changes only when the display range lies within the wavelength row; a stop
    // equal to the row length leaves the axis as it was.
    if (start >= 0 && stop >= start && stop < pixels)
        chart.bottomAxis().setMinMax(g.WavelengthData[0][start], g.WavelengthData[0][stop]);
}

void setSwitchCounts()
{
    global.FosScansSinceSwitch = 0;
    global.FosScanCount = 0;
}

} // namespace

FosConsistency DecideFosConsistency(const FosConsistencyFacts &f)
{
    // Times within 0.001 ms of each other count as the same.
    const bool sameTimes = std::abs(f.mainTime - f.fosTime) <= 0.001;
    const auto timesDiffer = [&f](const QString &start) {
        return start + f.fosTimeText + QStringLiteral("ms) is different from the integration time for the FOS sample channel ") +
               QStringLiteral("(") + f.mainTimeText + QStringLiteral("ms)");
    };
    // When the FOS reference is taken as the sample reference, the times must match and a
    // main-window reference must exist before the darks are looked at.
    if (f.refIsRef) {
        if (!sameTimes)
            return inconsistent(QStringLiteral("Not possible to take reference from FOS reference channel"),
                                timesDiffer(QStringLiteral("Integration time for FOS reference channel (")),
                                QStringLiteral("Use the same integration time when a new reference for the sample "
                                               "needs to be saved at the FOS reference channel"));
        if (!f.reference)
            return inconsistent(
                QStringLiteral("Not possible to calculate reference data from FOS reference channel"),
                QStringLiteral("To be able to correct for the sensitivity between the FOS reference channel and the FOS "
                               "sample channel, a reference and dark must be saved in the main window before the FOS "
                               "Correction is enabled"),
                QStringLiteral("Measure the reference material with the FOS sample channel (Quintelle main window) and "
                               "save a reference and dark spectrum. Then enable the FOS Correction and measure the same "
                               "material at the FOS reference channel (FOS Settings dialog). Save a FOS reference and a "
                               "FOS dark."));
        if (!f.dark) {
            if (f.fosDark)
                return consistentWith(FosCopy::FosDarkToDark);
            return inconsistent(kCannotCorrect, QStringLiteral("No dark (black button) has been saved"),
                                QStringLiteral("Save Dark, then enable FOS correction "));
        }
    }
    if (!f.fosReference)
        return inconsistent(kCannotCorrect,
                            QStringLiteral("No FOS reference (white button in FOS settings dialog) has been saved"),
                            QStringLiteral("Enable the FOS Correction and save a FOS reference. "));
    // Example with the FOS reference saved and only the main dark: main 20 ms and FOS 20.0005 ms
    // give DarkToFosDark, while a FOS time of 25 ms gives the 'No FOS dark' error.
    if (f.dark && f.fosDark)
        return consistentWith(FosCopy::None);
    if (f.dark) {
        if (sameTimes)
            return consistentWith(FosCopy::DarkToFosDark);
        return inconsistent(kCannotCorrect,
                            timesDiffer(QStringLiteral("No FOS dark (black button in FOS settings dialog) has been saved "
                                                       "and the integration time for FOS reference channel (")),
                            QStringLiteral("Enable the FOS Correction and save a FOS dark. "));
    }
    if (f.fosDark) {
        if (sameTimes)
            return consistentWith(FosCopy::FosDarkToDark);
        return inconsistent(kCannotCorrect,
                            timesDiffer(QStringLiteral("No dark (black button in main window) has been saved and the "
                                                       "integration time for FOS reference channel (")),
                            QStringLiteral("Save Dark in main Window, then enable FOS correction "));
    }
    return inconsistent(kCannotCorrect,
                        QStringLiteral("No dark (black button in main window) has been saved and no FOS dark (black "
                                       "button in FOS settings dialog) has been saved"),
                        QStringLiteral("Save Dark in main Window, then enable FOS correction and save the dark in the "
                                       "FOS settings dialog"));
}

bool CheckFosConsistency()
{
    core::Global &g = global;
    FosConsistencyFacts facts;
    facts.refIsRef = FosRefIsRef();
    facts.dark = g.DarkSaved[0];
    facts.reference = g.ReferenceSaved[0];
    facts.fosDark = g.FosDarkSaved;
    facts.fosReference = g.FosReferenceSaved;
    facts.mainTimeText = core::MainUi().text(ui::EditIntTime);
    // Read after the facts above are set, so a non-numeric text throws before any copy or dialog.
    facts.mainTime = kit::StrToFloat(facts.mainTimeText.trimmed());
    // The dialog's OK took its time.
    facts.fosTime = g.FosIntTime;
    if (FOSSettingsF)
        facts.fosTimeText = FOSSettingsF->edtFOSinttime->text();
    const FosConsistency decision = DecideFosConsistency(facts);
    // Inconsistent verdicts always carry FosCopy::None, so only consistent ones copy anything.
    switch (decision.copy) {
    case FosCopy::None:
        break;
    case FosCopy::DarkToFosDark:
        // Only channel 0's row in memory is copied; the flag makes later checks treat that dark as
        // saved.
        copyRow(g.DarkData, g.FosDarkData);
        g.FosDarkSaved = true;
        break;
    case FosCopy::FosDarkToDark:
        copyRow(g.FosDarkData, g.DarkData);
        g.DarkSaved[0] = true;
        break;
    }
    if (!decision.consistent)
        core::ShowErrorMessage(decision.report, decision.cause, decision.solution);
    return decision.consistent;
}

void ShowFosSettings()
{
    core::Global &g = global;
    TFOSSettingsF *dialog = FOSSettingsF;
    // Unless the switching starts, the switch ends on the sample side, channel 0 measuring with
    // the main window's values and the item unchecked, whatever ended the command.
    bool started = false;
    // Being a scope guard, it also runs when CheckFosConsistency throws.
    const auto stayOff = qScopeGuard([&started] {
        if (started)
            return;
        core::MainUi().setChecked(ui::byTrevaloINLINEUVVIS1, false);
        SetFosOutput(FosSwitchOutput, 1);
        EndFosMeasurementParams();
    });
    if (!dialog)
        return;
    dialog->LoadFosIni();
    setChartAxes(*dialog->FOSSettingsChart);
    // Output 0 is the reference side, and SetFosOutput makes scans armed before this unusable for
    // the dialog's requests.
    SetFosOutput(FosSwitchOutput, 0);
    g.FosSwitchPending = false;
    setSwitchCounts();

    // While the dialog is visible, ProcessFosScan takes its settings branch, so requests can be
    // served during this call.
    const int result = platform::ShowModal(dialog);
    // What the dialog asked for and did not get is given up with it: a shutter closed for a FOS
    // dark opens again, so that later scans see the light.
    EndFosRequests();
    if (result != platform::mrOk)
        return;
    // The settings are saved even when the check fails; only the start depends on the result.
    const bool consistent = CheckFosConsistency();
    {
        const core::UserSave userSave;
        dialog->SaveFosIni();
    }
    if (!consistent)
        return;
    // The interval and the counters start afresh as the switch window opens.
    StartFosInterval();
    setSwitchCounts();
    EnableDarkAndReferenceCommands(false);
    ShowFosChart(dialog->rdgFOSMode->itemIndex() == 1);
    started = true;
}

void ShowFosChart(bool automatic)
{
    core::Global &g = global;
    TFOSChartF *window = FOSChartF;
    if (!window)
        return;
    setChartAxes(*window->FOSRefChart);
    // Matches output 0 set before the dialog; FosChannel 1 is how CheckFosSwitchTime names the
    // reference side.
    g.FosOnReference = true;
    g.FosChannel = 1;
    window->rdgFOSChannel->setItemIndex(1);
    // In automatic mode the choice of side by hand is hidden.
    window->rdgFOSChannel->setVisible(!automatic);
    // The automatic path shows the time left (CheckFosSwitchTime), while the hand path shows the
    // elapsed time (showElapsed).
    window->Label1->setText(automatic ? QStringLiteral("Time left until next") : QStringLiteral("Elapsed time since last"));
    window->ShowReferenceSide();
    window->resize(TFOSChartF::ReferenceWidth, automatic ? TFOSChartF::AutoHeight : TFOSChartF::SoftwareHeight);
    window->setWindowState(Qt::WindowNoState);
    window->show();
}

} // namespace modes
