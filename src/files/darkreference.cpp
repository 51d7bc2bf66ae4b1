/*
 * Saves and loads each channel's dark and reference spectrum files, which are named from the
 * device's serial number in the data directory. SaveDark and SaveReference resolve the name
 * through requireFileName, which throws instead of returning an empty name, and then write through
 * SaveSpectrumFile. LoadSavedDarkOrReference checks each active channel's file version with
 * refuseUnlessOldVersion, reads the file with ReadSpectrumFile, marks the channel in DarkSaved or
 * ReferenceSaved, and finally calls the RecomputeAllChannels hook.
 */
#include "files/darkreference.h"

#include "files/spectrumfile70.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"

#include <algorithm>
#include <cmath>

namespace files {

namespace {

using core::global;

QString requireFileName(int16_t channel, int16_t kind)
{
    // The range check comes first so that the SecureBlocks index in the error message below is
    // always valid.
    if (channel < 0 || channel >= core::MaxChannels)
        throw platform::EInOutError(QStringLiteral("Channel %1 does not exist").arg(channel));
    const QString name = DarkReferenceFileName(channel, kind);
    if (name.isEmpty())
        throw platform::EInOutError(
            QStringLiteral("The serial number \"%1\" of channel %2 cannot name a file")
                .arg(platform::FixedText(global.SecureBlocks[static_cast<std::size_t>(channel)].SerialNumber))
                .arg(channel));
    return name;
}

// A dark or reference file of an old version (a whole number from 40 up) counts as missing;
// anything else below version 69 is no spectrum file, and is reported as the reader reports one.
void refuseUnlessOldVersion(const QString &path)
{
    // Only the leading float of the file is read here; the full read is left to ReadSpectrumFile.
    const float version = kit::BinaryReader(path).readSingle();
    // A whole-number version of 40 or more that is below 69 (for example 45.0) counts as old and
    // passes. 45.5 or 12.0 is below 69 and not old, so it throws.
    const bool old = version >= 40.0f && version == std::trunc(version);
    if (version < 69.0f && !old)
        throw platform::EInOutError(
            QStringLiteral("%1 is not a readable spectrum file: version %2 is no spectrum file version")
                .arg(path)
                .arg(static_cast<double>(version)));
}

} // namespace

QString DarkReferenceFileName(int channel, int16_t kind)
{
    if (channel < 0 || channel >= core::MaxChannels)
        return {};
    // The serial is upper-cased, so serial "ab12" gives DataDir/AB12.DRK or DataDir/AB12.REF
    // whatever the serial's stored case.
    const QString serial =
        platform::FixedText(global.SecureBlocks[static_cast<std::size_t>(channel)].SerialNumber).toUpper();
    // A serial that kit::IsSafeFileNamePart rejects yields an empty name, and requireFileName
    // turns that into an error.
    if (!kit::IsSafeFileNamePart(serial))
        return {};
    return kit::JoinPath(global.DataDir,
                         serial + (kind == KindDark ? QStringLiteral(".DRK") : QStringLiteral(".REF")));
}

void SaveDark(int16_t channel)
{
    SaveSpectrumFile(requireFileName(channel, KindDark), channel);
}

void SaveReference(int16_t channel)
{
    const QString fileName = requireFileName(channel, KindReference);
    const auto ch = static_cast<std::size_t>(channel);
    // Pixels of the device outside the saved range keep a neutral reference of 1.0.
    std::vector<double> base = ch < global.ReferenceData.size() ? global.ReferenceData[ch]
                                                                : std::vector<double>();
    base.resize(static_cast<std::size_t>(core::MaxPixels));
    const int pixels = std::min<int>(global.DeviceConfigs[ch].NrPixels, core::MaxPixels);
    std::fill(base.begin(), base.begin() + pixels, 1.0);
    SaveSpectrumFile(fileName, channel, base);
}

void LoadSavedDarkOrReference(int16_t kind, bool &found)
{
    // found starts true and only turns false. A kind other than dark or reference loads nothing,
    // leaves found true and still recomputes.
    found = true;
    if (kind == KindDark || kind == KindReference) {
        // The clamp keeps the ChannelActive index within core::MaxChannels even if NrOfChannels is
        // out of range.
        const int channels = std::clamp<int>(global.NrOfChannels, 0, core::MaxChannels);
        for (int c = 0; c < channels; ++c) {
            const auto ch = static_cast<std::size_t>(c);
            if (global.ChannelActive[ch] != 1)
                continue;
            const QString path = kit::FindFile(DarkReferenceFileName(c, kind));
            int16_t fileChannel = 0;
            core::MeasConfig scratch{};
            if (!path.isEmpty())
                refuseUnlessOldVersion(path);
            if (path.isEmpty() || !ReadSpectrumFile(0, path, fileChannel, scratch)) {
                found = false;
                continue;
            }
            (kind == KindDark ? global.DarkSaved : global.ReferenceSaved)[ch] = true;
        }
    }
    // The recompute runs after every channel has been tried, so channels whose files were missing
    // are recomputed as well.
    core::CallHook(core::hooks.RecomputeAllChannels);
}

} // namespace files
