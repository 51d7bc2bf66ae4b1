#pragma once
// Everything that follows the reading of one channel's scan: the first application waiting for
// it takes it; otherwise the main path corrects it, saves on the instrument's digital inputs,
// computes the values of the current mode, saves periodically or per trigger and refills the
// channel's chart series. Also recomputes a channel on its current data.
#include <QString>
#include <cstdint>

namespace core {

// The main path runs only while the main window (window model element "Form1") is visible.
void ProcessChannelScan(uint8_t ch);

// While one lives, the scans in the channels' rows are processed again for the displays (a mode,
// a dark, a reference or a pixel range changed): nothing that a scan's arrival does is done again
// (no spectrum, dark or reference saved, no autosave counted), so that a file holds a scan of its
// own run, saved once.
class RecomputeScope {
public:
    RecomputeScope();
    ~RecomputeScope();
    RecomputeScope(const RecomputeScope &) = delete;
    RecomputeScope &operator=(const RecomputeScope &) = delete;
};

// The steps of the processing that a merge group's members share with it:
// The applications waiting for a scan, first come first served: true when one took it.
bool HandToConsumer(uint8_t ch);
// The main path runs while the main window is visible and a saved graph on display is of the
// current mode.
bool MainPathRuns();
// The main path up to the mode values: cursor wavelength, corrections, digital-input darks and
// references, the values of the current mode.
void ComputeChannelValues(uint8_t ch);
// The main path after the saves: FWHM, oxygen and concentration displays, then RedrawChannel.
void ShowChannelValues(uint8_t ch);
// The channel's series refilled from its display values (not while saving as fast as possible),
// the chart repainted, the cursor texts (unless a saved graph is displayed).
void RedrawChannel(uint8_t ch);
// CursorWavelength := the number typed in EditWav (a text that is no number is told once).
void TakeCursorWavelength();

// The channel's digital input (0 dark, 1 spectrum, 2 reference) reads 1.
bool DigitalInputActive(int ch, uint8_t input);

// The prepared name DataDir + ExperimentFiles[0] is a multichannel one (extension with "X").
bool MultichannelNamePrepared();

} // namespace core
