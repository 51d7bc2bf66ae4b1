/*
 * Handles the main chart's right-click menu on a curve. PrepareSeriesPopup records in the global
 * state which channel or saved graph was clicked and sets up the captions and visibility of the
 * menu items; the action handlers then read ClickedChannel and ClickedSavedGraph to deactivate the
 * curve, edit its pen, save its spectrum, edit its comment or show the saved file's channel
 * information. The state must therefore be prepared before any handler runs, and a handler does
 * nothing for a kind of curve that was not clicked. The file also maps spectrum extensions to
 * comment extensions and builds the information text of merged files.
 */
#include "mainwindow/chart/chartpopup.h"

#include "core/acquisition/unscanned.h"
#include "core/device/windowconfig.h"
#include "core/settings/displaysettings.h"
#include "files/commentfiles.h"
#include "files/mergedfile.h"
#include "files/spectrumfile70.h"
#include "mainwindow/chart/TLineEditor.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/savedgraphs.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace mainwindow {

using namespace core;

namespace {

// Marks ClickedChannel or ClickedSavedGraph as unset; the handlers only act on values below
// ChannelCount() or SavedGraphSlots, so this value means none only while it stays above both.
constexpr uint8_t kNone = 100;

void saveSpectrum(int ch)
{
    Global &g = global;
    // An active channel without a scan has nothing to save; the user is told and the file names do
    // not advance.
    if (ChannelIsActive(ch) && WithoutScan(ch)) {
        TellNoScanSaved({ch});
        return;
    }
    // Incoming scans are not copied meanwhile; a failed save must not stop them for good.
    g.SaveInProgress = true;
    // The guard also clears the flag if the save throws, not just on the normal path.
    const auto resume = qScopeGuard([] { global.SaveInProgress = false; });
    // Only a channel whose ChannelActive value is exactly 1 is written, to the first experiment
    // file name in DataDir.
    if (g.ChannelActive[ch] == 1)
        files::SaveSpectrumFile(g.DataDir + g.ExperimentFiles[0], static_cast<int16_t>(ch));
    g.SaveInProgress = false;
    // The names advance even when the channel was not active and nothing was written.
    AdvanceExperimentFileNames();
}

void editComment(int slot)
{
    Global &g = global;
    const QString fileName = g.Displays[slot].FileName;
    const QString name = QFileInfo(fileName).fileName();
    const QString extension = CommentExtension(fileName);
    // Without a comment extension the comment file would be the spectrum's own name.
    if (extension.isEmpty()) {
        platform::MessageDlg(QStringLiteral("No comments can be kept for ") + name +
                                 QStringLiteral(": it is not a spectrum file"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    // The spectrum's name up to its extension plus the comment extension, for example "a.ROH"
    // becomes "a.rcm" in the same folder.
    const QString commentFile = fileName.left(files::ExtensionDot(fileName)) + extension;
    const QString existing = kit::FindFile(commentFile);
    const QString old = existing.isEmpty() ? QString() : files::ReadCommentText(existing);
    QString comment = old;
    if (!platform::InputQuery(QStringLiteral("Comments"), QStringLiteral("Edit comments for file: ") + name, comment))
        comment = old;
    kit::WriteFileBytes(existing.isEmpty() ? commentFile : existing, kit::ToWindows1252(comment));

    std::vector<QString> &lines = g.Chart1TitleLines;
    // The title line list grows as needed so the slot's line exists.
    if (lines.size() <= static_cast<std::size_t>(slot))
        lines.resize(static_cast<std::size_t>(slot) + 1);
    QString &line = lines[static_cast<std::size_t>(slot)];
    const qsizetype at = line.indexOf(name, 0, Qt::CaseInsensitive);
    // Everything from the file name on is replaced, so "x a.roh: old" becomes "x a.roh: new"; a
    // line without the name becomes just the name and comment.
    line = (at < 0 ? QString() : line.left(at)) + name.toLower() + QStringLiteral(": ") + comment;
    ApplyChartTitle();
}

} // namespace

bool PrepareSeriesPopup(int series, Qt::MouseButton button)
{
    Global &g = global;
    WindowModel &model = MainUi();
    platform::Chart *chart = MainChart();
    // False tells the caller not to open the menu: unknown series, lamp series and buttons other
    // than the right one.
    if (!chart || series < 0 || series >= chart->seriesCount())
        return false;
    if (series >= FirstLampSeries && series < FirstLampSeries + LampSeriesCount)
        return false;
    if (button != Qt::RightButton)
        return false;
    model.setCaption(ui::mDeActivate, QStringLiteral("&DeActivate ") + chart->series(series).title());
    // Series below FirstDisplaySeries are channels, the next SavedGraphSlots are saved graphs.
    if (series < FirstDisplaySeries) {
        g.ClickedChannel = static_cast<uint8_t>(series);
        g.ClickedSavedGraph = kNone;
        model.setCaption(ui::SaveSpectrum1, QStringLiteral("Save Spectru&m"));
        // Multichannel next names: the channel's spectrum is not saved alone.
        model.setVisible(ui::SaveSpectrum1, !IsMultichannelFileName(g.DataDir + g.ExperimentFiles[series]));
        model.setVisible(ui::ShowInfo1, false);
    } else if (series < FirstDisplaySeries + SavedGraphSlots) {
        const int slot = series - FirstDisplaySeries;
        g.ClickedChannel = kNone;
        g.ClickedSavedGraph = static_cast<uint8_t>(slot);
        model.setCaption(ui::SaveSpectrum1, QStringLiteral("E&dit Comment"));
        model.setVisible(ui::SaveSpectrum1, true);
        model.setVisible(ui::ShowInfo1, IsMultichannelFileName(g.Displays[slot].FileName));
    } else {
        // Neither a channel nor a saved graph: the items have nothing to act on.
        g.ClickedChannel = kNone;
        g.ClickedSavedGraph = kNone;
        model.setVisible(ui::SaveSpectrum1, false);
        model.setVisible(ui::ShowInfo1, false);
    }
    // Recorded for every accepted series, including those that are neither channel nor saved
    // graph.
    g.ClickedSeries = static_cast<int16_t>(series);
    return true;
}

void DeActivateClickedCurve()
{
    Global &g = global;
    // A saved graph is checked first; PrepareSeriesPopup never sets both fields to real values.
    if (g.ClickedSavedGraph < SavedGraphSlots) {
        RemoveSavedGraph(g.ClickedSavedGraph);
        return;
    }
    const int ch = g.ClickedChannel;
    if (ch >= ChannelCount())
        return;
    g.ChannelActive[ch] = 0;
    platform::QVX_Deactivate(g.DeviceHandles[ch]);
    // Rebuilds the main window for the new set of active channels after the device is told to
    // stop.
    ConfigureMainWindow(false);
}

bool EditClickedCurveLine()
{
    Global &g = global;
    int index = -1;
    std::size_t line = 0;
    if (g.ClickedChannel < ChannelCount()) {
        index = g.ClickedChannel;
        // A channel's pen comes from ChannelPen, while a saved graph's pen is at its own series
        // index.
        line = ChannelPen(index);
    } else if (g.ClickedSavedGraph < SavedGraphSlots) {
        index = FirstDisplaySeries + g.ClickedSavedGraph;
        line = std::size_t(index);
    }
    platform::Chart *chart = MainChart();
    if (index < 0 || !chart)
        return false;
    TLineEditor editor(chart->window());
    editor.setLine(g.ChartSeriesLines[line]);
    if (platform::ShowModal(&editor, QStringLiteral("Line Editor: ") + chart->series(index).title()) != platform::mrOk)
        return false;
    g.ChartSeriesLines[line] = editor.line();
    ApplyChartSeriesLines();
    // Lives until the function returns, so the save of lines.ini runs while it exists.
    const UserSave userSave;
    SaveLinesIni();
    return true;
}

void SaveSpectrumOrEditComment()
{
    const Global &g = global;
    if (g.ClickedChannel < ChannelCount())
        saveSpectrum(g.ClickedChannel);
    else if (g.ClickedSavedGraph < SavedGraphSlots)
        editComment(g.ClickedSavedGraph);
}

QString CommentExtension(const QString &spectrumFileName)
{
    const qsizetype dot = files::ExtensionDot(spectrumFileName);
    if (dot < 0)
        return {};
    // Matched in upper case, so ".roh" and ".Roh" both give ".rcm"; any extension not in the table
    // gives an empty string.
    const QString extension = spectrumFileName.mid(dot).toUpper();
    static const char *const table[][2] = {{".ROH", ".rcm"},   {".ABS", ".acm"},   {".TRM", ".tcm"},   {".IRR", ".icm"},
                                           {".ROHX", ".rcmx"}, {".ABSX", ".acmx"}, {".TRMX", ".tcmx"}, {".IRRX", ".icmx"}};
    for (const auto &entry : table)
        if (extension == QLatin1String(entry[0]))
            return QString::fromLatin1(entry[1]);
    return {};
}

void ShowSavedGraphInfo()
{
    const Global &g = global;
    if (g.ClickedSavedGraph >= SavedGraphSlots)
        return;
    const QString fileName = g.Displays[g.ClickedSavedGraph].FileName;
    files::TMergedHeader header;
    std::vector<float> wavelengths;
    std::vector<float> values;
    int16_t count = 0;
    // The wavelengths, values and count are read only to get the header; its channel count decides
    // below whether anything is shown.
    files::ReadMergedFile(fileName, header, wavelengths, values, count);
    const QString text = SavedGraphInfoText(fileName, header);
    if (!text.isEmpty())
        platform::MessageDlg(text, platform::MsgDlgType::Information, platform::mbOK);
}

QString SavedGraphInfoText(const QString &fileName, const files::TMergedHeader &header)
{
    const int n = header.ChannelCount;
    if (n < 1 || n > MaxChannels)
        return {};
    // Lines are separated by a carriage return, code 13, alone.
    const QChar cr(13);
    QString text = QStringLiteral("File: ") + fileName + cr + QStringLiteral("Comments: ") + header.Comment + cr +
                   QStringLiteral("Number of Channels in file: ") + QString::number(n) + cr + cr +
                   QStringLiteral("Channel info: ") + cr + cr;
    // A single channel gets "; " before the range, several channels a space.
    const QString rangeLabel = n == 1 ? QStringLiteral("; Wavelength range: ") : QStringLiteral(" Wavelength range: ");
    for (int k = 0; k < n; ++k) {
        const MeasConfig &m = header.Configs[k];
        const auto &c = header.Coefficients[k];
        // Converts a pixel to its wavelength with that channel's coefficients, for the start and
        // stop pixels of its range.
        auto wavelength = [&c](int p) { return static_cast<float>(files::BlockWavelength(c, p)); };
        // A serial number shorter than its nine places ends at its first code 0.
        const QString serial = header.SerialNumbers[k].section(QChar(0), 0, 0);
        const QString channel = QStringLiteral("C%1").arg(k + 1);
        // Channels after the first are set off by an empty line.
        if (k > 0)
            text += QString(cr) + cr;
        text += channel + QStringLiteral(" Serialnr = ") + serial + rangeLabel + kit::FixedText(wavelength(m.StartPixel), 2) +
                QStringLiteral(" to ") + kit::FixedText(wavelength(m.StopPixel), 2) + QStringLiteral(" nm") + cr + channel +
                QStringLiteral(" Inttime  = ") + kit::FixedText(m.IntegrationTime, 2) + QStringLiteral(" ms;  NrOfAvg = ") +
                QString::number(m.NrOfAverages) + QStringLiteral(";  Smoothing = ") + QString::number(m.SmoothPixels);
    }
    return text;
}

int SeriesUnderMouse(QPoint pos)
{
    platform::Chart *chart = MainChart();
    if (!chart)
        return -1;
    // Series are tried in index order and the first that reports a hit wins; -1 when none does or
    // there is no chart.
    for (int i = 0; i < chart->seriesCount(); ++i)
        if (chart->series(i).clicked(pos) >= 0)
            return i;
    return -1;
}

} // namespace mainwindow
