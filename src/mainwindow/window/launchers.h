#pragma once
// The main window's commands that hand the work to an application: the Application menu, a few
// File and Setup items, the colour tool buttons, the hidden test items and the handlers no
// control is bound to. Each does nothing while the entry it needs is absent.
#include "mainwindow/applicationentries.h"

#include <QString>
#include <cstdint>

class QWidget;

namespace mainwindow {

struct FileDialogDef;

// Colour: the settings form, then the L*a*b* chart or the colour time series.
void ColorAppli1Click(const ApplicationEntries &entries);
void chartbtnClick(const ApplicationEntries &entries);
void colorhistbtnClick(const ApplicationEntries &entries);

// Irradiance: the settings form, then the irradiance chart or the irradiance time series; refused
// while a time series is on or a store-to-RAM recording is on its way.
void AbsoluteIrradianceMeasurement1Click(const ApplicationEntries &entries);

// Oxygen and chemometry exclude each other; the check marks of their "Enable" items are their
// on/off state. The concentration window's closing also switches chemometry off through
// ChemEnabled1Click.
void OxygenEnabled1Click(const ApplicationEntries &entries);
void OxSettingsClick(const ApplicationEntries &entries);
void ChemEnabled1Click(const ApplicationEntries &entries);
void ChemSettingsClick(const ApplicationEntries &entries);

// Process control.
void PC_Enable1Click(const ApplicationEntries &entries);
void DigitalOutputSettings1Click(const ApplicationEntries &entries);
void AnalogOutputSettings1Click(const ApplicationEntries &entries);

void FunctionEntry1Click(const ApplicationEntries &entries);
void Calibration1Click(const ApplicationEntries &entries);

// LIBS: the settings form filled from and taken back into LibsSettings and "libs.ini"; enabling
// starts a run when the settings pass their check.
void Settings2Click(const ApplicationEntries &entries);
void KR4107LibsEnable1Click(const ApplicationEntries &entries);

// window: the main window, brought out of maximised or minimised state.
void StoreToRamMenuClick(const ApplicationEntries &entries, QWidget *window);
void Display3DGraph1Click(const ApplicationEntries &entries);
void VoltageAlarmMenuClick(const ApplicationEntries &entries);
void byTrevaloINLINEUVVIS1Click(const ApplicationEntries &entries);

// Hidden items of the production tools.
void DetectorTest1Click(const ApplicationEntries &entries);
void StraylightTest1Click(const ApplicationEntries &entries);
void TorvadinInfo1Click(const ApplicationEntries &entries);

// Handlers no control is bound to.
void SelectOutputParameters1Click(const ApplicationEntries &entries);
void TimeSeriesMeasurementIrrClick(const ApplicationEntries &entries);
void SelectCalibratedLamp1Click(const ApplicationEntries &entries, const FileDialogDef &openDialog);
void ViewEditLampData1Click(const ApplicationEntries &entries);
void SelectFiberDiameter1Click(const ApplicationEntries &entries);
void StartIntensityCalibration1Click(const ApplicationEntries &entries);
void ChromaticityDiagram1Click(const ApplicationEntries &entries);

// Other commands that reach the applications: both autosave items run the Save Parameters
// dialog; the Active Channels dialog lays the concentration window out anew while chemometry is
// on.
void SaveParameters1Click(const ApplicationEntries &entries);
void Channel1Click(const ApplicationEntries &entries);

} // namespace mainwindow
