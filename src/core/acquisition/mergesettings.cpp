/*
 * Keeps the merge groups in merge.ini and checks them. readFile parses the file into a copy of
 * MergeSettings, and loadFile commits that copy only after the whole read succeeds. writeFile
 * writes the format back. The file matches channels to lines by serial number, not by position.
 * The range checks rely on MidpointCounts from the overlap code: each reported point must be held
 * by one or two channels. checkGroupRanges and CheckMergeGroupsForSaving report every failing
 * point to the user.
 */
#include "core/acquisition/mergesettings.h"

#include "core/device/Terrorf.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/overlapmerge.h"
#include "state/records.h"

#include <algorithm>

namespace core {

namespace {

const QString kFileName = QStringLiteral("merge.ini");

QString defaultGroupName(int group)
{
    return QStringLiteral("Merge%1").arg(group);
}

// 0 means no group; 1 and 2 are the two merge groups.
bool validGroup(int group)
{
    return group >= 0 && group <= 2;
}

// A channel line: the group digit, then the serial number field (the rest of the line).
struct ChannelLine {
    int group = 0;
    QString serial;
};

// Splits off the first whitespace-separated token as the group and keeps the trimmed rest as the
// serial. "  1  AB12 " gives group 1 and serial "AB12". A line that is empty or begins with "x"
// throws, because the token is not a number.
ChannelLine readChannelLine(kit::SettingsReader &r, const QString &path)
{
    const QString line = r.readText();
    qsizetype first = 0;
    while (first < line.size() && line.at(first).isSpace())
        ++first;
    qsizetype end = first;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    bool ok = false;
    ChannelLine out;
    out.group = line.mid(first, end - first).toInt(&ok);
    if (!ok)
        throw platform::EInOutError(QStringLiteral("Invalid numeric input in \"%1\", line %2: \"%3\"")
                                        .arg(path)
                                        .arg(r.lineNumber())
                                        .arg(line),
                                    platform::IoInvalidNumericInput);
    out.serial = line.mid(end).trimmed();
    return out;
}

Global::TMergeSettings readFile(const QString &path)
{
    // Starts from the settings in memory, so channels beyond ChannelCount keep their groups.
    Global::TMergeSettings s = global.MergeSettings;
    kit::SettingsReader r(path);
    // Any value above zero turns merging on; zero or a negative value leaves it off.
    s.MergeEnabled = r.readInt() > 0;
    // One line is read for every channel slot, in use or not, because the names follow them.
    std::array<ChannelLine, MaxChannels> lines;
    for (ChannelLine &line : lines)
        line = readChannelLine(r, path);
    std::array<bool, MaxChannels> taken{};
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // The whole field names the channel: "AB1" is not the line of "AB12", and a channel
        // without a serial number has no line. Channels of one serial number take its lines in
        // turn, as they were written.
        const QString serial = MergeSerial(ch).trimmed();
        int group = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!taken[i] && !serial.isEmpty() && lines[i].serial == serial) {
                taken[i] = true;
                group = lines[i].group;
                break;
            }
        // A group digit outside 0 to 2 is read as 0, the same as no group.
        s.MergeGroup[static_cast<std::size_t>(ch)] = static_cast<uint8_t>(validGroup(group) ? group : 0);
    }
    for (QString &name : s.MergeGroupName)
        name = r.readText().left(MergeGroupNameLength);
    s.MergeInScopeMode = r.readInt() > 0;
    return s;
}

void writeFile(const Global::TMergeSettings &s)
{
    kit::SettingsWriter w(SettingsPath(kFileName));
    w.writeFlag(s.MergeEnabled);
    // Every channel slot gets a line, so the file keeps a fixed line count for readFile. Slots not
    // in use are written as "0 none".
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const int group = s.MergeGroup[static_cast<std::size_t>(ch)];
        w.writeText(ch < ChannelCount() ? QString::number(validGroup(group) ? group : 0) + u' ' + MergeSerial(ch)
                                        : QStringLiteral("0 none"));
    }
    for (int group = 1; group <= 2; ++group) {
        const QString &name = s.MergeGroupName[static_cast<std::size_t>(group - 1)];
        w.writeText(name.isEmpty() ? defaultGroupName(group) : name);
    }
    w.writeFlag(s.MergeInScopeMode);
    w.commit();
}

void loadFile()
{
    Global::TMergeSettings &s = global.MergeSettings;
    LoadSettingsFile(
        kFileName, [&s](const QString &path) { return [&s, read = readFile(path)] { s = read; }; },
        [&s] {
            // The fallback resets everything except the groups.
            s.MergeEnabled = false;
            s.MergeGroupName = {defaultGroupName(1), defaultGroupName(2)};
            s.MergeInScopeMode = false;
        },
        [&s] {
            // A new file puts every channel on its own; the groups in memory stay.
            Global::TMergeSettings created = s;
            // Only the written copy has its groups zeroed; s keeps its groups.
            created.MergeGroup.fill(0);
            writeFile(created);
        },
        DamagedSettings::Replace);
}

