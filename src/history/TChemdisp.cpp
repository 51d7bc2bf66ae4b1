/*
 * Shows the concentration of each active channel in its own box and appends them, on request, to a
 * text log. CalcConcentration supplies the values. ShowChemDisplay lays out and titles the boxes,
 * UpdateChemDisplay fills them, and btnSaveChemClick writes one fixed-width record per active
 * channel using ChemLogRecord. Showing the window reads the log path and sample comment from
 * chemsave.ini, counts the log's records and displays the name; closing it writes them back. A log
 * created here starts with the heading and an empty line, which CountChemRecords subtracts. The
 * global Chemdisp points at the live window.
 */
#include "history/TChemdisp.h"

#include "history/Tcalibrationform.h"
#include "history/Toxdisp.h"
#include "history/chemometry.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/launchers.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/frameclock.h"
#include "platform/kr4107/kr4107records.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace history {

// Set by the constructor. The destructor clears it only while it still points at that window, so a
// newer window is not unregistered by an older one.
TChemdisp *Chemdisp = nullptr;

using core::global;

namespace {

// Width of the save group and of each channel box; the edits inside are 16 pixels narrower,
// leaving an 8-pixel margin on each side.
constexpr int kChemBoxWidth = 232;
constexpr int kChemWindowWidth = 254;
// The comment column always takes exactly 40 characters. The edit limits typing to 39, and
// ChemLogRecord cuts longer text to 39 plus a blank, so at least one space separates the comment
// from the concentration.
constexpr int kCommentWidth = 40;
const QString kChemSaveIni = QStringLiteral("chemsave.ini");

// Pads with spaces but never truncates, so an over-long field pushes the later columns right. For
// example, padded("12.5", 6) gives "12.5  " and padded("1234567", 6) stays "1234567".
QString padded(const QString &text, int width)
{
    return text.size() >= width ? text : text.leftJustified(width);
}

// Replaces any content with just the heading and an empty line. These are the two lines
// CountChemRecords subtracts, so a fresh log counts 0 records.
void createChemLog(const QString &path)
{
    kit::WriteTextLines(path, {ChemLogHeading(), QString()});
}

} // namespace

// Written once, as the first line of every log created by createChemLog.
QString ChemLogHeading()
{
    return QStringLiteral("Date            Time            Comments                                Concentration  Unit        "
                          "CalibrationFilename SpectrometerName");
}

// Concatenates padded columns: date 16, time 16, comment 40, concentration 15 (fixed-point, five
// decimals), unit 12 and the bare model file name 20. The channel name comes last, unpadded, since
// nothing follows it.
QString ChemLogRecord(const QDate &date, const QTime &time, const QString &comment, double concentration,
                      const QString &unit, const QString &modelFile, const QString &channelName)
{
    // A 45-character comment becomes its first 39 characters plus a blank. A 10-character comment
    // is padded with 30 blanks. Either way the field is 40 wide.
    const QString commentField = comment.size() >= kCommentWidth ? comment.left(kCommentWidth - 1) + QLatin1Char(' ')
                                                                 : comment.leftJustified(kCommentWidth);
    return padded(kit::DateToStr(date), 16) + padded(kit::TimeToStr(time), 16) + commentField +
           padded(kit::FloatToStrF(concentration, kit::FloatFormat::Fixed, 7, 5), 15) + padded(unit, 12) +
           padded(FileNameOnly(modelFile), 20) + channelName;
}

// Reads the whole file and subtracts the heading and its empty line. An empty name or a missing
// file gives 0 without opening anything.
int CountChemRecords(const QString &fileName)
{
    if (fileName.isEmpty() || !kit::FileExists(fileName))
        return 0;
    return static_cast<int>(kit::ReadTextLines(fileName).size()) - 2;
}

QString WithTxtExtension(const QString &fileName)
{
    // The comparison ignores case, so "log.TXT" is kept unchanged. "log" becomes "log.txt", and
    // "log.csv" becomes "log.csv.txt".
    return fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? fileName : fileName + QStringLiteral(".txt");
}

