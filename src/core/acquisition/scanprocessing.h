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

// The prepared name DataDir + ExperimentFiles[0] is a multichannel one (extension with "X").
bool MultichannelNamePrepared();

} // namespace core
