/*
 * Holds the spreadsheet references and the Excel Automation settings that every spreadsheet output
 * shares. InitExcelAutomation puts the defaults in use and then reads "xla.ini".
 * ApplyExcelAutomation writes changed settings before adopting them. ExcelStart attaches to the
 * spreadsheet and reads its version, and ExcelRelease drops the references and hands over new
 * workbooks. The global xlauto holds both the saved fields and run-time values such as the scan
 * count and version, which are never written to the file.
 */
#include "files/excelautomation.h"

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/typedvalue.h"
#include "state/settingsfiles.h"

#include <QFileInfo>

namespace files {

platform::xl::Application *ExcelApp = nullptr;
platform::xl::Workbook *ExcelWorkbook = nullptr;
platform::xl::Worksheet *ExcelSheet = nullptr;
uint32_t ExcelLocale = 0x400;
TxlautoFields xlauto;
uint32_t PhysicalMemoryKB = 0;

namespace {

const QString kXlaIni = QStringLiteral("xla.ini");

void useXlaDefaults()
{
    const core::Global &g = core::global;
    xlauto.ExcelMode = 0;
    xlauto.ScansToLog = 1000;
    xlauto.ExcelInterval = 0;
    xlauto.ContinuousWorkbook = g.ProgramDir + QStringLiteral("continuous.xls");
    xlauto.SpectrumWorkbook = g.ProgramDir + QStringLiteral("berechnung.xls");
}

} // namespace

void ExcelStart()
{
    ExcelLocale = 0x400;
    // ExcelApp must be set before ReadExcelVersion, which reads the version through it.
    ExcelApp = &platform::xl::AttachOrStart();
    ExcelApp->SetOutputDirectory(core::global.DataDir);
    ExcelApp->SetVisible(true);
    ReadExcelVersion();
}

void ReadExcelVersion()
{
    // The version is parsed as a double with either decimal mark. On failure the previous
    // ExcelVersion stays.
    const kit::TypedValue version = kit::ReadTyped(ExcelApp->Version(), kit::FieldRule::Double());
    if (version.taken())
        xlauto.ExcelVersion = version.value;
    else
        platform::ShowMessage(QStringLiteral("Error getting Excel version information"));
}

QString ExcelColumnLetters(int column)
{
    return platform::xl::ColumnName(column);
}

void ExcelRelease(const QStringList &workbooks)
{
    // Nothing happens without a spreadsheet, so a second release is harmless.
    if (!ExcelApp)
        return;
    platform::xl::Application *app = ExcelApp;
    // The globals are cleared before any call on the application. If SetScreenUpdating or
    // WriteNewWorkbooks throws, the references are already dropped and a repeated release does
    // nothing.
    ExcelApp = nullptr;
    ExcelWorkbook = nullptr;
    ExcelSheet = nullptr;
    app->SetScreenUpdating(true);
    if (!workbooks.isEmpty())
        app->WriteNewWorkbooks(workbooks);
}

void ReadXlaIni()
{
    // A damaged file is reported and left as it is: it holds the user's workbook paths.
    core::LoadSettingsFile(
        kXlaIni,
        [](const QString &path) {
            kit::SettingsReader r(path);
            // The fields are read into a copy of the current settings, so run-time values such as
            // ExcelScanCount and ExcelVersion carry over. The copy is adopted only through the
            // returned closure, once the whole file has read and the mode has passed its check.
            TxlautoFields read = xlauto;
            // The mode is read as int and checked before it is narrowed, so a stored 256 is
            // rejected instead of wrapping to 0.
            const int mode = r.readInt();
            read.ScansToLog = r.readInt();
            read.ExcelInterval = r.readInt();
            read.ContinuousWorkbook = r.readText();
            read.SpectrumWorkbook = r.readText();
            if (mode != 0 && mode != 1)
                throw platform::EInOutError(
                    QStringLiteral("Invalid mode in \"%1\", line 1: \"%2\" is neither 0 nor 1").arg(path).arg(mode));
            read.ExcelMode = static_cast<uint8_t>(mode);
            // Returning a closure leaves the moment of adoption to LoadSettingsFile. Any throw
            // above leaves xlauto unchanged.
            return [read] { xlauto = read; };
        },
        useXlaDefaults, WriteXlaIni, core::DamagedSettings::Report);
}

void WriteXlaIni()
{
    WriteXlaSettings(xlauto);
}

void WriteXlaSettings(const TxlautoFields &fields)
{
    kit::SettingsWriter w(core::SettingsPath(kXlaIni));
    // The field order here must match the read order in ReadXlaIni: mode, scans to log, interval,
    // continuous workbook, spectrum workbook.
    w.writeInt(fields.ExcelMode);
    w.writeInt(fields.ScansToLog);
    w.writeInt(fields.ExcelInterval);
    w.writeText(fields.ContinuousWorkbook);
    w.writeText(fields.SpectrumWorkbook);
    w.commit();
}

void InitExcelAutomation()
{
    PhysicalMemoryKB = platform::PhysicalMemoryKB();
    xlauto.ExcelScanCount = 0;
    // Until a file is read the defaults are the settings in use.
    useXlaDefaults();
    ReadXlaIni();
}

bool WorkbookExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

void ApplyExcelAutomation(uint8_t mode, int32_t scansToLog, int32_t interval, const QString &continuousWorkbook)
{
    // The copy keeps SpectrumWorkbook and ExcelVersion. xlauto is replaced only after
    // WriteXlaSettings succeeds, so a failed write leaves the settings in use untouched.
    TxlautoFields fields = xlauto;
    fields.ExcelMode = mode;
    fields.ScansToLog = scansToLog;
    fields.ExcelInterval = interval;
    fields.ContinuousWorkbook = continuousWorkbook;
    fields.ExcelScanCount = 0;
    WriteXlaSettings(fields);
    xlauto = fields;
}

QString WorkbookShown(const QString &path)
{
    return WorkbookExists(path) ? QFileInfo(path).fileName() : QString();
}

} // namespace files
