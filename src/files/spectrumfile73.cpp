/*
 * Saves the spectra of chosen channels as version-73 multichannel files, and reads such files
 * back. planFiles sorts the channels by merge group, refuses prepared names that clash, and yields
 * one plan per file. buildFile turns each plan into blocks of the channels' save readings, with a
 * name and, for a group of two or more, an overlap table from BuildOverlapTable.
 * SaveSpectrumFilesXOf builds every file before it writes any, then writes each with
 * WriteSpectrumFileV73 followed by its comment file. ReadSpectrumFileV73 reads the same item order
 * back and checks the version and the block count.
 */
#include "files/spectrumfile73.h"

#include "files/commentfiles.h"
#include "files/spectrumitems.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace files {

namespace {

using core::global;

// Gives merge group 1 or 2 as set for the channel; any other stored value counts as 0 (no group),
// so the result always indexes the three-element group array in planFiles.
int mergeGroupOf(int channel)
{
    const uint8_t group = global.MergeSettings.MergeGroup[static_cast<std::size_t>(channel)];
    return group == 1 || group == 2 ? group : 0;
}

// The data folder and the channel's experiment file name are joined directly; no separator is
// added here.
QString preparedName(int channel)
{
    return global.DataDir + global.ExperimentFiles[static_cast<std::size_t>(channel)];
}

// Names are compared without case, so two names that differ only in case count as one file.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void refuseNames(const QString &why)
{
    throw platform::EInOutError(QStringLiteral("Spectra not saved: %1").arg(why));
}

// One file to write: its name, the channels whose blocks it holds (in this order), and the merge
// group whose table and comment it gets.
struct PlannedFile {
    QString name;
    std::vector<int> channels;
    int group = 0;  // 0: a file of one block with the channel's own comment
};

// The files of a save of these channels (ascending) in the order they are written; refuses names
// that do not fit.
std::vector<PlannedFile> planFiles(const std::vector<int> &channels)
{
    // Index 0 collects ungrouped channels, and 1 and 2 the members of each group; the ascending
    // input order is kept within each.
    std::array<std::vector<int>, 3> groups;
    for (const int c : channels)
        groups[static_cast<std::size_t>(mergeGroupOf(c))].push_back(c);

    const std::vector<int> &single = groups[0];
    // Each later ungrouped channel is compared only with the first one; clashes among the others
    // are caught by the pairwise check over all planned files below.
    for (std::size_t i = 1; i < single.size(); ++i)
        if (sameName(preparedName(single[i]), preparedName(single[0])))
            refuseNames(QStringLiteral("the prepared name %1 is given to two files").arg(preparedName(single[0])));
    for (int group = 1; group <= 2; ++group) {
        const std::vector<int> &members = groups[static_cast<std::size_t>(group)];
        // All given members of a group must share one prepared name, since the group is written
        // into a single file under it.
        for (const int c : members)
            if (!sameName(preparedName(c), preparedName(members.front())))
                refuseNames(QStringLiteral("the channels of merge group %1 have different prepared names (%2, %3)")
                                .arg(group)
                                .arg(preparedName(members.front()), preparedName(c)));
    }

    std::vector<PlannedFile> files;
    for (const int c : single)
        files.push_back({preparedName(c), {c}, 0});
    for (int group = 1; group <= 2; ++group) {
        const std::vector<int> &members = groups[static_cast<std::size_t>(group)];
        // A group with only one given member is saved like an ungrouped channel (group 0, no
        // table, its own comment); an empty group yields no file.
        if (members.size() == 1)
            files.push_back({preparedName(members.front()), members, 0});
        else if (members.size() > 1)
            files.push_back({preparedName(members.front()), members, group});
    }
    // Catches any two planned files with the same name, e.g. an ungrouped channel named like group
    // 1's file, or groups 1 and 2 sharing a name; nothing is written then.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (sameName(files[i].name, files[j].name))
                refuseNames(QStringLiteral("the prepared name %1 is given to two files").arg(files[i].name));
    return files;
}

// The channels' readings are taken here, in the plan's channel order, so block k belongs to
// plan.channels[k].
SpectrumFileV73 buildFile(const PlannedFile &plan)
{
    SpectrumFileV73 file;
    for (const int c : plan.channels)
        file.Blocks.push_back(
            BuildChannelBlock(plan.name, static_cast<int16_t>(c), TakeSaveReadings(static_cast<int16_t>(c))));
    if (plan.group == 0) {
        // A file of one block takes its name from that block's FriendlyName.
        file.Name = file.Blocks.front().FriendlyName;
    } else {
        // A group file is named after the group's configured name in Windows-1252, cut to
        // NameItems codes.
        file.Name = platform::ToWindows1252(global.MergeSettings.MergeGroupName[static_cast<std::size_t>(plan.group - 1)])
                        .left(NameItems);
        file.Table = BuildOverlapTable(plan.channels);
    }
    return file;
}

// Table items are floats; the rounded value is clamped into the int32 range, so an out-of-range
// stored value becomes the int32 minimum or maximum instead of refusing the file.
int32_t readTableInteger(kit::BinaryReader &in)
{
    return static_cast<int32_t>(std::clamp<int64_t>(in.readSingleAsInt(), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

OverlapTable BuildOverlapTable(const std::vector<int> &channels)
{
    const auto &g = global;
    // A channel's wavelength at a pixel, or 0.0 when the row or the pixel lies outside
    // WavelengthData.
    auto wavelength = [&g](int c, int p) {
        const auto row = static_cast<std::size_t>(c);
        return row < g.WavelengthData.size() && p >= 0 && static_cast<std::size_t>(p) < g.WavelengthData[row].size()
                   ? static_cast<float>(g.WavelengthData[row][static_cast<std::size_t>(p)])
                   : 0.0f;
    };
    std::vector<core::ChannelRange<float>> ranges;
    for (const int c : channels) {
        // Channels outside 0..MaxChannels-1 are skipped, as is every channel once two more entries
        // would exceed OverlapEntries: with 16 entries, at most 8 ranges enter.
        if (c < 0 || c >= core::MaxChannels || 2 * (ranges.size() + 1) > OverlapEntries)
            continue;
        const core::MeasConfig &m = core::ScanConfig(c);
        ranges.push_back({c, m.StartPixel, m.StopPixel, wavelength(c, m.StartPixel), wavelength(c, m.StopPixel)});
    }
    OverlapTable table;
    // Every entry starts as the unused pattern, so entries past the filled ones keep
    // NoOverlappingChannel.
    table.fill(OverlapEntry{0, 0, 0.0f, 0, NoOverlappingChannel});
    std::size_t n = 0;
    // Entries are stored from the front in the order OverlapEdges gives them.
    for (const core::OverlapEdge<float> &e : core::OverlapEdges(std::span<const core::ChannelRange<float>>(ranges)))
        table[n++] = {e.channel, e.pixel, e.wavelength, e.edge, e.covering};
    return table;
}

// Every item, counts and table integers included, is a four-byte float; the table always takes all
// of its entries before the blocks, so the reader finds each part at a fixed position.
void WriteSpectrumFileV73(kit::BinaryWriter &out, const SpectrumFileV73 &file)
{
    out.writeSingle(file.Version);
    out.writeSingle(static_cast<float>(file.Blocks.size()));
    WriteCharacterCodes(out, file.Name, NameItems);
    for (const OverlapEntry &e : file.Table) {
        out.writeSingle(static_cast<float>(e.Channel));
        out.writeSingle(static_cast<float>(e.Pixel));
        out.writeSingle(e.Wavelength);
        out.writeSingle(static_cast<float>(e.Edge));
        out.writeSingle(static_cast<float>(e.Overlapping));
    }
    for (const SpectrumFileV70 &block : file.Blocks)
        WriteChannelBlock(out, block);
}

SpectrumFileV73 ReadSpectrumFileV73(const QString &fileName)
{
    kit::BinaryReader in(fileName);
    SpectrumFileV73 file;
    file.Version = in.readSingle();
    // NaN is refused first; any version that rounds to 73 is accepted, e.g. 72.6.
    if (std::isnan(file.Version) || kit::Round(file.Version) != 73)
        RefuseSpectrumFile(fileName, QStringLiteral("version %1 is not the multichannel version 73")
                                         .arg(static_cast<double>(file.Version)));
    // A block count outside 1..MaxChannels refuses the file before any block or the name is read.
    const int64_t blocks = ReadIntegerItem(in, 1, core::MaxChannels, fileName, QStringLiteral("number of channels"));
    file.Name = ReadCharacterCodes(in, NameItems);
    // All OverlapEntries entries are read unchecked, whatever the block count.
    for (OverlapEntry &e : file.Table) {
        e.Channel = readTableInteger(in);
        e.Pixel = readTableInteger(in);
        e.Wavelength = in.readSingle();
        e.Edge = readTableInteger(in);
        e.Overlapping = readTableInteger(in);
    }
    for (int64_t k = 0; k < blocks; ++k)
        file.Blocks.push_back(ReadChannelBlock(in, true, 7, fileName));
    return file;
}

// Active channels are gathered in ascending order, as SaveSpectrumFilesXOf expects.
void SaveSpectrumFilesX()
{
    std::vector<int> active;
    for (int c = 0; c < core::ChannelCount(); ++c)
        if (core::ChannelIsActive(c))
            active.push_back(c);
    SaveSpectrumFilesXOf(active);
}

void SaveSpectrumFilesXOf(const std::vector<int> &channels)
{
    const std::vector<PlannedFile> plans = planFiles(channels);
    // Every file is built before the first is written: a channel that cannot be saved stops the
    // whole save.
    std::vector<SpectrumFileV73> files;
    for (const PlannedFile &plan : plans)
        files.push_back(buildFile(plan));
    // Files are written in plan order: ungrouped channels, then group 1, then group 2; a throw
    // from a commit or a comment write stops the loop with the earlier files already written.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const PlannedFile &plan = plans[i];
        kit::BinaryWriter out;
        WriteSpectrumFileV73(out, files[i]);
        out.commit(plan.name);
        // A group file's comment gets the group number and the last given member channel.
        if (plan.group == 0)
            WriteChannelComment(plan.name, plan.channels.front());
        else
            WriteGroupComment(plan.name, plan.group, plan.channels.back());
    }
}

} // namespace files
