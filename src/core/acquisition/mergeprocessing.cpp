/*
 * Runs merge groups through a synchronised cycle and saves the cycle's multichannel files.
 * ProcessMergeGroupScan takes each active member through the scan hooks and ComputeChannelValues.
 * CheckAndMergeGroup then either reports a failed CheckMergeGroup and switches merging off, or
 * blends the members' display rows in place through ComputeMergedSpectrum. MergeGroupToProcess
 * lets only a group's highest-numbered active member start that pass, so RecomputeAllChannels
 * processes each group once. FinishMergedCycle picks between the LIBS save, the periodic autosave
 * and the digital-input or external-trigger saves, all working on the global state.
 */
#include "core/acquisition/mergeprocessing.h"

#include "core/acquisition/autosave.h"
#include "core/acquisition/mergesettings.h"
#include "core/acquisition/scanprocessing.h"
#include "core/acquisition/startstop.h"
#include "core/device/Terrorf.h"
#include "core/device/windowconfig.h"
#include "files/experimentnames.h"
#include "files/spectrumfile73.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/overlapmerge.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QCoreApplication>
#include <algorithm>
#include <optional>
#include <vector>

namespace core {

namespace {

// A member as the overlap walk sees it: its display row, changed in place.
struct LiveChannel {
    // Channel index, also passed to WavelengthToPixel by pixelOf.
    int id = 0;
    // First pixel of the measured range; start and stop are both inclusive, as inPixelRange shows.
    int start = 0;
    int stop = 0;
    // Points into the channel's row of global DisplayData, so setValue changes the displayed data
    // itself. The accessors do no bounds check; ComputeMergedSpectrum admits only ranges whose
    // stop pixel lies inside the row.
    std::vector<double> *display = nullptr;
    const std::vector<double> *wavelengths = nullptr;
    bool inPixelRange(int p) const { return p >= start && p <= stop; }
    double value(int p) const { return (*display)[static_cast<std::size_t>(p)]; }
    double wavelength(int p) const { return (*wavelengths)[static_cast<std::size_t>(p)]; }
    void setValue(int p, double v) { (*display)[static_cast<std::size_t>(p)] = v; }
    float pixelOf(double x) const { return WavelengthToPixel(static_cast<uint8_t>(id), x); }
};

// Group 1 names index 0 and group 2 index 1, so the caller must pass 1 or 2.
QString groupName(uint8_t group)
{
    return global.MergeSettings.MergeGroupName[static_cast<std::size_t>(group - 1)];
}

// Turns a negative CheckMergeGroup result into the error dialog. Any code other than -4, -3 or -2
// (in practice -1, a single member) gets the "only one channel" wording, which drops "active" when
// libs is set.
void showCheckError(int result, float wavelength, uint8_t group, bool libs)
{
    // One decimal, for example 512.34 becomes "512.3 nm. ". Only the -3 and -2 messages use it.
    const QString at = kit::FixedText(wavelength, 1) + QStringLiteral(" nm. ");
    QString cause;
    QString solution;
    switch (result) {
    case -4:
        cause = QStringLiteral("Spectrometer channels are not running in SYNCmode");
        solution = QStringLiteral("Select the menu option Setup-Hardware, then select Syncmode checkmark");
        break;
    case -3:
        cause = QStringLiteral("More than 2 channels at same wavelength in Mergegroup ") + groupName(group) +
                QStringLiteral(". With current settings for start- and stopwavelength, ") +
                QStringLiteral(" >2 spectrometer channels detected at ") + at;
        solution = QStringLiteral("If possible, change the start- and/or stop wavelength settings such that in this "
                                  "merge group, there is data available at each wavelength for max two channels. "
                                  "Another option to solve the problem is to select different channels in the merge "
                                  "group");
        break;
    case -2:
        cause = QStringLiteral("Overlapping Wavelength Range required in Mergegroup ") + groupName(group) +
                QStringLiteral(". With current settings for start- and stopwavelength, a gap ") +
                QStringLiteral("is detected at ") + at;
        solution = QStringLiteral("If possible, change the start- and/or stop wavelength settings such that in this "
                                  "merge group, there is data available at each wavelength. Another option to solve "
                                  "the problem is to select different channels in the merge group");
        break;
    default:
        cause = (libs ? QStringLiteral("Only one spectrometer channel detected in mergegroup ")
                      : QStringLiteral("Only one active spectrometer channel detected in mergegroup ")) +
                groupName(group);
        solution = QStringLiteral("Please check/change the current merge settings under the menu Setup-Options-Merge "
                                  "Settings ");
        break;
    }
    ShowErrorMessage(QStringLiteral("Merging channels not possible, this option has been disabled"), cause, solution);
}

bool errorWindowShown()
{
    // errorf may not exist yet, so it is tested before isVisible is called.
    return errorf && errorf->isVisible();
}

// One multichannel save of the cycle, the next names prepared and shown; autoComment: the
// comment lines are written without asking.
void saveMergedFiles(bool autoComment)
{
    {
        // The auto-comment scope lives only inside this block. It therefore covers the file write
        // but has ended before the next names are prepared.
        std::optional<AutoCommentScope> comment;
        if (autoComment)
            comment.emplace();
        files::SaveSpectrumFilesX();
    }
    // Names are advanced after every save, so the next cycle cannot write over these files.
    files::NextExperimentFileNamesX();
    ShowFileNamesInStatusBars();
}

void finishLibsCycle()
{
    const Global::TLibsSettings &libs = global.LibsSettings;
    // Saves once per completed spectrum. With 5 averages per spectrum, counts 5, 10, 15 save and
    // 12 does not.
    if (libs.AutoSaveSpectra && libs.CurAverages[0] % libs.AveragesPerSpectrum() == 0)
        saveMergedFiles(false);
}

void mergedAutoSave()
{
    Global &g = global;
    // AutoSaveMergedDue is true only while the save runs; it is cleared both before and after.
    g.AutoSaveMergedDue = false;
    if (CountDueAutoSave(g.AutoSaveMergedLeft, g.AutoSaveMergedDone, 0)) {
        g.AutoSaveMergedDue = true;
        saveMergedFiles(false);
        // The save that leaves no autosaves to go also closes the autosave run.
        if (g.AutoSaveMergedLeft == 0)
            CompleteAutoSaveRun();
    }
    g.AutoSaveMergedDue = false;
}

} // namespace

int MergeGroupToProcess(int ch)
{
    const Global &g = global;
    const uint8_t group = g.MergeSettings.MergeGroup[static_cast<std::size_t>(ch)];
    // Groups other than 1 and 2 are no groups. In scope mode every channel goes alone unless
    // merging in scope mode is on.
    if ((group != 1 && group != 2) || (g.MeasMode == ModeScope && !g.MergeSettings.MergeInScopeMode))
        return 0;
    // Any later active channel in the same group makes this one wait. With active channels 0, 2
    // and 3 in group 1, channels 0 and 2 return -1 and channel 3 returns 1.
    for (int other = ch + 1; other < ChannelCount(); ++other)
        if (ChannelIsActive(other) && g.MergeSettings.MergeGroup[static_cast<std::size_t>(other)] == group)
            return -1;
    return group;
}

int CheckMergeGroup(float &wavelength, uint8_t group)
{
    // Tested first, so -4 wins over every other failure.
    if (!global.SyncMode)
        return -4;
    const std::vector<int> members = ActiveMembers(group);
    // An empty member list does not stop here; it goes on to the range check.
    if (members.size() == 1)
        return -1;
    std::vector<std::pair<float, float>> ranges;
    for (const int ch : members)
        ranges.push_back(MeasuredRange(ch));
    int result = 0;
    // Every point is visited and each failure overwrites the one before. With counts 1, 2, 0, 3
    // the result is -3 at the fourth point. The wavelength is left untouched when all points pass.
    for (const MidpointCount &m : MidpointCounts(ranges)) {
        if (m.count == 0 || m.count > 2) {
            result = m.count == 0 ? -2 : -3;
            wavelength = m.wavelength;
        }
    }
    return result;
}

int ComputeMergedSpectrum(uint8_t group)
{
    Global &g = global;
    std::vector<ChannelRange<double>> ranges;
    std::vector<LiveChannel> channels;
    for (const int ch : ActiveMembers(group)) {
        const MeasConfig &m = ScanConfig(ch);
        // A range beyond the channel's rows takes no part.
        if (m.StartPixel > m.StopPixel || m.StopPixel >= RowPixels(ch, g.DisplayData, g.WavelengthData))
            continue;
        const auto row = static_cast<std::size_t>(ch);
        // The pointers stay valid only while DisplayData and WavelengthData are not resized before
        // BlendOverlaps has run.
        LiveChannel c{ch, m.StartPixel, m.StopPixel, &g.DisplayData[row], &g.WavelengthData[row]};
        // OverlapEdges receives the channel with its pixel bounds and the wavelengths at those
        // bounds.
        ranges.push_back({ch, c.start, c.stop, c.wavelength(c.start), c.wavelength(c.stop)});
        channels.push_back(c);
    }
    const std::vector<OverlapEdge<double>> edges = OverlapEdges(std::span<const ChannelRange<double>>(ranges));
    // Writes the blended values straight into the members' display rows. There is no separate
    // merged buffer.
    BlendOverlaps(channels, std::span<const OverlapEdge<double>>(edges));
    return 0;
}

void ProcessMergeGroupScan(uint8_t group)
{
    Global &g = global;
    if (group != 1 && group != 2)
        return;
    bool processed = false;
    for (const int member : ActiveMembers(group)) {
        const auto ch = static_cast<uint8_t>(member);
        CallHook(hooks.ChannelScanProcessing, ch);
        CallHook(hooks.ProcessFosScan, ch);
        // Closing stops the pass at once, so the group is neither merged nor shown.
        if (g.ProgramClosing)
            return;
        // A scan handed to a consumer, or any scan while the main path is not running, is not
        // turned into channel values.
        if (HandToConsumer(ch) || !MainPathRuns())
            continue;
        ComputeChannelValues(ch);
        processed = true;
    }

    // The check and merge run even when no member was processed.
    CheckAndMergeGroup(group, false);

    // Values are shown only for a pass in which at least one member was computed and the main path
    // still runs.
    if (!processed || !MainPathRuns())
        return;
    for (const int member : ActiveMembers(group))
        ShowChannelValues(static_cast<uint8_t>(member));
}

void CheckAndMergeGroup(uint8_t group, bool libs)
{
    float wavelength = 0;
    const int result = CheckMergeGroup(wavelength, group);
    // The error is shown only while merging is on and no error window is visible. In every other
    // case, even a failed check, the group is merged.
    if (result < 0 && global.MergeSettings.MergeEnabled && !errorWindowShown()) {
        // The dialog pumps: cycles completed meanwhile are merged without a second one.
        showCheckError(result, wavelength, group, libs);
        // Merging is switched off before new file names are taken and shown in the status bars.
        SwitchMergingOff();
        files::NewExperimentFileNames();
        ShowFileNamesInStatusBars();
    } else {
        ComputeMergedSpectrum(group);
    }
}

void FinishMergedCycle()
{
    Global &g = global;
    // A LIBS cycle ends with the LIBS save rule only; none of the saves below apply to it.
    if (MainUi().checked(ui::KR4107LibsEnable1)) {
        finishLibsCycle();
        return;
    }
    // Without multichannel names the channels saved their own files, so there is nothing to save
    // here.
    if (!MultichannelNamePrepared())
        return;
    const uint8_t master = g.SyncMaster;
    // A master index outside the channel table turns off the digital-input and trigger saves,
    // which read per-channel flags.
    const bool masterKnown = master < MaxChannels;
    // A running autosave takes the place of the digital-input save. The trigger save below is
    // tested separately, so one cycle can save twice.
    if (g.AutoSaveRunning) {
        mergedAutoSave();
    } else if (masterKnown && g.SaveSpectrumOnDI[master] && DigitalInputActive(master, 1)) {
        saveMergedFiles(true);
    }
    if (masterKnown && g.ExtTrigSaveSpectrum[master] && ExternalTriggerMode(g.MeasConfigs[master])) {
        saveMergedFiles(true);
        // Pending events are handled before the next cycle after a trigger save.
        QCoreApplication::processEvents();
    }
}

void RecomputeAllChannels()
{
    // The scope is held for the whole pass, so no recomputed channel is saved.
    const RecomputeScope recompute;
    const Global &g = global;
    const bool merging = g.MergeSettings.MergeEnabled && g.SyncMode;
    // A channel without a scan (none since its device was set up) has nothing to compute from: a
    // dark or reference loaded would otherwise make its values out of empty rows.
    const auto hasScan = [&g](int ch) { return g.ScanConfigKnown[static_cast<std::size_t>(ch)]; };
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        // A group member that is not the last one gets -1 and falls through both branches; its
        // group is processed when the last member comes up.
        const int group = merging ? MergeGroupToProcess(ch) : 0;
        if (group == 0 && hasScan(ch)) {
            ProcessChannelScan(static_cast<uint8_t>(ch));
        } else if (group > 0) {
            const std::vector<int> members = ActiveMembers(static_cast<uint8_t>(group));
            // A group is processed only when every active member has a scan; otherwise all of its
            // members are skipped.
            if (std::all_of(members.begin(), members.end(), hasScan))
                ProcessMergeGroupScan(static_cast<uint8_t>(group));
        }
    }
}

} // namespace core
