#pragma once
// Store to RAM: the block of scans a device recorded in its own memory, kept in the shared rows
// (StoreToRamScans, StoreToRamTimestamps, StoreToRamCount) that the scan-ready handler fills,
// and seen as a series over time for the store-to-RAM window's view.
#include "modes/seriesview.h"
#include "platform/kr4107/kr4107.h"
#include "state/kit/typedvalue.h"
#include "state/records.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace modes {

constexpr int MaxStoreToRamScans = 65504;
// Scans the firmware keeps in its memory from this version on.
constexpr int StoreToRamFirmware = 20;

// The version number in the firmware text: its characters 5 to 7 ("001.020.000.000" gives 20);
// nothing when they are no integer.
std::optional<int> FirmwareVersionOf(const platform::VersionText &firmware);

// The instrument a block is recorded with, as it was armed: the block stays its own wherever the
// instrument sits later, and after it went.
struct RecordedInstrument {
    QString serial;           // the device list's serial number, which finds it on a channel
    QByteArray serialNumber;  // the protected block's 9 characters, as the files keep them
    QByteArray friendlyName;  // 64 characters
    std::array<double, 5> coefficients{};
    core::MeasConfig config{};  // the run's: pixels, time, averages, trigger, laser, scans
    int16_t smoothingPixels = 0;
    std::vector<double> wavelengths;  // of every pixel
    int lastTablePixel = -1;
};
// The instrument on the channel, as it is now; RecordingOn: as a recording of scans at the
// integration time arms it (one average each).
RecordedInstrument RecordedInstrumentOf(int channel);
RecordedInstrument RecordingOn(int channel, int scans, float integrationTime);

// Whether the channel has its device now (in simulation, its simulated one), and the channel the
// instrument with the serial number sits at now: -1 while it is absent.
bool InstrumentPresent(int channel);
int ChannelOfInstrument(const QString &serial);

// The number of scans typed for a recording: a whole number from 1 to MaxStoreToRamScans. A
// number beyond them is limited to the nearer end and told in the window's own words; a text
// that is no whole number is refused with the range.
kit::FieldRule ScanCountRule();

// Rows for scans of width pixels each, the previous ones freed first; the count back to 0. False
// (and no rows) when they do not fit in memory.
bool AllocateStoreToRamBuffers(int scans, int width);

// Time of scan s in ms since the block's first scan. Time stamps are 10 us ticks of a 32-bit
// counter: the difference is taken in 32 bits, so a wrap of the counter keeps times right.
double StoreToRamTime(int scan);

// The block as a series: values of the run's pixels, times in ms since the first scan.
class StoreToRamSource : public SeriesSource {
public:
    // The block's instrument: its wavelengths and first pixel (the rows' offset).
    void setRun(RecordedInstrument run) { m_run = std::move(run); }
    const RecordedInstrument &run() const { return m_run; }

    int count() const override;
    double value(int scan, int pixel) const override;
    std::span<const double> wavelengths() const override;
    int lastTablePixel() const override;
    double coordinate(int scan) const override { return StoreToRamTime(scan); }
    // The scan whose time stamp lies nearest the time; with fewer than two scans, scan 0.
    int64_t scanAt(double time) const override;
    std::optional<int64_t> typedScan(const QString &text) const override;
    QString rangeText(int scan) const override;
    QString scanText(int scan) const override { return rangeText(scan); }
    QString coordinateTitle() const override { return QStringLiteral("Time [ms]"); }

private:
    RecordedInstrument m_run;
};

} // namespace modes
