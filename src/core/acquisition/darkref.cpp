#include "core/acquisition/darkref.h"

#include "core/acquisition/shutterdark.h"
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

// Saves every active channel with save (in channel order) and marks it; the names of the saved
// channels, channel 0 without separator and the others after one blank.
template <typename Save>
QString saveActiveChannels(Save save, PerChannel<bool> &saved)
{
    QString list;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (global.ChannelActive[ch] != 1)
            continue;
        save(static_cast<int16_t>(ch));
        saved[ch] = true;
        list += (ch == 0 ? QString() : QStringLiteral(" ")) + global.ChannelNames[ch];
    }
    return list;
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

QString saveActiveDarks()
{
    return saveActiveChannels(&files::SaveDark, global.DarkSaved);
}

void refbtnClick()
{
    const QString list = saveActiveChannels(&files::SaveReference, global.ReferenceSaved);
    inform(QStringLiteral("Reference data has been saved for: ") + list);
    if (driftCorrectionOn()) {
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
    const QString list = saveActiveDarks();
    inform(QStringLiteral("Dark data has been saved for: ") + list);
    if (driftCorrectionOn()) {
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
