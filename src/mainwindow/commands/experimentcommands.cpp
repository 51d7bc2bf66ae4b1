/*
 * Implements the experiment, save, conversion and history commands over the global state. File
 * names are asked through AskFileName and given their extension by WithExtension. A chosen ".kon"
 * file goes through chooseExperiment, which writes the marker, sets DataDir and ExperimentName and
 * reconfigures the window. Saving walks the active channels through saveActiveChannels while
 * SaveInProgress is set, then advances the names. Conversions take their texts from textOf and
 * their per-file writer from exportFile, while the workbook conversion receives the closing window
 * as its progress display; both history commands share historyFile.
 */
#include "mainwindow/commands/experimentcommands.h"

#include "core/acquisition/unscanned.h"
#include "core/device/TCloseQuintelleF.h"
#include "core/device/windowconfig.h"
#include "files/commentfiles.h"
#include "files/excelautomation.h"
#include "files/excelconvert.h"
#include "files/experimentnames.h"
#include "files/export70.h"
#include "files/mergedexports.h"
#include "files/spectrumfile70.h"
#include "files/spectrumfile73.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/TequiF.h"
#include "mainwindow/commands/Txlautofrm.h"
#include "mainwindow/filedialogdef.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/filelookup.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

namespace mainwindow {

using namespace core;

namespace {

bool yes(const QString &question)
{
    // True only for Yes; No or any other result refuses.
    return platform::MessageDlg(question, platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo) ==
           platform::mrYes;
}

// The chosen ".kon" file becomes the experiment.
void chooseExperiment(const QString &fileName)
{
    Global &g = global;
    files::WriteExperimentMarker(fileName);
    g.DataDir = kit::FolderOf(fileName);
    const QString name = QFileInfo(fileName).fileName();
    // The last four characters are dropped, which are the ".kon" extension after WithExtension in
    // both commands here: "Run1.kon" gives "Run1".
    g.ExperimentName = name.left(name.size() - 4);
    // File names are prepared only once DataDir and ExperimentName hold the new experiment.
    PrepareExperimentFileNames();
    // The peak tracer is shown again only when its menu item is checked.
    if (MainUi().checked(ui::PeakTracer1))
        CallHook(hooks.ShowPeakTracer);
    ConfigureMainWindow(false);
}

// Multichannel files when a name of an active channel is multichannel; otherwise the k-th active
// channel under the k-th name. The channels left out save nothing; the others keep their names.
void saveActiveChannels(const std::vector<int> &leftOut)
{
    const Global &g = global;
    // A channel is saved when it is active and not in leftOut.
    const auto saved = [&leftOut](int ch) {
        return global.ChannelActive[ch] == 1 && std::find(leftOut.begin(), leftOut.end(), ch) == leftOut.end();
    };
    bool multichannel = false;
    // One active channel with a multichannel name switches every saved channel to the single
    // multichannel save.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (g.ChannelActive[ch] == 1 && IsMultichannelFileName(g.DataDir + g.ExperimentFiles[ch]))
            multichannel = true;
    if (multichannel) {
        std::vector<int> channels;
        for (int ch = 0; ch < ChannelCount(); ++ch)
            if (saved(ch))
                channels.push_back(ch);
        files::SaveSpectrumFilesXOf(channels);
        return;
    }
    // k counts every active channel, left-out ones included, so a left-out channel still uses up
    // its name and the others keep theirs. Example: with channels 0, 2 and 5 active and 2 left
    // out, channel 0 saves under name 0 and channel 5 under name 2.
    std::size_t k = 0;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        const QString &name = g.ExperimentFiles[k++];
        if (saved(ch))
            files::SaveSpectrumFile(g.DataDir + name, static_cast<int16_t>(ch));
    }
}

// The dialog title and completion text of one conversion.
struct ConversionText {
    QString title;
    QString completion;  // after the count; none for the workbook
};

// The two ASCII exports with a header share one title. The workbook has no completion text because
// no count is reported for it.
ConversionText textOf(Conversion conversion)
{
    const QString ascii = QStringLiteral("Select one or more graphic files to convert to ASCII");
    switch (conversion) {
    case Conversion::Ascii: return {ascii, QStringLiteral(" files converted to ASCII")};
    case Conversion::AsciiWithoutHeader:
        return {QStringLiteral("Select one or more graphic files to convert to ASCII (.txt)"),
                QStringLiteral(" files converted to ASCII")};
    case Conversion::AsciiEquidistant: return {ascii, QStringLiteral(" files converted to ASCII (equi distance)")};
    case Conversion::Jcamp:
        return {QStringLiteral("Select one or more graphic files to convert to J-CAMP"),
                QStringLiteral(" files converted to JCAMP")};
    case Conversion::Excel: return {QStringLiteral("Select one or more graphic files to open in Excel"), {}};
    }
    // Only a value outside the enumerators reaches this, giving empty texts.
    return {};
}

// index is the file's position in the chosen list. ExportWithoutHeader is set before each ASCII
// writer. The headerless export uses the single-file writer even for multichannel files, JCAMP
// leaves the flag as it was, and the workbook is converted as a whole by ConvertGraphicFiles.
void exportFile(Conversion conversion, uint8_t index, const QString &fileName)
{
    Global &g = global;
    const bool multichannel = IsMultichannelFileName(fileName);
    switch (conversion) {
    case Conversion::Ascii:
        g.ExportWithoutHeader = false;
        multichannel ? files::ExportAsciiMerged(index, fileName) : files::ExportAscii(index, fileName);
        break;
    case Conversion::AsciiWithoutHeader:
        g.ExportWithoutHeader = true;
        files::ExportAscii(index, fileName);
        break;
    case Conversion::AsciiEquidistant:
        g.ExportWithoutHeader = false;
        multichannel ? files::ExportAsciiEquidistantMerged(index, fileName)
                     : files::ExportAsciiEquidistant(index, fileName);
        break;
    case Conversion::Jcamp:
        multichannel ? files::ExportJcampMerged(index, fileName) : files::ExportJcamp(index, fileName);
        break;
    case Conversion::Excel: break;
    }
}

// The closing window serves as the progress window of the workbook conversion.
files::ConversionProgress closingWindowAsProgress()
{
    TCloseQuintelleF *w = CloseQuintelleF;
    // Without a closing window, an empty progress is handed over.
    if (!w)
        return {};
    return {w, w->Label1, w->Label2};
}

void historyFile(const FileDialogDef &dialog, const ApplicationEntries &entries, bool convert)
{
    HistoryEntry *history = entries.history;
    // The file would take the window of a time series, running or paused.
    if (!convert && history && !global.TimeSeriesIdle) {
        platform::ShowMessage(
            QStringLiteral("Please end the time series by selecting Exit before displaying a saved history graph"));
        return;
    }
    // The draw controls are hidden before the dialog opens, so they stay hidden even when it is
    // cancelled.
    if (!convert && history)
        history->HideHistoryDrawControls();
    const QString title = convert ? QStringLiteral("Convert MultiChannel Sync History Channel Output File")
                                  : QStringLiteral("Display Saved History Channel Graph");
    QString fileName = AskFileName(dialog, title, global.DataDir, {}, false);
    if (fileName.isEmpty())
        return;
    // ".dat" is appended unless the name already ends in it in any case: "h1" becomes "h1.dat",
    // and "h1.DAT" stays.
    fileName = WithExtension(fileName, QStringLiteral(".dat"));
    // Each failed check shows its own warning, so a file can get both messages one after the
    // other.
    bool refused = false;
    auto warn = [&refused](const QString &text) {
        platform::MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
        refused = true;
    };
    if (!kit::FileExists(fileName))
        warn(fileName + QStringLiteral(" does not exist. Please select ") +
             QStringLiteral("a file from the list to Display an earlier saved History Channel Graph"));
    // The history mode's own dark and reference spectra.
    static const QRegularExpression darkOrReference(QStringLiteral("^(REF|DARK)[0-7]\\.DAT$"));
    // Only the uppercased file name is matched, so "dark3.dat" is refused while "dark8.dat" and
    // "mydark3.dat" are not.
    if (darkOrReference.match(QFileInfo(fileName).fileName().toUpper()).hasMatch())
        warn(fileName + QStringLiteral(" is not a History Graph datafile. Please select ") +
             QStringLiteral("a file from the list which was saved earlier in History Channel Mode"));
    // Without a history entry the file is still checked and warned about, but handed to nobody.
    if (refused || !history)
        return;
    if (convert)
        history->ConvertHistoryDataFile(fileName);
    else
        history->LoadHistoryDataFile(fileName);
}

} // namespace