// Widgets are placed at fixed pixel positions rather than in layouts. All eight channel boxes
// start hidden at the same spot below the save group; ShowChemDisplay later moves and shows those
// it has a place for.
TChemdisp::TChemdisp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Chemdisp"));
    setWindowTitle(QStringLiteral("Concentration"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    btnSaveChem = new QToolButton(this);
    btnSaveChem->setObjectName(QStringLiteral("btnSaveChem"));
    btnSaveChem->setToolTip(QStringLiteral("Save Concentration"));
    btnSaveChem->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnSaveChem->setGeometry(8, 8, 32, 32);
    auto *commentLabel = new QLabel(QStringLiteral("Sample name / comments:"), this);
    commentLabel->setGeometry(48, 6, 200, 16);
    edtComments = new QLineEdit(QStringLiteral("Sample x"), this);
    edtComments->setObjectName(QStringLiteral("edtComments"));
    // Matches the 39 characters of comment that ChemLogRecord keeps before its separating blank.
    edtComments->setMaxLength(kCommentWidth - 1);
    edtComments->setGeometry(48, 24, kChemWindowWidth - 56, 22);

    gbSave = new QGroupBox(this);
    gbSave->setObjectName(QStringLiteral("gbSave"));
    gbSave->setGeometry(8, 50, kChemBoxWidth, 82);
    auto *fileLabel = new QLabel(QStringLiteral("Current Filename for Saving Concentration"), gbSave);
    fileLabel->setWordWrap(true);
    fileLabel->setGeometry(8, 2, kChemBoxWidth - 16, 28);
    Edit1 = new QLineEdit(gbSave);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Display only; showFileName writes the log's name and record count here, and the log is
    // changed through btnChangeFilename.
    Edit1->setReadOnly(true);
    Edit1->setGeometry(8, 30, kChemBoxWidth - 16, 22);
    btnChangeFilename = new QPushButton(QStringLiteral("New Filename...."), gbSave);
    btnChangeFilename->setObjectName(QStringLiteral("btnChangeFilename"));
    btnChangeFilename->setGeometry(8, 55, kChemBoxWidth - 16, 24);

    for (std::size_t ch = 0; ch < GroupBox.size(); ++ch) {
        GroupBox[ch] = new QGroupBox(this);
        GroupBox[ch]->setObjectName(QStringLiteral("GroupBox%1").arg(ch + 1));
        GroupBox[ch]->setGeometry(8, 136, kChemBoxWidth, 81);
        GroupBox[ch]->hide();
        Label[ch] = MakeValueLabel(GroupBox[ch], kChemBoxWidth);
        Label[ch]->setObjectName(QStringLiteral("Label%1").arg(ch + 1));
    }
    // The starting height covers the comment and save area only. ShowChemDisplay sets the height
    // that LayOutChannelBoxes returns.
    setFixedSize(kChemWindowWidth, 168);

    connect(btnSaveChem, &QToolButton::clicked, this, [this] { platform::RunHandler([this] { btnSaveChemClick(); }); });
    connect(btnChangeFilename, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { btnChangeFilenameClick(); }); });
    // Registered last, once every control exists, so code reaching the window through Chemdisp
    // finds it fully built.
    Chemdisp = this;
}

TChemdisp::~TChemdisp()
{
    if (Chemdisp == this)
        Chemdisp = nullptr;
}

