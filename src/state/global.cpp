/*
 * Defines the one shared Global and Hooks instances, the default channel names and labels, the
 * serial-number lookups over the channels in use, and the sizing of the spectrum arrays. Serial
 * numbers are read as fixed text from each channel's device identity. ChannelOfSerial goes through
 * InstrumentSerial, so a serial held by two channels maps to neither. AllocateSpectrumArrays sizes
 * the per-channel rows from NrOfChannels, so it follows any change of that count.
 */
#include "state/global.h"

#include "platform/kr4107/kr4107records.h"
#include "state/hooks.h"

namespace core {

Global global;
Hooks hooks;

Global::Global()
    : ChannelNames{"Master", "Slave1", "Slave2", "Slave3", "Slave4", "Slave5", "Slave6", "Slave7"},
      ChannelLabels{"m", "s1", "s2", "s3", "s4", "s5", "s6", "s7"}
{
}

PerChannel<QString> ChannelSerials()
{
    PerChannel<QString> serials;
    // Entries past ChannelCount stay empty strings.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        serials[static_cast<std::size_t>(ch)] = platform::FixedText(global.DeviceIdentities[static_cast<std::size_t>(ch)].SerialNumber);
    return serials;
}

QString InstrumentSerial(int ch)
{
    if (ch < 0 || ch >= ChannelCount())
        return {};
    const QString serial = platform::FixedText(global.DeviceIdentities[static_cast<std::size_t>(ch)].SerialNumber);
    // An empty serial skips the loop and is returned empty. Example: channels 1 and 3 both read
    // "X1", so each returns empty.
    for (int other = 0; other < ChannelCount() && !serial.isEmpty(); ++other)
        if (other != ch && platform::FixedText(global.DeviceIdentities[static_cast<std::size_t>(other)].SerialNumber) == serial)
            return {};
    return serial;
}

int ChannelOfSerial(const QString &serial)
{
    // An empty serial never matches and gives -1.
    for (int ch = 0; ch < ChannelCount() && !serial.isEmpty(); ++ch)
        if (InstrumentSerial(ch) == serial)
            return ch;
    return -1;
}

namespace {

template <typename T>
void resizeRows(ChannelSpectra<T> &rows, int count, int length)
{
    // A negative count gives no rows; resizing keeps existing values and zero-fills new ones.
    rows.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (auto &row : rows)
        row.resize(static_cast<std::size_t>(length));
}

} // namespace

void AllocateSpectrumArrays()
{
    Global &g = global;
    const int n = g.NrOfChannels;
    // The buffer and the two saved-graph tables have fixed sizes; only the other rows follow the
    // channel count.
    g.SpectrumBuffer.resize(MaxPixels);
    resizeRows(g.ScopeData, n, MaxPixels);
    resizeRows(g.SavedGraphData, SavedGraphSlots, SavedGraphLength);
    resizeRows(g.IrrSavedGraphData, 2, MaxPixels);
    resizeRows(g.DisplayData, n, MaxPixels);
    resizeRows(g.DarkData, n, MaxPixels);
    resizeRows(g.FosDarkData, n, MaxPixels);
    resizeRows(g.FosSwitchReference, n, MaxPixels);
    resizeRows(g.FosSampleData, n, MaxPixels);
    resizeRows(g.SaturatedPixels, n, MaxPixels);
    resizeRows(g.ReferenceData, n, MaxPixels);
    resizeRows(g.FosReferenceData, n, MaxPixels);
    resizeRows(g.FosReferenceFactor, n, MaxPixels);
    resizeRows(g.WavelengthData, n, MaxPixels);
}

} // namespace core