QString AskFileName(const FileDialogDef &def, const QString &title, const QString &dir, const QString &fileName,
                    bool save)
{
    platform::FileDialogOptions o;
    o.caption = title;
    o.dir = dir;
    o.fileName = fileName;
    o.filter = def.filter;
    o.filterIndex = def.filterIndex;
    o.defaultExt = def.defaultExt;
    // anyName lets a typed name that does not exist through. The open dialog gives its first
    // chosen file, or an empty string when none is chosen.
    o.anyName = true;
    return save ? platform::SaveFileDialog(o) : platform::OpenFilesDialog(o).value(0);
}

QString WithExtension(const QString &name, const QString &ext)
{
    const qsizetype dot = files::ExtensionDot(name);
    const QString current = dot < 0 ? QString() : name.mid(dot);
    // The current extension runs from the dot on and is compared case-insensitively: "a.KON" with
    // ".kon" stays, while "a.txt" becomes "a.txt.kon".
    return current.toUpper() == ext.toUpper() ? name : name + ext;
}

void StartNewExperiment1Click(const FileDialogDef &dialog)
{
    QString fileName = AskFileName(dialog, QStringLiteral("Enter New Experiment Name"), global.DataDir,
                               QStringLiteral("New.kon"), true);
    if (fileName.isEmpty())
        return;
    fileName = WithExtension(fileName, QStringLiteral(".kon"));
    // An existing file is loaded only after a Yes.
    if (kit::FileExists(fileName) && !yes(fileName + QStringLiteral(" already exists. Load this Experiment?")))
        return;
    chooseExperiment(fileName);
}