QString groupText(int group, bool lowerCase)
{
    // Gives "Merge1" for titles and "merge1" inside sentences.
    return QStringLiteral("%1%2").arg(lowerCase ? QStringLiteral("merge") : QStringLiteral("Merge")).arg(group);
}

// The error dialog for every failing point of one group's ranges; true when none failed.
bool checkGroupRanges(int group, const std::vector<int> &members)
{
    std::vector<std::pair<float, float>> ranges;
    for (const int ch : members)
        ranges.push_back(MeasuredRange(ch));
    bool passed = true;
    // Every failing point gets its own dialog; the loop does not stop at the first failure.
    for (const MidpointCount &m : MidpointCounts(ranges)) {
        const QString at = kit::FixedText(m.wavelength, 1) + QStringLiteral(" nm. ");
        if (m.count == 0) {
            ShowErrorMessage(QStringLiteral("Not possible to save current settings"),
                             QStringLiteral("Overlapping Wavelength Range required in ") + groupText(group, false) +
                                 QStringLiteral(". With current settings for start- and stopwavelength, a gap is "
                                                "detected at ") +
                                 at,
                             QStringLiteral("If possible, change the start- and/or stop wavelength settings such that in "
                                            "a merge group, there is data available at each wavelength. Another option "
                                            "to solve the problem is to select different channels in the ") +
                                 groupText(group, true) + QStringLiteral(" group"));
            passed = false;
        } else if (m.count > 2) {
            ShowErrorMessage(QStringLiteral("Not possible to save current settings"),
                             QStringLiteral("More than 2 channels at same wavelength in ") + groupText(group, false) +
                                 QStringLiteral(". With current settings for start- and stopwavelength, ") +
                                 QString::number(m.count) + QStringLiteral(" spectrometer channels detected at ") + at,
                             QStringLiteral("If possible, change the start- and/or stop wavelength settings such that in "
                                            "the ") +
                                 groupText(group, true) +
                                 QStringLiteral(" group, there is data available at each wavelength for max two "
                                                "channels. Another option to solve the problem is to select different "
                                                "channels in the ") +
                                 groupText(group, true) + QStringLiteral(" group"));
            passed = false;
        }
    }
    return passed;
}

} // namespace

QString MergeSerial(int ch)
{
    // The text comes from the channel's protected block.
    return FixedText(global.SecureBlocks[static_cast<std::size_t>(ch)].SerialNumber);
}

void ReadMergeSettings()
{
    loadFile();
}

void WriteMergeSettingsFile()
{
    writeFile(global.MergeSettings);
}

void SwitchMergingOff()
{
    // Through the load: a damaged file is kept aside and told; one the system does not let be
    // read is left as it is.
    loadFile();
    // Because the load runs first, MergeSettings now holds the file's groups and names, and only
    // the flag is changed before writing back.
    global.MergeSettings.MergeEnabled = false;
    WriteMergeSettingsFile();
}

std::pair<float, float> MeasuredRange(int ch)
{
    const Global &g = global;
    const MeasConfig &m = g.MeasConfigs[static_cast<std::size_t>(ch)];
    // Pixel indices past the row end take the last pixel. For a 2048-pixel row and stop pixel
    // 3000, pixel 2047 is used; an empty row gives 0 for both ends.
    const int pixels = RowPixels(ch, g.WavelengthData);
    auto at = [&](int p) {
        return pixels > 0 ? static_cast<float>(g.WavelengthData[static_cast<std::size_t>(ch)]
                                                                [static_cast<std::size_t>(std::min(p, pixels - 1))])
                          : 0.0f;
    };
    return {at(m.StartPixel), at(m.StopPixel)};
}

std::vector<int> ActiveMembers(uint8_t group)
{
    std::vector<int> members;
    // Channels are visited in index order, so the list is ascending.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch) && global.MergeSettings.MergeGroup[static_cast<std::size_t>(ch)] == group)
            members.push_back(ch);
    return members;
}

bool CheckMergeGroupsForSaving(const std::array<uint8_t, MaxChannels> &groups)
{
    std::array<std::vector<int>, 2> members;
    // Built from the dialog's groups, not MergeSettings, and without an activity test: every
    // channel in use counts.
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const uint8_t group = groups[static_cast<std::size_t>(ch)];
        if (group == 1 || group == 2)
            members[static_cast<std::size_t>(group - 1)].push_back(ch);
    }
    bool passed = true;
    // Both groups are checked before returning, so a message appears for each group that has a
    // single channel.
    for (int group = 1; group <= 2; ++group)
        if (members[static_cast<std::size_t>(group - 1)].size() == 1) {
            platform::ShowMessage(QStringLiteral("One channel in %1 group not allowed, Merge settings not saved")
                                      .arg(groupText(group, false)));
            passed = false;
        }
    // Range checks run only when no group has a single channel; an empty group passes.
    if (!passed)
        return false;
    for (int group = 1; group <= 2; ++group)
        if (members[static_cast<std::size_t>(group - 1)].size() > 1 &&
            !checkGroupRanges(group, members[static_cast<std::size_t>(group - 1)]))
            passed = false;
    return passed;
}

} // namespace core