// Reloads the calibration model of each active channel whose model file exists. It then asks
// LayOutChannelBoxes for each box's top, starting at 136, and for the window height.
void TChemdisp::ShowChemDisplay()
{
    const core::Global &g = global;
    // A channel whose model file is absent is skipped here, so whatever calibration it had stays
    // loaded.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        if (core::ChannelIsActive(ch) && kit::FileExists(g.ChemModelFiles[static_cast<std::size_t>(ch)]))
            LoadChemCalFile(ch);
    const ChannelBoxLayout layout = LayOutChannelBoxes(136, 168);
    for (std::size_t ch = 0; ch < GroupBox.size(); ++ch) {
        const int top = layout.top[ch];
        // A negative top from the layout means the box gets no place and stays hidden.
        GroupBox[ch]->setVisible(top >= 0);
        if (top < 0)
            continue;
        GroupBox[ch]->move(8, top);
        // The title is the device's friendly name with its unit in brackets, e.g. "Name (ppm)" for
        // unit "ppm".
        GroupBox[ch]->setTitle(kit::Format(QStringLiteral("%s (%s)"),
                                           {platform::FixedText(g.DeviceConfigs[ch].FriendlyName), g.ChemUnits[ch]}));
    }
    setFixedSize(kChemWindowWidth, layout.height);
}

// Recomputes every active channel's concentration and formats it with three decimals.
void TChemdisp::UpdateChemDisplay()
{
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        bool saturated = false;
        const QString text = kit::Format(QStringLiteral("%5.3f"), {CalcConcentration(static_cast<uint8_t>(ch), saturated)});
        QLabel *label = Label[static_cast<std::size_t>(ch)];
        // The text is set only when it changes, so a steady value causes no relabel each frame.
        if (label->text() != text)
            label->setText(text);
    }
}

// Hands the refresh to the next display frame through FrameClock instead of updating at once.
void TChemdisp::UpdateChemDisplayAtNextFrame()
{
    platform::FrameClock::instance().request(this, [this] { UpdateChemDisplay(); });
}

// LoadSettingsFile is given three callbacks. The reader parses the log path and then the comment,
// in the order SaveChemIniFile writes them, and returns the action that applies both. The default
// points the log at chem_out.txt in the data folder with comment "Sample x". The writer is
// SaveChemIniFile itself. A damaged file is handled with DamagedSettings::Replace.
void TChemdisp::ReadChemIniFile()
{
    core::Global &g = global;
    // Checked before loading, so it tells whether the path came from an existing chemsave.ini.
    // Only then is a missing folder reported; a defaulted path stays silent.
    const bool remembered = kit::FileExists(core::SettingsPath(kChemSaveIni));
    core::LoadSettingsFile(
        kChemSaveIni,
        [this, &g](const QString &path) {
            kit::SettingsReader r(path);
            const QString log = r.readText();
            const QString comment = r.readText();
            return [this, &g, log, comment] {
                g.ChemOutputFile = log;
                edtComments->setText(comment);
            };
        },
        [this, &g] {
            g.ChemOutputFile = g.DataDir + QStringLiteral("chem_out.txt");
            edtComments->setText(QStringLiteral("Sample x"));
        },
        [this] { SaveChemIniFile(); }, core::DamagedSettings::Replace);
    // A log that is missing but whose folder exists is recreated with just the heading. If the
    // folder is gone, nothing is created.
    if (!kit::FileExists(g.ChemOutputFile)) {
        const QString folder = kit::FolderOf(g.ChemOutputFile);
        if (kit::DirectoryExists(folder))
            createChemLog(g.ChemOutputFile);
        else if (remembered)
            platform::ShowMessage(QStringLiteral("Foldername ") + folder + QStringLiteral("\r") +
                                  QStringLiteral("to which files were saved before does not exist") + QStringLiteral("\r") +
                                  QStringLiteral("Select the new filename button in the ") + QStringLiteral("\r") +
                                  QStringLiteral("Concentration Window before saving concentrations"));
    }
}

// The field order here must match the reads in ReadChemIniFile: log path first, then the comment.
void TChemdisp::SaveChemIniFile()
{
    kit::SettingsWriter w(core::SettingsPath(kChemSaveIni));
    w.writeText(global.ChemOutputFile);
    w.writeText(edtComments->text());
    w.commit();
}

