/*
 * Keeps the thin-layer settings and log. ReadThinLayerIni fills the shared limits and log path
 * from the settings file or from defaults, and WriteThinLayerIni stores them and makes sure the
 * log exists. The commands choose the log, append records to it and recount them into
 * ThinLayerLogCount. The log starts with a header line and an empty line, which CountThinLayerLog
 * leaves out of its count. Choosing another log rewrites the settings file before the new path is
 * used.
 */
#include "mainwindow/commands/thinlayer.h"

#include "core/device/Terrorf.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/experimentcommands.h"
#include "mainwindow/filedialogdef.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>

namespace mainwindow {

using namespace core;

namespace {

const QString kThinIni = QStringLiteral("thinf.ini");
// Width that the date and the time are each padded to in a log line, matching the column spacing
// of the header line.
constexpr int kLogColumn = 18;

void createLogWhenMissing()
{
    const QString &log = global.ThinLayerLogFile;
    // The header line and the empty line written here are the two lines CountThinLayerLog
    // subtracts.
    if (!kit::FileExists(log))
        kit::WriteTextLines(log, {QStringLiteral("Date              Time              Thickness[micron]"), QString()});
}

void setChartTitle(const std::vector<QString> &lines)
{
    // The title lines are centred; an empty vector removes the title.
    global.Chart1TitleLines = lines;
    global.Chart1TitleAlignLeft = false;
    ApplyChartTitle();
}

} // namespace

void ReadThinLayerIni()
{
    Global &g = global;
    LoadSettingsFile(
        kThinIni,
        [&g](const QString &path) {
            // All three values are read before the returned closure touches shared state, so a
            // read that fails part way leaves the old values. They are read in the order
            // WriteThinLayerIni writes them.
            kit::SettingsReader r(path);
            const double minimum = r.readReal();
            const double maximum = r.readReal();
            const QString logFile = r.readText();
            return [&g, minimum, maximum, logFile] {
                g.ThinLayerMinThickness = minimum;
                g.ThinLayerMaxThickness = maximum;
                g.ThinLayerLogFile = logFile;
            };
        },
        [&g] {
            // These defaults are for a missing file; WriteThinLayerIni, passed below, is what
            // stores them.
            g.ThinLayerMinThickness = 95;
            g.ThinLayerMaxThickness = 105;
            g.ThinLayerLogFile = g.DataDir + QStringLiteral("Quib_100.txt");
        },
        WriteThinLayerIni, DamagedSettings::Replace);
}

void WriteThinLayerIni()
{
    const Global &g = global;
    kit::SettingsWriter w(SettingsPath(kThinIni));
    w.writeReal(g.ThinLayerMinThickness);
    w.writeReal(g.ThinLayerMaxThickness);
    w.writeText(g.ThinLayerLogFile);
    w.commit();
    // Runs after the commit, so the log created is the one named in the file just written.
    createLogWhenMissing();
}

int32_t CountThinLayerLog(const QString &fileName)
{
    // Example: a header line, the empty line and three records give 5 - 2 = 3.
    return static_cast<int32_t>(kit::ReadTextLines(fileName).size()) - 2;
}

void Thinlayermeasurement1Click()
{
    WindowModel &model = MainUi();
    // A checked item means a measurement is running. Unchecking it clears the thickness panel,
    // resets the caption, removes the chart title and hides the append button.
    if (model.checked(ui::Thinlayermeasurement1)) {
        model.setChecked(ui::Thinlayermeasurement1, false);
        model.setPanelText(StatusBarName(0), 5, {});
        model.setCaption(ui::Thinlayermeasurement1, QStringLiteral("&Start Thin Layer Measurement"));
        setChartTitle({});
        model.setVisible(ui::appendbtn, false);
        RepaintMainChart();
        return;
    }
    // Only these two modes start a measurement. Other modes get a message whose advice depends on
    // whether dark and reference spectra are saved, which DarkAndReferenceSaved reports through
    // saved.
    if (global.MeasMode == ModeAbsorbance || global.MeasMode == ModeTransmittance) {
        StartThinLayer();
        RepaintMainChart();
        return;
    }
    bool saved = false;
    DarkAndReferenceSaved(saved);
    ShowErrorMessage(QStringLiteral("Cannot perform Thin Layer Measurements"),
                     QStringLiteral("Current mode not Transmittance or Absorbance"),
                     saved ? QStringLiteral("Switch to Transmittance or Absorbance and try again")
                           : QStringLiteral("Save a dark spectrum and a reference spectrum (no sample in holder), then "
                                            "switch to Transmittance or Absorbance and try again"));
}

void StartThinLayer()
{
}

void ThinLayerSaveParameters1Click(const FileDialogDef &dialog)
{
    Global &g = global;
    // Re-read so the dialog opens on the log path currently stored in the settings file.
    ReadThinLayerIni();
    QString fileName = AskFileName(dialog, QStringLiteral("Enter New Logfile Name"), kit::FolderOf(g.ThinLayerLogFile),
                                   QFileInfo(g.ThinLayerLogFile).fileName(), false);
    if (!fileName.isEmpty()) {
        fileName = WithExtension(fileName, QStringLiteral(".txt"));
        // An existing file is taken only on Yes; No or a cancelled dialog keeps the old log.
        const bool take =
            !kit::FileExists(fileName) ||
            platform::MessageDlg(QStringLiteral("File ") + fileName +
                                     QStringLiteral(" already exists. Append data to this logfile?"),
                                 platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo) == platform::mrYes;
        if (take) {
            // The chosen folder becomes the data folder, and the log path is rebuilt from it.
            g.DataDir = kit::FolderOf(fileName);
            g.ThinLayerLogFile = g.DataDir + QFileInfo(fileName).fileName();
            const UserSave userSave;
            WriteThinLayerIni();
            // The title shows the log only while a measurement is running.
            if (MainUi().checked(ui::Thinlayermeasurement1))
                setChartTitle({QStringLiteral("Logfile: ") + g.ThinLayerLogFile});
        }
    }
    // Counted even when nothing changed, so the count always follows the current log.
    g.ThinLayerLogCount = CountThinLayerLog(g.ThinLayerLogFile);
}

void appendbtnClick()
{
    Global &g = global;
    const QDateTime now = kit::Now();
    // Date and time are each padded to 18 characters, followed by the text of panel 5 as it
    // stands.
    QString line = kit::DateToStr(now.date()).leftJustified(kLogColumn) +
                   kit::TimeToStr(now.time()).leftJustified(kLogColumn) +
                   MainUi().panelText(StatusBarName(0), 5);
    if (MainUi().checked(ui::SavePeakstoLofile1)) {
        line += QStringLiteral("   Peaks found at:  ");
        // Peaks are written up to the first wavelength of 100 or less; with 450.123 followed by 0,
        // the line gets "P0 at 450.12nm    ".
        for (std::size_t i = 0; i < g.ChartPeakWavelengths.size() && g.ChartPeakWavelengths[i] > 100; ++i)
            line += QStringLiteral("P%1 at ").arg(i) + kit::FixedText(g.ChartPeakWavelengths[i], 2) +
                    QStringLiteral("nm    ");
    }
    kit::AppendTextLines(g.ThinLayerLogFile, {line});
    g.ThinLayerLogCount = CountThinLayerLog(g.ThinLayerLogFile);
}

} // namespace mainwindow
