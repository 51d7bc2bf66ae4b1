/*
 * Finds the channels that have taken no scan yet and tells the user when a save had to leave them
 * out. WithoutScan reads the per-channel ScanConfigKnown flag, which a scan sets.
 * ActiveChannelsWithoutScan collects such channels in ascending order. TellNoScanSaved turns the
 * list into one warning naming them.
 */
#include "core/acquisition/unscanned.h"

#include "platform/dialogs.h"
#include "state/global.h"

#include <QStringList>

namespace core {

bool WithoutScan(int ch)
{
    // The range test comes first, so an out-of-range ch never indexes the array.
    return ch >= 0 && ch < MaxChannels && !global.ScanConfigKnown[static_cast<std::size_t>(ch)];
}

std::vector<int> ActiveChannelsWithoutScan()
{
    std::vector<int> channels;
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch) && WithoutScan(ch))
            channels.push_back(ch);
    return channels;
}

void TellNoScanSaved(const std::vector<int> &channels, Unsaved what)
{
    if (channels.empty())
        return;
    QStringList names;
    for (const int ch : channels)
        names << global.ChannelNames[static_cast<std::size_t>(ch)];
    // The noun follows the kind of save; for example, Dark with two channels reads "No dark saved
    // for A, B: no scan taken yet".
    const QString noun = what == Unsaved::Dark        ? QStringLiteral("dark")
                         : what == Unsaved::Reference ? QStringLiteral("reference")
                                                      : QStringLiteral("spectrum");
    const QString text = QStringLiteral("No %1 saved for %2: no scan taken yet");
    platform::MessageDlg(text.arg(noun, names.join(QStringLiteral(", "))), platform::MsgDlgType::Warning,
                         platform::mbOK);
}

} // namespace core
