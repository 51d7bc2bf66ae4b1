/*
 * Picks the running numbers for an experiment's next save action and writes the matching names
 * into global.ExperimentFiles, probing the data directory for names already in use. Single-channel
 * tables take one number per channel, and multichannel tables take one number per merge group. The
 * first number chosen is kept in the mode's counter, so the Next variants continue after it.
 */
#include "files/experimentnames.h"

#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"

#include <algorithm>

namespace files {

namespace {

using core::global;
using core::MaxChannels;

std::size_t modeIndex()
{
    // This is an index into the four-entry extension and counter tables, so a MeasMode of 4 or
    // more falls back to 0.
    return global.MeasMode < 4 ? global.MeasMode : 0;
}

bool nameTaken(int64_t number, bool multichannel)
{
    return kit::FileExists(kit::JoinPath(global.DataDir, ExperimentFileName(number, multichannel)));
}

// The first number from `from` on for which the names of number .. number + span - 1 are free.
int64_t firstFreeRun(int64_t from, int span, bool multichannel)
{
    int64_t n = from;
    for (;;) {
        // The highest offset is probed first, so one miss skips past the highest taken name. From
        // 1 with span 3 and only number 2 taken, n goes to 3, and then 3, 4 and 5 are checked.
        int taken = -1;
        for (int k = span - 1; k >= 0 && taken < 0; --k)
            if (nameTaken(n + k, multichannel))
                taken = k;
        if (taken < 0)
            return n;
        n += taken + 1;  // every run that holds the taken name is out
    }
}

void prepareSingle(int64_t from)
{
    // A channel count of 0 still reserves one number. Every entry up to MaxChannels gets n + k,
    // including those past the channels in use.
    const int64_t n = firstFreeRun(from, std::max(core::ChannelCount(), 1), false);
    for (int k = 0; k < MaxChannels; ++k)
        global.ExperimentFiles[static_cast<std::size_t>(k)] = ExperimentFileName(n + k, false);
    global.ExperimentCounters[modeIndex()] = static_cast<int32_t>(n);
}

void prepareMultichannel(int64_t from)
{
    const int channels = core::ChannelCount();
    const auto &groups = global.MergeSettings.MergeGroup;
    // Offset of each channel's number from the first; -1 leaves the entry as it was.
    std::array<int, MaxChannels> offset{};
    std::array<bool, MaxChannels> assigned{};
    for (int c = 0; c < MaxChannels; ++c) {
        offset[c] = -1;
        assigned[c] = c >= channels;
    }
    offset[0] = 0;
    if (groups[0] != 0)
        for (int c = 1; c < channels; ++c)
            if (groups[c] == groups[0]) {
                offset[c] = 0;
                assigned[c] = true;
            }
    // With three channels in groups 1, 2 and 1, channels 0 and 2 get offset 0 and channel 1 gets
    // 1. next ends at 2, the number of names to reserve. Channels from ChannelCount on start as
    // assigned, so their entries keep their old names.
    int next = 1;
    for (int c = 1; c < MaxChannels; ++c) {
        if (assigned[c])
            continue;
        offset[c] = next++;
        if (groups[c] != 0)
            for (int d = c + 1; d < channels; ++d)
                if (!assigned[d] && groups[d] == groups[c]) {
                    offset[d] = offset[c];
                    assigned[d] = true;
                }
    }

    const int64_t n = firstFreeRun(from, next, true);
    for (int c = 0; c < MaxChannels; ++c)
        if (offset[c] >= 0)
            global.ExperimentFiles[static_cast<std::size_t>(c)] = ExperimentFileName(n + offset[c], true);
    global.ExperimentCountersX[modeIndex()] = static_cast<int32_t>(n);
}

} // namespace

QString ExperimentFileName(int64_t number, bool multichannel)
{
    static const QString extensions[4] = {QStringLiteral(".ROH"), QStringLiteral(".ABS"),
                                          QStringLiteral(".TRM"), QStringLiteral(".IRR")};
    // rightJustified pads to four digits without cutting longer numbers. "abc" with 7 in mode 1
    // gives "ABC0007.ABS", and multichannel appends "X".
    QString name = global.ExperimentName.toUpper() + QString::number(number).rightJustified(4, u'0') +
                   extensions[modeIndex()];
    if (multichannel)
        name += u'X';
    return name;
}

void NewExperimentFileNames()
{
    prepareSingle(1);
}

void NextExperimentFileNames()
{
    prepareSingle(int64_t{global.ExperimentCounters[modeIndex()]} + 1);
}

void NewExperimentFileNamesX()
{
    prepareMultichannel(1);
}

void NextExperimentFileNamesX()
{
    prepareMultichannel(int64_t{global.ExperimentCountersX[modeIndex()]} + 1);
}

void WriteExperimentMarker(const QString &fileName)
{
    kit::WriteTextLines(fileName, {QStringLiteral("101")});
}

} // namespace files
