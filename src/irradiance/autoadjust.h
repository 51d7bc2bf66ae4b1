#pragma once
// The automatic integration time without a widget: its settings file "irraai.ini", the check that
// every active channel holds a usable pair of auto-adjust darks, the dark calibration's counts and
// captured darks, and their store into the devices.
#include "state/global.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace irradiance {

// The six lines of "irraai.ini"; a new file holds these values.
struct AutoAdjustValues {
    bool apply = false;
    double minLimit = 70;      // % of full scale
    double maxLimit = 90;      // % of full scale
    double maxIntTime = 500;   // ms
    bool recalcAverages = true;
    double scanDuration = 2000; // ms
};

// Reads the file whole; throws platform::EInOutError (a missing line or one without a number).
AutoAdjustValues ReadAutoAdjustFile(const QString &path);
// The numbers as 23-character reals (defaults: as plain integers). Written whole or not at all;
// throws platform::EInOutError.
void WriteAutoAdjustFile(const QString &path, const AutoAdjustValues &values, bool defaults = false);

// The channel's configuration holds a usable pair of darks: both sums of |counts| at least 1 and
// both stored times at least 0.005 ms.
bool HasAutoAdjustDarks(int ch);

// Over the active channels: switches the dynamic dark correction on where the device has it;
// when every channel has its pair, marks their darks saved and sets AutoAdjustDarkValid, else
// clears it. Answers the names of the channels without a pair, each followed by a blank.
QString CheckAutoAdjustDarks();

// Dynamic dark on in the channel's settings (forget 100 %), and the main window's menu item
// checked, when the channel's device supports it.
void UseDynamicDarkWhereSupported(int ch);

// An end of the dark chart's left axis: v moved outward to a multiple of 1000.
double DarkAxisBottom(double v);
double DarkAxisTop(double v);

// The dark calibration's measurements: per channel the scans counted at the short and the long
// integration time, the darks captured at each and their times.
struct DarkCalibration {
    std::array<int32_t, core::MaxChannels> ShortDarkScans{};
    std::array<int32_t, core::MaxChannels> LongDarkScans{};
    std::array<bool, core::MaxChannels> LongPhase{};  // the channel measures at the long time
    std::array<std::vector<float>, core::MaxChannels> ShortDarkData;
    std::array<std::vector<float>, core::MaxChannels> LongDarkData;
    std::array<float, 2 * core::MaxChannels> DarkCalTimes{};  // [ch] short, [8 + ch] long
    int32_t DarkCalScanCount = 0;

    void reset();
    // Counts the channel's scan in the phase it measures.
    void count(int ch);
    // Every active channel has at least n scans at the short (long) time.
    bool allShort(int n) const;
    bool allLong(int n) const;
    // The fifth scan of a phase: the channel's scope data (0 outside StartPixel..StopPixel) and
    // its integration time are kept.
    void capture(int ch);
};

// The captured darks into the configuration of every active channel and its device (x 0.25 with
// the 16-bit ADC, 0 beyond the captured row): a failure is told per channel; a channel whose
// configuration was never read from its device gets nothing written and counts as failed.
// Answers the sum of the failures' codes (0: all stored).
int32_t StoreAutoAdjustDarks(const DarkCalibration &calibration);

} // namespace irradiance