void Experiment2Click(const FileDialogDef &dialog)
{
    QString fileName = AskFileName(dialog, QStringLiteral("Load Experiment Name"), global.DataDir,
                               global.ExperimentName + QStringLiteral(".kon"), false);
    if (fileName.isEmpty())
        return;
    fileName = WithExtension(fileName, QStringLiteral(".kon"));
    // A missing file is created only after a Yes.
    if (!kit::FileExists(fileName) &&
        !yes(fileName + QStringLiteral(" does not yet exist. Do you want to create this new experiment?")))
        return;
    chooseExperiment(fileName);
}

void Experiment1Click()
{
    Global &g = global;
    const std::vector<int> leftOut = ActiveChannelsWithoutScan();
    // No channel to save: nothing is written, and the names stay.
    const auto active = std::count(g.ChannelActive.begin(), g.ChannelActive.begin() + ChannelCount(), 1);
    // The non-empty test keeps the command going when no channel is active: nothing is saved then,
    // but the names still advance.
    if (!leftOut.empty() && static_cast<std::ptrdiff_t>(leftOut.size()) == active) {
        TellNoScanSaved(leftOut);
        return;
    }
    g.SaveInProgress = true;
    {
        // A failed save abandons the command; the scans must not stay set aside for good.
        const auto resume = qScopeGuard([] { global.SaveInProgress = false; });
        saveActiveChannels(leftOut);
    }
    // Reached only when the save returns; if it throws, neither the names nor the notice below
    // follow.
    AdvanceExperimentFileNames();
    if (!leftOut.empty())
        TellNoScanSaved(leftOut);
}

void ConvertGraphicFiles(FileDialogDef &dialog, Conversion conversion)
{
    Global &g = global;
    // The grid is asked before any file, so its Cancel asks for nothing else.
    if (conversion == Conversion::AsciiEquidistant && !EditEquidistantSettings())
        return;
    const ConversionText text = textOf(conversion);
    const QStringList names = AskGraphicFiles(dialog, text.title);
    if (!names.isEmpty()) {
        // Every file's comments go to the chart before any file is converted.
        for (int i = 0; i < names.size(); ++i)
            files::ShowFileComments(static_cast<int16_t>(i), names[i]);
        ApplyChartTitle();
        RepaintMainChart();
        if (conversion == Conversion::Excel) {
            files::ConvertFilesToExcel(names, closingWindowAsProgress());
            // The workbook conversion remembers the folder of the first file; the other
            // conversions remember the folder of the last.
            g.LastOpenDir = kit::FolderOf(names.first());
        } else {
            for (int i = 0; i < names.size(); ++i)
                exportFile(conversion, static_cast<uint8_t>(i), names[i]);
            // The count is the number of chosen files, whatever each export did.
            platform::MessageDlg(QString::number(names.size()) + text.completion, platform::MsgDlgType::Information,
                                 platform::mbOK);
            g.LastOpenDir = kit::FolderOf(names.last());
        }
    }
    // Reached also when no file was chosen.
    ClearSavedGraphs();
    ConfigureMainWindow(false);
}

void DisplaySavedHistoryGraph1Click(const FileDialogDef &dialog, const ApplicationEntries &entries)
{
    historyFile(dialog, entries, false);
}

void ConvertmultichannelHCFSync1Click(const FileDialogDef &dialog, const ApplicationEntries &entries)
{
    historyFile(dialog, entries, true);
}

void ExcelEnable1Click()
{
    // The file is read only when the item turns checked; unchecking reads nothing.
    if (MainUi().toggleChecked(ui::ExcelEnable1))
        files::ReadXlaIni();
}

void Settings1Click()
{
    // Without the dialog the command does nothing.
    if (xlautofrm)
        xlautofrm->show();
}

void SavePeakstoLofile1Click()
{
    // SavePeaks takes the item's new checked state.
    global.SavePeaks = MainUi().toggleChecked(ui::SavePeakstoLofile1);
}

} // namespace mainwindow
