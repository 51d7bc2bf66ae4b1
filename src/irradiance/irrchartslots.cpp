// The irradiance chart window's two saved-graph slots: opening ".IRR" files, their title lines
// and pop-up menu, Show Info and the conversions.
#include "irradiance/TirrchartF.h"

#include "irradiance/TIrrChartInfoF.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <optional>
#include <vector>

namespace irradiance {

using core::global;

// Slot 0 maps to Series6; any other value maps to Series7, so callers must pass 0 or 1.
platform::ChartSeries *TirrchartF::slotSeries(int slot) const
{
    return slot == 0 ? Series6 : Series7;
}

QString TirrchartF::slotTitle(int slot) const
{
    // at() throws std::out_of_range for a slot outside m_slotTitles instead of reading past it.
    return m_slotTitles.at(static_cast<std::size_t>(slot));
}

void TirrchartF::setSlotTitle(int slot, const QString &text)
{
    m_slotTitles.at(static_cast<std::size_t>(slot)) = text;
    // Two lines while either holds a text: the green one stays the second.
    if (m_slotTitles[0].isEmpty() && m_slotTitles[1].isEmpty())
        ChartWatts->setTitleLines({});
    else
        ChartWatts->setTitleLines({m_slotTitles[0], m_slotTitles[1]});
}

// Drops only the titles of hidden series, which are the previews OpenIrrGraphSelectionChange
// writes while the dialog is open. A slot that really shows a graph keeps its title.
void TirrchartF::clearPreviews()
{
    if (!Series6->visible())
        setSlotTitle(0, {});
    if (!Series7->visible())
        setSlotTitle(1, {});
}

// Returns the first slot flagged Selected, or -1 when neither is. ChartWattsClickTitle clears both
// flags before setting one, and every menu handler treats -1 as nothing to do.
int TirrchartF::selectedSlot() const
{
    for (int slot = 0; slot < 2; ++slot)
        if (global.IrrDisplays[static_cast<std::size_t>(slot)].Selected)
            return slot;
    return -1;
}

std::optional<SavedIrrGraph> TirrchartF::readSlotFile(const QString &fileName) const
{
    std::optional<SavedIrrGraph> graph = ReadSavedIrrGraph(fileName);
    // A nullopt here means another version. The user is told, and nullopt is passed on. Exceptions
    // from ReadSavedIrrGraph pass through untouched.
    if (!graph)
        platform::MessageDlg(NotSavedIrrFormatText(fileName), platform::MsgDlgType::Information, platform::mbOK);
    return graph;
}

// Writes the graph's converted values into the slot's global row, at the indices StartPixel to
// StopPixel, and records the file's details in IrrDisplays. It also sets the global FileMode to
// the file's mode.
void TirrchartF::fillSlot(int slot, const QString &fileName, const SavedIrrGraph &graph)
{
    core::Global &g = global;
    const auto s = static_cast<std::size_t>(slot);
    // Checked before any write so the loop cannot run past the row. For example, StopPixel 2047
    // needs a row of at least 2048 entries.
    if (s >= g.IrrSavedGraphData.size() || g.IrrSavedGraphData[s].size() < static_cast<std::size_t>(graph.StopPixel + 1))
        throw platform::EInOutError(QStringLiteral("Cannot show %1: saved graph %2 is not available").arg(fileName).arg(slot));
    std::vector<double> &row = g.IrrSavedGraphData[s];
    for (int p = graph.StartPixel; p <= graph.StopPixel; ++p)
        row[static_cast<std::size_t>(p)] = graph.value(p);
    auto &d = g.IrrDisplays[s];
    d.Loaded = true;
    d.Version = static_cast<int16_t>(graph.Version);
    d.Coefficients = graph.Coefficients;
    d.SerialNumber = graph.serialText();
    d.StartPixel = static_cast<int16_t>(graph.StartPixel);
    d.StopPixel = static_cast<int16_t>(graph.StopPixel);
    d.FileName = fileName;
    g.FileMode = graph.Mode;
}

// Plots from the global row that fillSlot has just filled, with x from the wavelength polynomial.
// The series title is the file name without its folder, and the display is marked Shown with
// series number 6 or 7.
void TirrchartF::ShowSavedIrradianceGraph(int slot, const QString &fileName, const SavedIrrGraph &graph)
{
    fillSlot(slot, fileName, graph);
    const std::vector<double> &row = global.IrrSavedGraphData[static_cast<std::size_t>(slot)];
    std::vector<double> xs, ys;
    xs.reserve(static_cast<std::size_t>(graph.pixels()));
    ys.reserve(static_cast<std::size_t>(graph.pixels()));
    for (int p = graph.StartPixel; p <= graph.StopPixel; ++p) {
        xs.push_back(graph.wavelength(p));
        ys.push_back(row[static_cast<std::size_t>(p)]);
    }
    platform::ChartSeries *series = slotSeries(slot);
    series->clear();
    series->setData(xs, ys);
    series->setTitle(QFileInfo(fileName).fileName());
    series->setVisible(true);
    auto &d = global.IrrDisplays[static_cast<std::size_t>(slot)];
    d.Shown = true;
    d.Series = static_cast<int16_t>(slot == 0 ? 6 : 7);
}

void TirrchartF::btnOpenClick()
{
    const int ch = chartChannel();
    // Checked before the dialog opens, so the dialog cannot be used while both slots are taken.
    if (Series6->visible() && Series7->visible()) {
        platform::MessageDlg(QStringLiteral("Maximum of two saved graphs are displayed. Disable one or more displayed "
                                            "graphs (by clicking with the right mouse button at the blue or green "
                                            "title) before adding a new graph"),
                             platform::MsgDlgType::Information, platform::mbOK);
        return;
    }
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Open Saved Irradiance Graph");
    options.dir = QFileInfo(global.IrrResultsFile).path();
    options.filter = QStringLiteral("Graph - Irradiance Mode|*.irr");
    // While the dialog is open, the first selected path is previewed in the title of the slot the
    // file would go into.
    options.selectionChanged = [this](const QStringList &paths) {
        OpenIrrGraphSelectionChange(paths.value(0));
    };
    const QStringList chosen = platform::OpenFilesDialog(options);
    // When the dialog is cancelled, any preview titles it left behind are removed.
    if (chosen.isEmpty()) {
        clearPreviews();
        return;
    }
    const QString fileName = chosen.first();
    // The file is read whole before anything shows it: a refused or damaged one leaves the slots
    // as they were.
    std::optional<SavedIrrGraph> graph;
    // Previews are removed on a throw too, and the exception is rethrown so the caller still sees
    // the read error.
    try {
        graph = readSlotFile(fileName);
    } catch (...) {
        clearPreviews();
        throw;
    }
    if (!graph) {
        clearPreviews();
        return;
    }
    if (!expanded())
        btnSizeClick();
    // Guards the index into ChannelNames when the chart shows no valid channel.
    if (validChannel(ch))
        Series4->setTitle(global.ChannelNames[ch]);
    // The guard above ensures both series are not visible. Slot 1 is used when Series6 shows and
    // slot 0 otherwise, even when only Series7 shows.
    const int slot = Series6->visible() ? 1 : 0;
    ShowSavedIrradianceGraph(slot, fileName, *graph);
    setSlotTitle(slot, slotSeries(slot)->title() + QStringLiteral(": ") + SavedIrrComment(fileName));
}

void TirrchartF::OpenIrrGraphSelectionChange(const QString &fileName)
{
    // Only names ending in ".IRR", in any case, are previewed. The preview picks its slot the same
    // way btnOpenClick does and loads no data.
    if (!fileName.toUpper().endsWith(QStringLiteral(".IRR")))
        return;
    const int slot = Series6->visible() ? 1 : 0;
    const QString name = QFileInfo(fileName).fileName();
    setSlotTitle(slot, name + QStringLiteral(": ") + SavedIrrComment(fileName));
    slotSeries(slot)->setTitle(name);
}

void TirrchartF::ChartWattsClickTitle(int line, Qt::MouseButton button, QPoint pos)
{
    auto &displays = global.IrrDisplays;
    // Every click clears both selections first. A left click, or a click on any other line,
    // therefore leaves nothing selected for the menu handlers.
    displays[0].Selected = false;
    displays[1].Selected = false;
    if (button != Qt::RightButton || line < 0 || line > 1 || !slotSeries(line)->visible())
        return;
    displays[static_cast<std::size_t>(line)].Selected = true;
    // The click point is in chart coordinates and is mapped to the screen for the pop-up.
    PopupMenu1->popup(ChartWatts->mapToGlobal(pos));
}

void TirrchartF::Delete1Click()
{
    const int slot = selectedSlot();
    if (slot < 0)
        return;
    // Hides the graph and resets its flags. Loaded and the slot's data row are left as they were.
    platform::ChartSeries *series = slotSeries(slot);
    series->clear();
    setSlotTitle(slot, {});
    series->setVisible(false);
    auto &d = global.IrrDisplays[static_cast<std::size_t>(slot)];
    d.Shown = false;
    d.Selected = false;
}

void TirrchartF::ShowInfo1Click()
{
    const int slot = selectedSlot();
    if (slot < 0 || !IrrChartInfoF)
        return;
    const QString fileName = global.IrrDisplays[static_cast<std::size_t>(slot)].FileName;
    // The file is read again from its stored name and the slot refilled, so the information shows
    // the file as it is now on disk.
    const std::optional<SavedIrrGraph> graph = readSlotFile(fileName);
    if (!graph)
        return;
    fillSlot(slot, fileName, *graph);
    const SavedIrrGraph &f = *graph;
    TIrrChartInfoF &info = *IrrChartInfoF;
    info.GroupBox1->setTitle(QStringLiteral("Measurement parameters"));
    info.lblSerialAndChannel->setText(QStringLiteral("Spectrometer: ") + f.serialText() + QStringLiteral("  Channel: ") +
                                      global.ChannelNames[static_cast<std::size_t>(f.Channel)]);
    const QString diameter = QString::number(f.Diameter) + QStringLiteral(" micron");
    if (f.DetectorType == 0) {
        info.lblDetectorType->setText(QStringLiteral("DetectorType: Diffrel or Fiber"));
        info.lblDiameter->setText(QStringLiteral("Diameter Diffrel or Fiber: ") + diameter);
    } else {
        info.lblDiameter->setText(QStringLiteral("Diameter sampleport Orbicel: ") + diameter);
        // Units below 12 are reported as a source outside the sphere, and 12 and above as a source
        // inside it.
        info.lblDetectorType->setText(f.Unit < 12 ? QStringLiteral("DetectorType: Orbicel, source outside sphere")
                                                  : QStringLiteral("DetectorType: Orbicel, source inside sphere"));
    }
    QString name, unit;
    core::RadioParamName(f.Unit, name);
    core::RadioParamUnit(f.Unit, unit);
    info.lblDFRFile->setText(QStringLiteral("Intensity Measured in: ") + name + QLatin1Char(' ') + unit);
    info.lblLampFile->setText(QStringLiteral("Inttime: ") + kit::FixedText(f.IntegrationTime, 3) +
                              QStringLiteral(" ms, Avg: ") + QString::number(f.Averages) +
                              QStringLiteral(" Smoothing: ") + QString::number(f.Smoothing));
    // Units 8 and 9 show a distance, and 10 and 11 show a distance and solid angle. Any other unit
    // clears the label so text from an earlier graph does not remain.
    if (f.Unit == 8 || f.Unit == 9)
        info.lblSmoothing->setText(QStringLiteral("Distance: ") + kit::FixedText(f.Distance, 3) + QStringLiteral(" meter"));
    else if (f.Unit == 10 || f.Unit == 11)
        info.lblSmoothing->setText(QStringLiteral("Distance: ") + kit::FixedText(f.Distance, 3) +
                                   QStringLiteral(" meter, Geometry: ") + kit::FixedText(f.Steradians, 3) +
                                   QStringLiteral(" sr"));
    else
        info.lblSmoothing->clear();
    // These two labels carry the caption and the full path of the saved file.
    info.lblSaveFile->setText(QStringLiteral("Filename: "));
    info.lblSaveSpectrum->setText(fileName);
    info.lblSaveToJPG->clear();
    info.show();
    info.raise();
}

void TirrchartF::ConverttoASCII1Click()
{
    const int slot = selectedSlot();
    if (slot < 0)
        return;
    const QString fileName = global.IrrDisplays[static_cast<std::size_t>(slot)].FileName;
    // A nullopt answer means another version and brings the format message. Read and write errors
    // propagate from ConvertIrrToAscii.
    const std::optional<QString> written = ConvertIrrToAscii(fileName);
    if (!written) {
        platform::MessageDlg(NotSavedIrrFormatText(fileName), platform::MsgDlgType::Information, platform::mbOK);
        return;
    }
    platform::MessageDlg(QStringLiteral("File saved to: ") + *written, platform::MsgDlgType::Information, platform::mbOK);
}

void TirrchartF::ConverttoExcel1Click()
{
    const int slot = selectedSlot();
    if (slot < 0)
        return;
    const QString fileName = global.IrrDisplays[static_cast<std::size_t>(slot)].FileName;
    const std::optional<SavedIrrGraph> graph = readSlotFile(fileName);
    if (!graph)
        return;
    // The series title becomes the full path before the user is asked. It stays that way even if
    // the overwrite is declined.
    slotSeries(slot)->setTitle(fileName);
    const QString wanted = SavedIrrWorkbookName(fileName);
    const QString existing = kit::FindFile(wanted);
    // When kit::FindFile returns a name, that existing file is the target. Writing it then needs a
    // Yes, and anything else returns with nothing written.
    const QString target = existing.isEmpty() ? wanted : existing;
    if (!existing.isEmpty() &&
        platform::MessageDlg(target + QStringLiteral(" already exists. Overwrite?"), platform::MsgDlgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    WriteSavedIrrWorkbook(*graph, fileName, target);
    platform::MessageDlg(QStringLiteral("File saved to: ") + target, platform::MsgDlgType::Information, platform::mbOK);
}

} // namespace irradiance
