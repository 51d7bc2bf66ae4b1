#include "mainwindow/chart/savedgraphs.h"

#include "core/acquisition/modecommands.h"
#include "core/device/windowconfig.h"
#include "files/commentfiles.h"
#include "files/mergedfile.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/filedialogdef.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>

#include <algorithm>

namespace mainwindow {

using namespace core;

namespace {

constexpr qsizetype kAmplitudeWidth = 18;

bool displayChecked()
{
    return MainUi().checked(ui::DisplaySavedGraph1);
}

QString prefix(int slot)
{
    return QStringLiteral("%1: amp=").arg(slot + 1, 2, 10, QLatin1Char('0'));
}

// The slot's title line; the title has one line per slot up to it.
QString &titleLine(int slot)
{
    std::vector<QString> &lines = global.Chart1TitleLines;
    if (lines.size() <= static_cast<std::size_t>(slot))
        lines.resize(static_cast<std::size_t>(slot) + 1);
    return lines[static_cast<std::size_t>(slot)];
}

// Pixel by pixel: version 50 and older with the channel's current wavelengths over its displayed
// range, newer files with their own coefficients over their own range.
void pixelPoints(int slot, std::vector<double> &x, std::vector<double> &y)
{
    const Global &g = global;
    const Global::Displayrecord &d = g.Displays[slot];
    const std::vector<double> &data = g.SavedGraphData[slot];
    x.clear();
    y.clear();
    const int last = std::min<int>(MaxPixels, static_cast<int>(data.size())) - 1;
    if (d.Version <= 50) {
        const int c = g.SavedGraphChannel[slot];
        if (!files::IsProgramChannel(c))
            return;
        const auto &k = g.WavelengthCoefs[c];
        for (int p = std::max<int>(g.DisplayStartPixel[c], 0); p <= std::min<int>(g.DisplayStopPixel[c], last); ++p) {
            const double q = p;
            x.push_back(k[0] + q * (k[1] + q * (k[2] + q * (k[3] + q * k[4]))));
            y.push_back(data[p]);
        }
        return;
    }
    for (int p = std::max<int>(d.StartPixel, 0); p <= std::min<int>(d.StopPixel, last); ++p) {
        x.push_back(static_cast<double>(files::BlockWavelength(d.Coefficients, p)));
        y.push_back(data[p]);
    }
}

// Scope, absorbance, transmittance or reflectance (by the visible button), irradiance: the
// command of the mode in force runs again and restores the live display.
void rerunModeCommand()
{
    switch (global.MeasMode) {
    case ModeAbsorbance: AbsbuttonClick(); break;
    case ModeTransmittance: TransmittanceMode1Click(); break;
    case ModeIrradiance: IrrbuttonClick(); break;
    default: ScopebuttonClick(); break;
    }
}

void switchOff()
{
    MainUi().setChecked(ui::DisplaySavedGraph1, false);
    global.SavedGraphDisplayed = false;
    ClearSavedGraphs();
    rerunModeCommand();
}

QStringList askFiles(FileDialogDef &def)
{
    return AskGraphicFiles(def, QStringLiteral("Select one or more graphic files to open"));
}

void sortByPath(QStringList &names)
{
    // Character by character by code.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a < b; });
}

// The files into slots 0 .. k-1: each one's comment line, then each file read and drawn.
void loadSlots(const QStringList &names)
{
    Global &g = global;
    for (int r = 0; r < names.size(); ++r) {
        files::ShowFileComments(static_cast<int16_t>(r), names[r]);
        // One line per slot, whether or not the name gave a comment line.
        g.Chart1TitleLines.resize(static_cast<std::size_t>(r) + 1);
    }
    ApplyChartTitle();
    RepaintMainChart();
    // Nothing stays beyond the set: a slot a refused file left behind would show its graph twice.
    for (int r = static_cast<int>(names.size()); r < SavedGraphSlots; ++r) {
        g.Displays[r].Loaded = 0;
        g.SavedGraphShown[r] = 0;
        if (platform::ChartSeries *series = DisplaySeries(r))
            series->setVisible(false);
    }
    // A damaged file ends the load: the slots would hold a mix of old and new graphs under the
    // new names. The display goes off, as on a cancel, before the error is reported; the files
    // after it are still read, so that the report names every damaged one.
    QStringList damaged;
    try {
        for (int r = 0; r < names.size(); ++r) {
            g.Displays[r].FileName = names[r];
            try {
                ShowSavedGraph(r, names[r]);
            } catch (const platform::EInOutError &e) {
                damaged << e.message();
            }
        }
    } catch (...) {
        switchOff();
        throw;
    }
    if (!damaged.isEmpty()) {
        switchOff();
        throw platform::EInOutError(damaged.join(u'\n'));
    }
    g.SavedGraphDisplayed = true;
}

// Shown slots whose channel is not active: the displayed pixels of every channel in use are
// aligned on their common wavelength range.
void alignDisplayedRanges()
{
    const Global &g = global;
    bool align = false;
    for (int slot = 0; slot < SavedGraphSlots && g.SavedGraphChannel[slot] >= 0; ++slot) {
        const int c = g.SavedGraphChannel[slot];
        if (g.SavedGraphShown[slot] == 1 && c < MaxChannels && g.ChannelActive[c] != 1)
            align = true;
    }
    if (!align)
        return;
    ComputeWavelengthRange(false);
    ComputeDisplayPixels(DisplayPixelBounds::Configured);
}

void setFileModeAxisTitle()
{
    if (platform::Chart *chart = MainChart())
        chart->leftAxis().setTitle(LeftAxisTitle(global.FileMode));
}

// The short window configuration, the legend level with the plot area, a repaint.
void configureAndPlaceLegend()
{
    ConfigureMainWindow(false);
    if (platform::Chart *chart = MainChart())
        chart->setLegendTopPos(LegendTopPercent(chart->plotArea().top(), chart->height()));
    RepaintMainChart();
}

// The item is checked before the titles are rewritten, so that the placeholders give way to the
// values at the cursor.
void markDisplayed(int titles)
{
    MainUi().setChecked(ui::DisplaySavedGraph1, true);
    for (int r = 0; r < titles; ++r)
        UpdateSavedGraphTitle(r);
}

} // namespace

bool IsMultichannelFileName(const QString &fileName)
{
    const qsizetype dot = files::ExtensionDot(fileName);
    return dot >= 0 && fileName.mid(dot).toUpper().contains(u'X');
}

void ShowSelectionComments(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString text = paths.size() == 1 ? paths.first() : u'"' + paths.join(QStringLiteral("\" \"")) + u'"';
    files::ShowSelectedFileComments(text);
    ApplyChartTitle();
}

QStringList AskGraphicFiles(FileDialogDef &def, const QString &title)
{
    const Global &g = global;
    def.title = title;
    def.filterIndex = g.MeasMode + 1;
    platform::FileDialogOptions o;
    o.caption = def.title;
    o.dir = g.LastOpenDir.isEmpty() ? g.DataDir : g.LastOpenDir;
    o.filter = def.filter;
    o.filterIndex = def.filterIndex;
    o.defaultExt = def.defaultExt;
    o.multiSelect = def.multiSelect;
    o.selectionChanged = ShowSelectionComments;
    return platform::OpenFilesDialog(o);
}

void ApplyChartTitle()
{
    platform::Chart *chart = MainChart();
    if (!chart)
        return;
    const Global &g = global;
    const QStringList lines(g.Chart1TitleLines.begin(), g.Chart1TitleLines.end());
    const Qt::Alignment alignment = g.Chart1TitleAlignLeft ? Qt::AlignLeft : Qt::AlignHCenter;
    // Unchanged lines cost no repaint: the cursor's after-draw rewrites them.
    if (chart->titleLines() != lines)
        chart->setTitleLines(lines);
    chart->setTitleAlignment(alignment);
}

bool ShowSavedGraph(int slot, const QString &fileName)
{
    Global &g = global;
    if (slot < 0 || slot >= SavedGraphSlots)
        return false;
    g.SavedGraphShown[slot] = 1;
    double integrationTime = 100.0;
    uint32_t averages = 1;
    int smoothing = 0;
    platform::ChartSeries *series = DisplaySeries(slot);
    const QString title = QFileInfo(fileName).fileName();
    std::vector<double> x;
    std::vector<double> y;

    if (IsMultichannelFileName(fileName)) {
        int16_t count = 0;
        files::ReadSpectrumFileX(slot, fileName, count);
        // A multichannel file belongs to no single channel.
        g.SavedGraphChannel[slot] = -1;
        const Global::Displayrecord &d = g.Displays[slot];
        const std::size_t n = std::min({static_cast<std::size_t>(std::max<int16_t>(count, 0)), d.Wavelengths.size(),
                                        g.SavedGraphData[slot].size()});
        for (std::size_t i = 0; i < n; ++i) {
            x.push_back(d.Wavelengths[i]);
            y.push_back(g.SavedGraphData[slot][i]);
        }
        QString &line = titleLine(slot);
        line = prefix(slot) + QStringLiteral("0; ") + line;
    } else {
        int16_t channel = -1;
        MeasConfig config{};
        if (!files::ReadSpectrumFile(static_cast<uint8_t>(slot), fileName, channel, config)) {
            // The slot may still be marked as holding the graph it had before.
            g.Displays[slot].Loaded = 0;
            g.SavedGraphShown[slot] = 0;
            if (series)
                series->clear();
            return false;
        }
        integrationTime = config.IntegrationTime;
        averages = config.NrOfAverages;
        smoothing = config.SmoothPixels;
        g.SavedGraphChannel[slot] = channel;
        pixelPoints(slot, x, y);
        QString &line = titleLine(slot);
        line = prefix(slot) + QStringLiteral("0 it=") + kit::FixedText(integrationTime, 2) + QStringLiteral(" av=") +
               QString::number(averages) + QStringLiteral(" s=") + QString::number(smoothing) + u' ' + line;
    }
    if (series) {
        series->setData(x, y);
        series->setTitle(title);
    }
    ApplyChartTitle();
    return true;
}

void ClearSavedGraphs()
{
    Global &g = global;
    g.Chart1TitleLines.clear();
    ApplyChartTitle();
    MainUi().setChecked(ui::DisplaySavedGraph1, false);
    g.SavedGraphDisplayed = false;
    g.ChannelInSavedGraph.fill(0);
    for (int slot = 0; slot < SavedGraphSlots; ++slot) {
        Global::Displayrecord &d = g.Displays[slot];
        d.Loaded = 0;
        g.SavedGraphShown[slot] = 0;
        d.Coefficients = {};
        // Nothing shows a slot that holds no graph; its points stay.
        if (platform::ChartSeries *series = DisplaySeries(slot))
            series->setVisible(false);
    }
}

void RedrawSavedGraphs()
{
    Global &g = global;
    std::vector<double> x;
    std::vector<double> y;
    for (int slot = 0; slot < SavedGraphSlots; ++slot) {
        const int c = g.SavedGraphChannel[slot];
        if (g.SavedGraphShown[slot] != 1 || c < 0 || c >= MaxChannels || g.Displays[slot].Version == 73)
            continue;
        platform::ChartSeries *series = DisplaySeries(slot);
        if (!series)
            continue;
        if (g.SplineEnabled[c] == 1 && g.DisplayStopPixel[c] - g.DisplayStartPixel[c] < g.MaxChartPoints)
            SplineSpectrumForChart(static_cast<uint8_t>(slot), 0, x, y);
        else
            pixelPoints(slot, x, y);
        series->setData(x, y);
    }
    RepaintMainChart();
    for (int slot = 0; slot < SavedGraphSlots; ++slot)
        if (g.SavedGraphShown[slot] == 1 && g.SavedGraphChannel[slot] >= 0)
            UpdateSavedGraphTitle(slot);
}

void UpdateSavedGraphTitle(int slot)
{
    Global &g = global;
    if (!displayChecked() || slot < 0 || slot >= SavedGraphSlots ||
        static_cast<std::size_t>(slot) >= g.Chart1TitleLines.size())
        return;
    QString &line = g.Chart1TitleLines[static_cast<std::size_t>(slot)];
    const qsizetype amp = line.indexOf(QStringLiteral("amp="));
    if (amp < 0)
        return;
    const QString head = line.left(amp);
    const bool multichannel = IsMultichannelFileName(g.Displays[slot].FileName);
    const qsizetype from = line.indexOf(multichannel ? QStringLiteral(";") : QStringLiteral("it="), amp);
    const QString tail = from < 0 ? QString() : line.mid(from);
    float v = 0;
    ValueAtCursor(static_cast<uint8_t>(slot), 0, v, g.CursorWavelength);
    QString field = head + QStringLiteral("amp=") + kit::FormatValue(v);
    if (field.size() < kAmplitudeWidth)
        field = field.leftJustified(kAmplitudeWidth, u' ');
    line = field + tail;
    ApplyChartTitle();
}

void DisplaySavedGraph(FileDialogDef &dialog)
{
    Global &g = global;
    if (displayChecked()) {
        switchOff();
        return;
    }
    QStringList names = askFiles(dialog);
    if (names.isEmpty()) {
        switchOff();
        return;
    }
    if (names.size() > SavedGraphSlots) {
        platform::MessageDlg(QStringLiteral("Number of selected files exceeds 12. Only first 12 spectra will be displayed"),
                             platform::MsgDlgType::Information, platform::mbOK);
        names = names.mid(0, SavedGraphSlots);
    }
    sortByPath(names);
    loadSlots(names);
    alignDisplayedRanges();
    const int mode = std::min<int>(g.FileMode, 3);
    SetLeftAxis(g.YAxisMin[mode], g.YAxisMax[mode], LeftAxisTitle(g.FileMode));
    configureAndPlaceLegend();
    markDisplayed(static_cast<int>(names.size()));
    g.LastOpenDir = kit::FolderOf(names.last());
}

void AddSavedGraphFiles(FileDialogDef &dialog)
{
    Global &g = global;
    g.SavedGraphDisplayed = false;
    const QStringList chosen = askFiles(dialog);
    QStringList names;
    for (int slot = 0; slot < SavedGraphSlots; ++slot)
        if (g.Displays[slot].Loaded == 1)
            names << g.Displays[slot].FileName;
    for (const QString &name : chosen)
        if (names.size() < SavedGraphSlots)
            names << name;
    if (!names.isEmpty()) {
        sortByPath(names);
        loadSlots(names);
        setFileModeAxisTitle();
    }
    configureAndPlaceLegend();
    if (!names.isEmpty())
        markDisplayed(SavedGraphSlots);
    if (!chosen.isEmpty())
        g.LastOpenDir = kit::FolderOf(names.last());
}

void RemoveSavedGraph(int slot)
{
    Global &g = global;
    if (slot < 0 || slot >= SavedGraphSlots)
        return;
    // The last graph: the display is switched off.
    const platform::ChartSeries *second = DisplaySeries(1);
    if (!second || !second->visible()) {
        switchOff();
        return;
    }
    g.Displays[slot].Loaded = 0;
    if (platform::ChartSeries *series = DisplaySeries(slot))
        series->clear();
    g.SavedGraphDisplayed = false;
    MainUi().setChecked(ui::DisplaySavedGraph1, false);
    QStringList names;
    for (int s = 0; s < SavedGraphSlots; ++s)
        if (g.Displays[s].Loaded == 1)
            names << g.Displays[s].FileName;
    ClearSavedGraphs();
    if (names.isEmpty())
        return;
    loadSlots(names);
    markDisplayed(static_cast<int>(names.size()));
    configureAndPlaceLegend();
}

int LegendTopPercent(int plotTop, int chartHeight)
{
    if (chartHeight <= 0)
        return 0;
    return static_cast<int>(kit::Round(100.0 * plotTop / chartHeight));
}

} // namespace mainwindow