void TChemdisp::showFileName()
{
    // For example, "chem_out.txt   4 records". The count is the cached ChemRecordCount, so callers
    // update it before calling.
    Edit1->setText(FileNameOnly(global.ChemOutputFile) + QStringLiteral("   ") + QString::number(global.ChemRecordCount) +
                   QStringLiteral(" records"));
}

// The order matters: the ini must be read first so the count and the shown name refer to the
// remembered log.
void TChemdisp::FormShow()
{
    ReadChemIniFile();
    global.ChemRecordCount = CountChemRecords(global.ChemOutputFile);
    showFileName();
}

void TChemdisp::FormClose()
{
    // The main window's ChemEnabled1Click runs only when the main form exists. The settings are
    // saved while userSave is held.
    if (mainwindow::Form1)
        mainwindow::ChemEnabled1Click(mainwindow::Form1->entries());
    const core::UserSave userSave;
    SaveChemIniFile();
}

void TChemdisp::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example on restoring the window.
    // Only shows the program asks for reread the settings and recount the log.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TChemdisp::closeEvent(QCloseEvent *event)
{
    // Runs on every close, before the dialog's own close handling.
    platform::RunHandler([this] { FormClose(); });
    QDialog::closeEvent(event);
}

void TChemdisp::btnSaveChemClick()
{
    core::Global &g = global;
    // Without the log file, nothing is written and the count stays as it was.
    if (!kit::FileExists(g.ChemOutputFile)) {
        platform::ShowMessage(QStringLiteral("The file ") + g.ChemOutputFile +
                              QStringLiteral("cannot be located, please select a new filename"));
        return;
    }
    // One timestamp is taken for the whole save, so every channel's record of that save carries
    // the same date and time.
    const QDateTime now = kit::Now();
    QStringList records;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        const auto c = static_cast<std::size_t>(ch);
        bool saturated = false;
        records << ChemLogRecord(now.date(), now.time(), edtComments->text(),
                                 CalcConcentration(static_cast<uint8_t>(ch), saturated), g.ChemUnits[c],
                                 g.ChemModelFiles[c], g.ChannelNames[c]);
    }
    // The log is written whole, so a save that fails leaves no torn record behind.
    const QString log = kit::FindFile(g.ChemOutputFile);
    // Reading and rewriting the same resolved path keeps the heading and earlier records ahead of
    // the new ones.
    kit::WriteTextLines(log, kit::ReadTextLines(log) + records);
    // The cached count grows by the records just added instead of recounting the file. With no
    // active channel it stays the same.
    g.ChemRecordCount += static_cast<int32_t>(records.size());
    showFileName();
}

// The dialog opens in the log's folder. If that folder is gone, a notice is shown and the dialog
// opens in the data folder instead. anyName lets the user type a name that does not exist yet.
void TChemdisp::btnChangeFilenameClick()
{
    core::Global &g = global;
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter or select Filename to Save Chemometry Output");
    options.filter = QStringLiteral("Color of Object Output File|*.txt");
    options.dir = kit::FolderOf(g.ChemOutputFile);
    options.fileName = FileNameOnly(g.ChemOutputFile);
    options.anyName = true;
    if (!kit::DirectoryExists(options.dir)) {
        platform::MessageDlg(QStringLiteral("Directory to which files were saved before does no longer exist. "
                                            "Default Pathname has been changed to: ") +
                                 g.DataDir,
                             platform::MsgDlgType::Information, platform::mbOK, this);
        options.dir = g.DataDir;
    }
    const QStringList chosen = platform::OpenFilesDialog(options);
    if (!chosen.isEmpty()) {
        // A chosen name gets ".txt" if needed. A new file is created with the heading, and the
        // choice is written to chemsave.ini at once.
        const QString name = WithTxtExtension(chosen.first());
        if (!kit::FileExists(name))
            createChemLog(name);
        g.ChemOutputFile = name;
        SaveChemIniFile();
    }
    // Also runs when the dialog is cancelled; the old log is kept and its records are recounted.
    g.ChemRecordCount = CountChemRecords(g.ChemOutputFile);
    showFileName();
}

} // namespace history
