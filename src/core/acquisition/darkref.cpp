#include "core/acquisition/darkref.h"

#include "core/acquisition/shutterdark.h"
#include "core/acquisition/unscanned.h"
#include "core/device/Terrorf.h"
#include "files/darkreference.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>

namespace core {

namespace {

void inform(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Information, platform::mbOK);
}

Unsaved unsavedOf(files::DarkOrReference kind)
{
    return kind == files::KindDark ? Unsaved::Dark : Unsaved::Reference;
}

// Saves every active channel that has taken a scan (in channel order) and tells it: the channels
// saved, channel 0 without separator and the others after one blank, then those left out. With
// channels left out and none saved no save is claimed. Whether none was left out.
bool saveActiveChannels(files::DarkOrReference kind)
{
    std::vector<int> active;
    for (int ch = 0; ch < MaxChannels; ++ch)
        if (global.ChannelActive[ch] == 1)
            active.push_back(ch);
    const std::vector<int> leftOut = SaveCurrentScans(kind, active);
    QString list;
    for (const int ch : active)
        if (std::find(leftOut.begin(), leftOut.end(), ch) == leftOut.end())
            list += (ch == 0 ? QString() : QStringLiteral(" ")) + global.ChannelNames[ch];
    if (!list.isEmpty() || leftOut.empty())
        inform((kind == files::KindDark ? QStringLiteral("Dark data has been saved for: ")
                                        : QStringLiteral("Reference data has been saved for: ")) +
               list);
    TellNoScanSaved(leftOut, unsavedOf(kind));
    return leftOut.empty();
}

// Once the drift correction has both a reference and a dark, saving either again would change
// what it corrects with: the save commands are disabled until it is switched off.
void startDriftCorrectionWhenReady()
{
    Global &g = global;
    if (!g.DriftDarkSaved || !g.DriftReferenceSaved)
        return;
    for (const QString &name : {ui::refbtn, ui::darkbtn, ui::Dark1, ui::Reference1})
        MainUi().setEnabled(name, false);
    const QString reference = g.DriftReferenceChannel < MaxChannels ? g.ChannelNames[g.DriftReferenceChannel] : QString();
    inform(QStringLiteral("Data will be corrected for drift from now, using the ") + reference +
           QStringLiteral(" channel as a reference"));
}

bool driftCorrectionOn()
{
    return MainUi().checked(ui::bySpectrometerchannel1);
}

} // namespace

std::vector<int> SaveCurrentScans(files::DarkOrReference kind, const std::vector<int> &channels)
{
    Global &g = global;
    std::vector<int> leftOut;
    for (const int ch : channels) {
        // A channel that does not exist is refused by the save itself.
        if (WithoutScan(ch)) {
            leftOut.push_back(ch);
            continue;
        }
        if (kind == files::KindDark)
            files::SaveDark(static_cast<int16_t>(ch));
        else
            files::SaveReference(static_cast<int16_t>(ch));
        (kind == files::KindDark ? g.DarkSaved : g.ReferenceSaved)[static_cast<std::size_t>(ch)] = true;
    }
    std::sort(leftOut.begin(), leftOut.end());
    return leftOut;
}

bool SaveCurrentScansTelling(files::DarkOrReference kind, const std::vector<int> &channels)
{
    const std::vector<int> leftOut = SaveCurrentScans(kind, channels);
    TellNoScanSaved(leftOut, unsavedOf(kind));
    return leftOut.empty();
}

// The shutters of the active channels close; the scan processing saves their darks together
// from the second scan on. Each channel is marked as part of this all-channel request, whatever
// an earlier single-channel request left.
void requestShutterDark()
{
    const Global &g = global;
    for (int ch = 0; ch < std::min<int>(g.NrOfChannels, MaxChannels); ++ch)
        if (g.ChannelActive[ch] == 1)
            CloseShutterForDark(ch, ShutterDarkRequest::AllChannels);
}

bool saveActiveDarks()
{
    return saveActiveChannels(files::KindDark);
}

// A save that left a channel out is not the drift correction's: it would lock the save commands
// before that channel has its spectrum.
void refbtnClick()
{
    if (saveActiveChannels(files::KindReference) && driftCorrectionOn()) {
        global.DriftReferenceSaved = true;
        startDriftCorrectionWhenReady();
    }
}

void Reference1Click()
{
    refbtnClick();
}

void darkbtnClick()
{
    if (global.ShutterDark) {
        requestShutterDark();
        return;
    }
    if (saveActiveDarks() && driftCorrectionOn()) {
        global.DriftDarkSaved = true;
        startDriftCorrectionWhenReady();
    }
}

void Dark1Click()
{
    darkbtnClick();
}

void Dark2Click()
{
    bool found = false;
    files::LoadSavedDarkOrReference(files::KindDark, found);
    if (!found)
        ShowErrorMessage(QStringLiteral("Not possible to load dark data for all channels in current viewmode"),
                         QStringLiteral("Dark data has not been saved before"),
                         QStringLiteral("Save dark data first for all channels in current viewmode"));
}

void Reference2Click()
{
    bool found = false;
    files::LoadSavedDarkOrReference(files::KindReference, found);
    if (!found)
        ShowErrorMessage(QStringLiteral("Not possible to load reference data for all channels in current viewmode"),
                         QStringLiteral("Reference data has not been saved before"),
                         QStringLiteral("Save reference data first for all channels in current viewmode"));
}

void AutomaticSaveDarkbyTTLshutter1Click()
{
    global.ShutterDark = MainUi().toggleChecked(ui::AutomaticSaveDarkbyTTLshutter1);
}

} // namespace core
