#pragma once
// Brings the main window in line with the channels, the devices and the display mode.
#include <QString>
#include <cstdint>

namespace core {

// full: start-up, reconnection and device change (also reads the chart line settings, restores
// the remembered axis range and the edits, and recomputes the displayed pixel ranges).
void ConfigureMainWindow(bool full);

// The common wavelength range MinWavelength..MaxWavelength over the channels in use (active, or
// showing a saved graph), from their displayed pixels; full: the remembered axis range instead,
// when there is one. A range no channel gives keeps the previous one.
void ComputeWavelengthRange(bool full);
// What bounds the displayed pixels besides the channel's own pixels: the pixels skipped at both
// ends of the detector (the stop falls back to the start), or the configured measurement range
// (the stop falls back to the start + 1).
enum class DisplayPixelBounds { Skipped, Configured };
// Fits each such channel's displayed pixels to MinWavelength..MaxWavelength, within the bounds
// and always on its pixels.
void ComputeDisplayPixels(DisplayPixelBounds bounds = DisplayPixelBounds::Skipped);

// Merging is on for the current mode: enabled, and the mode is not scope unless merging in scope
// mode is on. The channels of a group then share multichannel file names.
bool MergingInCurrentMode();
// The experiment's file names anew from the first free number: multichannel while merging is on
// for the current mode, else single-channel.
void PrepareExperimentFileNames();
// After a save: the names advanced to the next free numbers (multichannel while merging is on
// for the current mode); Advance also shows them in the status bars.
void StepExperimentFileNames();
void AdvanceExperimentFileNames();

// The data panel's "to All" box and "..." as the channels and the box's tick give them: with
// several channels the box is shown, and "..." only while it is unticked, the edits then greyed.
void ShowToAllControls();

// Makes the status bar of each active channel visible with its next file name.
void ShowFileNamesInStatusBars();

// The tool button of a measurement mode; transmittance's is the one shown (Transbutton, or
// btnReflec in the reflectance view).
QString ModeButton(uint8_t mode);
// The grouped mode buttons: exactly the given one is down.
void PressModeButton(const QString &button);

} // namespace core
