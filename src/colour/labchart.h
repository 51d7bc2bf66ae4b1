#pragma once
// What the L*a*b* chart does without its window: the colour of the colour channel's current scan,
// the checks before a start, and the arming of the colour channel alone and the return to the
// channels active before.
#include <QString>
#include <array>

namespace colour {

// The colour library's eight results, in its order.
struct LabColour {
    float L = 0, a = 0, b = 0, H = 0, C = 0, X = 0, Y = 0, Z = 0;
};

// The transmittance of channel ch's current scan at 380, 385, ... 780 nm in percent, between the
// pixels around each wavelength; 0 where the wavelength falls on pixel 0 or at or beyond the
// stop pixel; times the white tile's factor while the tile is in use.
std::array<float, 81> SampleTransmittance(int ch);
// The colour of that under the illuminant (0..6) with the observer (0 the 2-degree one, else the
// 10-degree one). Allocates nothing.
LabColour ComputeColorFromSpectrum(int ch, int illuminant, int observer);

// The checks of a start on channel ch (named channelText): a channel not in use or without dark
// and reference is refused with its message; one that does not cover 380 to 780 nm is warned of;
// one that does but stops measuring below 780 nm measures to its last pixel from now on.
bool CheckLabChartStart(int ch, const QString &channelText);

// Every other channel off and stopped, the measuring state shown, and channel ch armed: in
// simulation mode a simulated scan; in sync mode with the master's trigger settings, the master
// last ("Master channel (<name> not enabled" when it is not ch). keepActivity: the channels'
// activity is kept in ChannelActiveBackup first (not when the chart starts again while it runs,
// so that Exit gives back the channels active before the first start).
void RunLabChartAcquisition(int ch, bool keepActivity);
// Every active channel stopped, the idle state shown, the channels active before back, and
// RunChannel the highest of them (100 when there is none).
void EndLabChartAcquisition();

} // namespace colour
