#pragma once
// LIBS scans: with LIBS enabled every scan is one laser shot. A channel's shots are averaged into
// measurements (held in its display values, in counts), each completed measurement is saved and
// drawn, the integration delay steps from measurement to measurement, and the run ends once
// every active channel has taken its measurements.
#include <cstdint>

namespace modes {

// The averaging step of one shot of the channel.
void LibsScanStep(uint8_t ch);

// One shot of a channel processed alone, and the shots of a merge group's members.
void ProcessLibsScan(uint8_t ch);
void ProcessLibsMergeGroup(uint8_t group);

} // namespace modes
