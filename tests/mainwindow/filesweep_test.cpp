// Every settings and data file the program keeps, written by the program, then damaged in each way
// of one table (cut at several places, a number garbled), the program started again in its folder
// and the window that uses the file opened and confirmed as a user does: the damage is told once at
// most, naming the file; the file is kept aside as "<name>.damaged" (or, where its row says so,
// refused and left as it is until the window writes it anew); the window opens, its buttons apart
// and inside it; and what its OK writes reads back at the next start, telling nothing. Only a
// damage that lost nothing (the last byte of the last line end) may be taken without a word.
// The file the system does not let be read (its permission) is no damaged one: it is left as it
// is, nothing kept aside or written over it, while the window that uses it is left in each way it
// has (OK without a change, Cancel, its close button, a chooser cancelled, the title bar's close),
// an instrument is unplugged and plugged back and File, Exit closes the program; it is told with
// the system's reason once (a data file each time a window reads it), the window whole. Where the
// window has a save, a change saved there asks first, naming the file and the reason, and writes
// on Yes.
#include "formsweep_support.h"
#include "system_refusal.h"

#include "grid_typing.h"

#include "irradiance/TirrSettingsForm.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/grid.h"
#include "platform/jpeg.h"
#include "platform/kr4107/virtualinstruments.h"
#include "state/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace filesweep_test {

using namespace formsweep;
using mainwindow::Form1;
namespace virt = platform::virt;

// What a damaged file of the row becomes.
enum class Damaged {
    KeptAside,    // a settings file: told once, kept as "<name>.damaged", its defaults taken
    LeftUntilOk,  // a settings file told, left as it is and nothing of it taken until OK writes it anew
    Refused,      // a data file: refused whole, naming it, each time it is read; left as it is
};

// What makes the file: every start, the window that uses it (its first opening or its OK), what
// the row's make does, the program's close, or the user before the program starts.
enum class Made { AtStart, ByTheWindow, ByMake, AtTheClose, ByTheUser };

// How its values are kept, and where one of them is garbled.
enum class Kind {
    Numbers,  // text, one value per line; `at` is a line (from 1) that holds a number
    Texts,    // text of names only: nothing to garble but its length
    Binary,   // values as bytes; `at` is the offset of 4 bytes made a NaN (of a float there, or of
              // the double whose upper half they are)
};

struct FileRow {
    const char *file;  // in the start folder
    Made made;
    const char *form;  // the window that uses it, reached as sweptForms() reaches it
    // What confirms it there (its OK, or what writes the file); the main window's: nothing, the
    // next start's close writes what it keeps.
    std::function<void(QWidget &)> confirm;
    Kind kind;
    int at = 0;
    Damaged damaged = Damaged::KeptAside;
    std::function<void()> make = {};
    // One record per line, any number of them: cut after a line, it is a whole file of fewer.
    bool recordsPerLine = false;
    // What makes the window read the file, done at each visit before the window is left (the main
    // window's confirm does it: it has no OK).
    std::function<void(QWidget &)> use = {};
    // Why the file is only refused here, its damages left to the tests of its reader.
    const char *notDamaged = nullptr;
    // Set before the program first starts (what the user declares).
    std::function<void()> beforeStart = {};
    // The instrument unplugged and plugged back while the file is refused, and what becomes of it
    // while it is out.
    const char *instrument = "FSA";
    std::function<void()> whileOut = {};
};

void PrintTo(const FileRow &row, std::ostream *out)
{
    *out << row.file;
}

// The form's buttons pressed in turn ("Save Channel+Close Form").
std::function<void(QWidget &)> pressing(const char *buttons)
{
    return [buttons](QWidget &form) {
        for (const QString &each : QString::fromLatin1(buttons).split(u'+'))
            if (form.isVisible() && !Press(form, each))
                ADD_FAILURE() << "no button " << each.toStdString();
    };
}

// The button of that name clicked; what its handler throws is told, as the application tells it.
std::function<void(QWidget &)> clicking(const char *button)
{
    return [button](QWidget &form) {
        if (auto *b = form.findChild<QAbstractButton *>(QLatin1String(button)))
            platform::RunHandler([b] { b->click(); });
        else
            ADD_FAILURE() << "no button " << button;
        QCoreApplication::processEvents();
    };
}

// The main window's files are written as the program closes.
void nothing(QWidget &) {}

// A cursor step of the main window's buttons, which reads "curstep.ini".
void cursorStep(QWidget &)
{
    Form1->crrightMouseDown({});
}

// The irradiance settings' time-series page shown: it reads "irrtime62.ini".
void timeSeriesPage(QWidget &form)
{
    if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form)) {
        irr->UnlockTabs();
        irr->PageControl1->selectTab(2);
    }
}

// That page shown, then OK.
void timeSeriesPageOk(QWidget &form)
{
    timeSeriesPage(form);
    pressing("OK")(form);
}

// The first instrument's memory erased: it comes back blank, and its backup is read.
void memoryErased()
{
    core::DeviceConfig &memory = *virt::Eeprom(QStringLiteral("FSA"));
    memory.DetectorType = 1;
    memory.WavelengthFit[0] = 270.0f;
    memory.WavelengthFit[1] = 2.83f;
}

// The user's picture behind the main chart.
void oemLogo()
{
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::white);
    platform::SaveJpegFile(logo, QStringLiteral("oemlogo.jpg"), 90);
}

// A lamp table of the user's under that name in the start folder; its path.
QString lampTable(const QString &name)
{
    QFile lamp(QDir::current().filePath(name));
    if (lamp.open(QIODevice::WriteOnly))
        lamp.write("300 1\r\n900 2\r\n");
    return lamp.fileName();
}

// The lamp table the irradiance settings name while they name no other.
void exampleLamp()
{
    lampTable(QStringLiteral("example.lmp"));
}

// The user's declaration of a third virtual instrument, which keeps its memory beside it.
void declareInstrumentC()
{
    QFile ini(QStringLiteral("kr4107-virtual.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Sweep C]\r\nSerial=FSC\r\n");
}

const std::vector<FileRow> &fileRows()
{
    using enum Made;
    static const std::vector<FileRow> rows{
        {"prefs.ini", AtStart, "TForm1", nothing, Kind::Binary, 4},
        {"lines.ini", AtStart, "TForm1", nothing, Kind::Numbers, 1},
        {"FSA.ini", AtStart, "TForm1", nothing, Kind::Numbers, 2},
        {"FSA.cfg", AtStart, "TWLForm", pressing("OK"), Kind::Binary, 36},
        {"merge.ini", AtStart, "TfrmMerge", pressing("OK"), Kind::Numbers, 1},
        {"Default2.wst", AtStart, "Twst_editor", pressing("OK"), Kind::Numbers, 100},
        {"colchrt.ini", AtStart, "Tcooform", pressing("OK"), Kind::Numbers, 2},
        {"cootime.ini", AtStart, "Tcooform", pressing("OK"), Kind::Numbers, 6},
        {"cootable.ini", AtStart, "Tcooform", pressing("OK"), Kind::Texts},
        // Its damaged file is told each time it is read and stays until OK writes it anew: it
        // holds the user's workbook names.
        {"xla.ini", AtStart, "Txlautofrm", pressing("OK"), Kind::Numbers, 2, Damaged::LeftUntilOk},
        {"analog.ini", AtStart, "TProcsetform2", pressing("OK"), Kind::Binary, 4},
        {"irraai.ini", AtStart, "TirrSettingsForm", pressing("OK"), Kind::Numbers, 2},
        {"curstep.ini", ByTheWindow, "TForm1", cursorStep, Kind::Numbers, 1},
        {"oxygen.ini", ByTheWindow, "TOxForm", pressing("Close Form"), Kind::Numbers, 1},
        {"chem.ini", ByTheWindow, "Tcalibrationform", pressing("Exit"), Kind::Texts},
        {"chemsave.ini", ByTheWindow, "TChemdisp", [](QWidget &form) { form.close(); }, Kind::Texts},
        {"libs.ini", ByTheWindow, "TfrmKR4107LIBS", pressing("OK"), Kind::Numbers, 11},
        {"digital.ini", ByTheWindow, "TProcsetform", pressing("OK"), Kind::Binary, 4},
        {"hcf.ini", ByTheWindow, "THisFuncForm", pressing("OK"), Kind::Numbers, 2},
        {"integral.ini", ByTheWindow, "Tintegralform", pressing("OK"), Kind::Numbers, 2},
        {"equi.ini", ByTheWindow, "TequiF", pressing("OK"), Kind::Numbers, 2},
        {"FOS.ini", ByTheWindow, "TFOSSettingsF", pressing("OK"), Kind::Numbers, 2},
        {"VoltageAlarm.ini", ByTheWindow, "TVoltageAlarmForm", pressing("Save Settings"), Kind::Numbers, 1,
         Damaged::KeptAside, {}, true},
        {"irrad50.ini", ByTheWindow, "TirrSettingsForm", pressing("OK"), Kind::Numbers, 2},
        {"irrtime62.ini", ByTheWindow, "TirrSettingsForm", timeSeriesPageOk, Kind::Numbers, 2, Damaged::KeptAside, {},
         false, timeSeriesPage},
        // The chart is reached by OK of the irradiance settings' chart page, which saves the file.
        {"irrchart.ini", ByTheWindow, "TirrchartF", pressing("Exit"), Kind::Numbers, 2},
        {"radio.ini", ByTheWindow, "TirrchartF", pressing("Exit"), Kind::Numbers, 2},
        // Data files the program keeps.
        {"data/chem/example0.cal", ByTheWindow, "Tcalibrationform", pressing("Exit"), Kind::Numbers, 2, Damaged::Refused},
        {"data/FSA.DRK", ByMake, "TForm1", [](QWidget &) { platform::RunHandler(command("Dark2Click")); }, Kind::Binary, 4,
         Damaged::Refused,
         MeasureWithDarkAndReference},
        // Files only refused here.
        {.file = "FSA.bak", .made = AtTheClose, .form = "TForm1", .confirm = nothing, .kind = Kind::Binary,
         .notDamaged = "read only when an instrument's memory comes back blank, and replaced at Exit when damaged "
                       "(the device settings' own tests)",
         .whileOut = memoryErased},
        {.file = "kr4107-virtual.ini", .made = ByTheUser, .form = "TForm1", .confirm = nothing, .kind = Kind::Texts,
         .notDamaged = "the user's declaration: a section that does not read is skipped, naming it (the driver's own "
                       "tests)",
         .beforeStart = declareInstrumentC},
        {.file = "FSC.eeprom", .made = AtTheClose, .form = "TForm1", .confirm = nothing, .kind = Kind::Binary,
         .notDamaged = "a virtual instrument's memory: one that does not read starts the instrument from its section "
                       "(the driver's own tests)",
         .beforeStart = declareInstrumentC, .instrument = "FSC"},
        {.file = "oemlogo.jpg", .made = ByTheUser, .form = "TForm1", .confirm = nothing, .kind = Kind::Binary,
         .notDamaged = "the user's picture: one that does not decode is told with the reason (the picture reader's "
                       "own tests)",
         .beforeStart = oemLogo},
        {.file = "example.lmp", .made = ByTheUser, .form = "TirrSettingsForm", .confirm = pressing("OK"),
         .kind = Kind::Numbers, .damaged = Damaged::Refused, .use = clicking("btnViewLampData"),
         .notDamaged = "a lamp table is the user's data, whose cells that do not read are told (the lamp table's own "
                       "tests)",
         .beforeStart = exampleLamp},
        // The product table: read by the start and by the colour form's Select, which opens the table
        // on it.
        {.file = "empty.pct", .made = AtStart, .form = "Tcooform", .confirm = pressing("OK"), .kind = Kind::Texts,
         .damaged = Damaged::Refused, .use = clicking("selectrefbtn"),
         .notDamaged = "a product table is the user's data, whose damaged line is told with its number and shown as "
                       "zeros (the table's own tests)"},
    };
    return rows;
}

// --- leaving a window -----------------------------------------------------------------------------

// A way to leave a window short of a change, besides its row's confirm (OK without a change).
struct Way {
    const char *what;
    std::function<void(QWidget &)> leave;
    // It opens a chooser, which the user cancels; the window then goes (Cancel, or the close of a
    // window that has none).
    bool chooser = false;
};

Way chooser(const char *button)
{
    return {button, clicking(button), true};
}

const Way cancel{"Cancel", pressing("Cancel")};
const Way closeBox{"the title bar's close", [](QWidget &form) { form.close(); }};

// The ways out of each window of the table; the main window's is File, Exit, which ends each case.
const std::map<QString, std::vector<Way>> &waysOut()
{
    static const std::map<QString, std::vector<Way>> ways{
        {"TForm1", {}},
        {"TWLForm", {cancel, closeBox}},
        {"TfrmMerge", {cancel, closeBox}},
        {"Twst_editor", {cancel, closeBox, chooser("LoadButton"), chooser("SaveButton")}},
        {"Tcooform", {cancel, closeBox, chooser("OpenDBBTN"), chooser("ChangeOutputBtn")}},
        {"Txlautofrm", {cancel, closeBox}},
        {"TProcsetform2", {cancel, closeBox}},
        {"TProcsetform", {cancel, closeBox}},
        {"TirrSettingsForm", {cancel, closeBox, chooser("btnSelectLamp"), chooser("btnLoadCalibration")}},
        {"TOxForm", {closeBox}},
        {"Tcalibrationform", {closeBox, chooser("LoadFileBtn")}},
        {"TChemdisp", {chooser("btnChangeFilename")}},
        {"TfrmKR4107LIBS", {cancel, closeBox}},
        {"THisFuncForm", {cancel, closeBox, chooser("HCFSaveSetbtn"), chooser("HCFLoadSetbtn")}},
        {"Tintegralform", {cancel, closeBox}},
        {"TequiF", {cancel, closeBox}},
        {"TFOSSettingsF", {cancel, closeBox}},
        {"TVoltageAlarmForm", {{"Close Form", pressing("Close Form")}, closeBox}},
        {"TirrchartF", {closeBox, chooser("btnOpen")}},
    };
    return ways;
}

// Typing into the edit of that name, as a user does.
std::function<void(QWidget &)> typing(const char *edit, const char *text)
{
    return [edit, text](QWidget &form) {
        if (auto *e = form.findChild<QLineEdit *>(QLatin1String(edit)))
            testsupport::TypeInto(*e, QString::fromLatin1(text));
        else
            ADD_FAILURE() << "no edit " << edit;
    };
}

// Typing into a cell of the grid of that name.
std::function<void(QWidget &)> typingCell(const char *grid, int col, int row, const char *text)
{
    return [=](QWidget &form) {
        auto *g = form.findChild<platform::Grid *>(QLatin1String(grid));
        if (!g || !testsupport::TypeCell(*g, col, row, QString::fromLatin1(text)))
            ADD_FAILURE() << "no cell " << col << "," << row << " in " << grid;
    };
}

// What the user changes in a window and how it is saved there: one file of each window that has a
// save (the others of the window are left by it).
struct SaveOfAChange {
    std::function<void(QWidget &)> change;
    std::function<void(QWidget &)> save;
    // Makes the file given to the chooser that the change or the save opens; its path.
    std::function<QString()> chosen = {};
    // What is typed into the input box the save opens.
    const char *typed = nullptr;
};

// The small cursor step asked for (Ctrl and the cursor button) and saved.
void cursorStepAsked(QWidget &)
{
    Form1->crrightMouseDown(Qt::ControlModifier);
}

// Another lamp table of the user's.
QString anotherLamp()
{
    return lampTable(QStringLiteral("chosen.lmp"));
}

// Another calibration model: a copy of the example.
QString anotherModel()
{
    const QString path = QDir::current().filePath(QStringLiteral("data/chem/other.cal"));
    QFile::copy(QDir::current().filePath(QStringLiteral("data/chem/example0.cal")), path);
    return path;
}

const std::map<QString, SaveOfAChange> &savesOfAChange()
{
    static const std::map<QString, SaveOfAChange> saves{
        {"curstep.ini", {{}, cursorStepAsked, {}, "1.5"}},
        {"FSA.cfg", {typing("Edit5", "195.5"), pressing("OK")}},
        {"merge.ini", {typing("edtMerge1", "Joined"), pressing("OK")}},
        {"Default2.wst", {typingCell("StringGrid1", 1, 1, "0.50000"), pressing("OK")}},
        {"colchrt.ini", {typing("EditPID", "Green"), pressing("OK")}},
        {"xla.ini", {typing("Edit1", "2000"), pressing("OK")}},
        {"analog.ini", {typingCell("StringGrid1", 1, 1, "5"), pressing("OK")}},
        {"digital.ini", {typingCell("AdvStringGrid1", 1, 1, "5"), pressing("OK")}},
        {"irrad50.ini", {{}, clicking("btnSelectLamp"), anotherLamp}},
        {"oxygen.ini", {typing("Edit3", "0.03"), pressing("Save Channel+Close Form")}},
        {"chem.ini", {clicking("LoadFileBtn"), pressing("Exit"), anotherModel}},
        {"chemsave.ini", {typing("edtComments", "Sample y"), closeBox.leave}},
        {"libs.ini", {typing("edtNrms", "20"), pressing("OK")}},
        {"hcf.ini", {clicking("Nodisplay"), pressing("OK")}},
        {"integral.ini", {typing("EditFrom1", "300.00"), pressing("OK")}},
        {"equi.ini", {typing("edtIntervalEqui", "2.00"), pressing("OK")}},
        {"FOS.ini", {typing("edtFOSAverage", "2"), pressing("OK")}},
        {"VoltageAlarm.ini", {typing("Edit3", "80.00"), pressing("Save Settings")}},
        {"radio.ini", {typing("edtFromPeak", "450.00"), pressing("Exit")}},
    };
    return saves;
}

// The files the program reads or writes in its folders that the sweep leaves out (neither damaged
// nor refused), each with the reason; with them the start folder's files no case of the sweep
// meets.
const std::map<QString, const char *> &filesLeftOut()
{
    static const std::map<QString, const char *> files{
        {"FSB.bak", "as FSA.bak: the same reader"},
        {"FSB.ini", "as FSA.ini: the same reader"},
        {"FSB.cfg", "as FSA.cfg: the same reader"},
        {"FSC.bak", "as FSA.bak"},
        {"FSC.ini", "as FSA.ini"},
        {"FSC.cfg", "as FSA.cfg"},
        {"thinf.ini", "read only by the thin-layer commands, whose menu items stay hidden"},
        {"k.ini", "read only by Measure Density, whose menu item stays hidden"},
        {"irrtime.ini", "read only by the legacy time-function entry, which nothing opens"},
        {"irrout.ini", "read only by the output-parameter selection, which nothing opens"},
        {"simulation.cfg", "read only by a start without instruments (the simulation's own tests)"},
        {"comport.ini", "read only by a start that finds no instrument on USB (the detection's own tests)"},
        {"F1_script.txt", "a script of the user's, read only with a script function defined (a history run's start, "
                          "the function entry's script editor), which no case of the sweep defines"},
        {"production.ini", "a production file of the user's, read only by production forms, which nothing the menus "
                           "show opens"},
        {"svrtvd.ini", "as production.ini"},
        {"Vexhal.ini", "a production file of the user's, read by the L*a*b* chart's key N, which tells a file it "
                       "cannot read in an error box naming it and starts no new results file"},
        {"oemlogo.ico", "the window's icon, taken by the toolkit, which shows its own for a file it cannot read as for "
                        "a missing one"},
        {"ringout.wav", "a sound of the user's, only handed to the sound player when a battery alarm goes off"},
        {"coofunc.ini", "only removed when the product table changes; nothing reads it"},
        {"continuous.xls", "a workbook of the user's named in xla.ini, used only by a run of the spreadsheet output"},
        {"berechnung.xls", "as continuous.xls"},
        {"FK.ini", "written only, by the function-key editor, whose menu item stays hidden"},
        {"stable.ini", "written only, by the stability editor, whose menu item stays hidden"},
        {"laserwav.ini", "written only, by the laser wavelength dialog, which nothing opens"},
        {"chart.ini", "written only, by the L*a*b* chart's key N"},
        // The data folder's.
        {"data/FSA.REF", "as data/FSA.DRK: the same reader"},
        {"data/FSB.DRK", "as data/FSA.DRK"},
        {"data/FSB.REF", "as data/FSA.DRK"},
        {"data/labhcxyz.txt", "an output file: results are appended to it, no reader takes it"},
        {"data/chem_out.txt", "an output file: concentrations are appended to it, only its records are counted"},
        {"data/irrchart.txt", "an output file: results are appended to it, no reader takes it"},
    };
    return files;
}

// --- the damages ----------------------------------------------------------------------------------

struct Damage {
    const char *what;
    QByteArray bytes;
    // What is left is a whole file (only the last byte of its last line end is gone, or whole
    // records are): it may be taken.
    bool whole = false;
};

QByteArray lineReplaced(const QByteArray &good, int line, const QByteArray &text)
{
    QList<QByteArray> lines = good.split('\n');
    if (line > lines.size())
        return {};
    lines[line - 1] = text + (lines[line - 1].endsWith('\r') ? "\r" : "");
    return lines.join('\n');
}

std::vector<Damage> damagesOf(const QByteArray &good, const FileRow &row)
{
    const bool text = row.kind != Kind::Binary;
    // The middle of a text is cut inside a line.
    qsizetype middle = good.size() / 2;
    if (text && good[middle - 1] == '\n')
        ++middle;
    std::vector<Damage> damages{
        {"cut after its first line", good.left(text ? good.indexOf('\n') + 1 : 4), row.recordsPerLine},
        {"cut in the middle", good.left(middle)},
        {"its last byte cut off", good.left(good.size() - 1), text && good.endsWith("\r\n")},
    };
    if (row.kind == Kind::Binary) {
        QByteArray garbled = good;
        garbled.replace(row.at, 4, QByteArray::fromHex("ffffff7f"));
        damages.push_back({"a value that is no number", garbled});
    } else if (row.kind == Kind::Numbers) {
        damages.push_back({"text where a number is", lineReplaced(good, row.at, "abc")});
        damages.push_back({"a number beyond every field", lineReplaced(good, row.at, "1E+4000")});
    }
    // A file of one line is whole when cut after it.
    std::erase_if(damages, [&](const Damage &d) { return d.bytes == good; });
    return damages;
}

// --- the sweep --------------------------------------------------------------------------------------

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file under the name and its last change: another after any write, whatever its bytes.
QString identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1 %2.%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The files kept aside from the file: "<name>.damaged", "<name>.damaged2", ...
QStringList keptAside(const QString &file)
{
    return QDir::current().entryList({file + QStringLiteral(".damaged*")}, QDir::Files);
}

// The form's buttons as a user sees them: each one shown lies inside the form, none over another.
// Empty when they do.
QString buttonsAmiss(QWidget &form)
{
    std::vector<std::pair<QString, QRect>> shown;
    for (QAbstractButton *b : actionButtonsOf(form))
        if (b->isVisibleTo(&form))
            shown.emplace_back(textOf(b), QRect(b->mapTo(&form, QPoint()), b->size()));
    QStringList amiss;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!form.rect().contains(shown[i].second))
            amiss << shown[i].first + QStringLiteral(" beyond the form");
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].second.intersects(shown[j].second))
                amiss << shown[i].first + QStringLiteral(" over ") + shown[j].first;
    }
    return amiss.join(QStringLiteral(", "));
}

// The sweep's answers, what they show being only what is told: the forms shown are not, the
// choosers are counted and cancelled, or given `chosen`, and an input box is given `typed`; with
// `replace`, the question to replace a file the system refused is answered Yes.
class Answers : public SweepDialogs {
public:
    bool replace = false;
    QString chosen;
    QString typed;  // an input box is given it, when not empty
    int choosers = 0;

    platform::DialogAnswer respond(const platform::DialogRequest &r) override
    {
        using platform::DialogKind;
        if (r.kind == DialogKind::OpenFile || r.kind == DialogKind::SaveFile || r.kind == DialogKind::SelectDirectory) {
            ++choosers;
            return chosen.isEmpty() ? platform::DialogAnswer{platform::mrCancel, {}, {}}
                                    : platform::DialogAnswer{platform::mrOk, chosen, {chosen}};
        }
        if (r.kind == DialogKind::Input && !typed.isEmpty())
            return {platform::mrOk, typed, {}};
        if (replace && r.kind == DialogKind::Question && r.text.contains(QStringLiteral("Replace it with"))) {
            shown << r.text;
            asked << r.text;
            return {platform::mrYes, {}, {}};
        }
        const qsizetype at = shown.size();
        const platform::DialogAnswer answer = SweepDialogs::respond(r);
        if (r.kind == DialogKind::Modal && r.form && shown.value(at) == classOf(r.form))
            shown.removeAt(at);
        return answer;
    }
};

class FileSweep : public testsupport::ProgramFixture, public ::testing::WithParamInterface<FileRow> {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        RegisterApplications();
        StartProgram([] {
            if (GetParam().beforeStart)
                GetParam().beforeStart();
            if (const auto &before = SweptCase(QString::fromLatin1(GetParam().form)).beforeStart)
                before();
        });
    }

    QString file() const { return QString::fromLatin1(GetParam().file); }

    // The window opened, used as its row says and left by `leave`; whether it opened.
    // m_buttons: how its buttons lay amiss.
    bool openAndLeave(Answers &answers, const std::function<void(QWidget &)> &leave)
    {
        m_buttons.clear();
        return VisitForm(SweptCase(QString::fromLatin1(GetParam().form)), answers, [&](QWidget &form) {
            QCoreApplication::processEvents();
            m_buttons = buttonsAmiss(form);
            if (GetParam().use)
                GetParam().use(form);
            leave(form);
            QCoreApplication::processEvents();
            return resultOf(form);
        });
    }
    QString m_buttons;

    // The window opened and confirmed; whether it opened, and what was told on the way.
    bool openAndConfirm(QStringList &told)
    {
        Answers answers;
        const bool opened = openAndLeave(answers, GetParam().confirm);
        told += answers.shown;
        return opened;
    }

    // The messages that name the file.
    QStringList aboutFile(const QStringList &told) const
    {
        QStringList about;
        for (const QString &text : told)
            if (text.contains(file(), Qt::CaseInsensitive))
                about << text;
        return about;
    }

    QStringList m_findings;
    void find(const QString &damage, const QString &what) { m_findings << damage + QStringLiteral(": ") + what; }

    void refusedBySystem(const QByteArray &good, const QStringList &usual);
};

// An instrument unplugged and plugged back; what the program told.
QStringList deviceChange(const QString &serial, const std::function<void()> &whileOut)
{
    SweepDialogs answers;
    if (!virt::Unplug(serial))
        ADD_FAILURE() << "no instrument " << serial.toStdString();
    pass(500);
    if (whileOut)
        whileOut();
    virt::Plug(serial);
    pass(500);
    return answers.shown;
}

// The file refused by the system from a start on: told once with the reason while its window is
// left in each way it has, an instrument is unplugged and plugged back and the program closes, and
// left byte for byte; then, where the window has a save, a change saved there asks first and
// writes on Yes.
void FileSweep::refusedBySystem(const QByteArray &good, const QStringList &usual)
{
    const FileRow &row = GetParam();
    const QString path = QDir::current().filePath(file());
    const QString refused = QStringLiteral("refused by the system");
    std::optional<testsupport::UnreadableFiles> unreadable;
    QString identity;
    QStringList told = StartAgain([&] {
        // The instruments of the user's declaration come anew, as at a new process's start.
        for (const QString &serial : virt::Instruments())
            if (serial != QLatin1String("FSA") && serial != QLatin1String("FSB"))
                virt::RemoveInstrument(serial);
        identity = identityOf(path);
        unreadable.emplace(QStringList{path});
        if (!unreadable->refusing())
            find(refused, QStringLiteral("the file's permission does not refuse it"));
    });
    std::vector<Way> ways{{"OK without a change", row.confirm}};
    const auto out = waysOut().find(QString::fromLatin1(row.form));
    if (out == waysOut().end())
        find(refused, QStringLiteral("no ways out of %1 in the table").arg(QLatin1String(row.form)));
    else
        ways.insert(ways.end(), out->second.begin(), out->second.end());
    // A data file is told by each reading of it: by every visit of its window (at its opening or
    // by the row's use), by no device change or close.
    const bool data = row.damaged == Damaged::Refused;
    for (const Way &way : ways) {
        const QString left = refused + QStringLiteral(", left by ") + QLatin1String(way.what);
        Answers answers;
        if (!openAndLeave(answers, way.leave))
            find(left, QStringLiteral("the window did not open"));
        if (way.chooser && answers.choosers != 1)
            find(left, QStringLiteral("%1 choosers opened").arg(answers.choosers));
        if (!m_buttons.isEmpty())
            find(left, QStringLiteral("buttons amiss: ") + m_buttons);
        if (data && aboutFile(answers.shown).isEmpty())
            find(left, QStringLiteral("the data file read without a word"));
        told += answers.shown;
        // The first way out is the row's confirm: nothing is told but what the good file's told.
        if (&way == &ways.front()) {
            const QStringList about = aboutFile(told);
            QStringList others = told;
            others.removeIf([&](const QString &t) { return about.contains(t); });
            if (others != usual.mid(0, others.size()))
                find(left, QStringLiteral("told besides: ") + others.join(" / "));
        }
    }
    QStringList closing = deviceChange(QString::fromLatin1(row.instrument), row.whileOut);
    closing += ExitProgram();
    unreadable.reset();
    if (bytesOf(path) != good || identityOf(path) != identity)
        find(refused, QStringLiteral("the file was written over"));
    if (!keptAside(file()).isEmpty())
        find(refused, QStringLiteral("kept aside"));
    // A settings file (and a backup, a picture, a virtual instrument's file) is told once until it
    // reads again.
    const QStringList about = aboutFile(told + closing);
    if (about.size() != about.filter(QStringLiteral("Permission denied")).size() ||
        (data ? !aboutFile(closing).isEmpty() : about.size() != 1))
        find(refused, QStringLiteral("told %1 times, not as the system says it: ").arg(about.size()) +
                          about.join(" / "));

    const auto save = savesOfAChange().find(file());
    if (save != savesOfAChange().end()) {
        StartAgain([&] { unreadable.emplace(QStringList{path}); });
        Answers answers;
        answers.replace = true;
        if (save->second.chosen)
            answers.chosen = save->second.chosen();
        answers.typed = QString::fromLatin1(save->second.typed);
        const bool opened = openAndLeave(answers, [&](QWidget &form) {
            if (save->second.change)
                save->second.change(form);
            save->second.save(form);
        });
        if (!opened)
            find(refused, QStringLiteral("the window did not open for a change"));
        const QStringList asked = aboutFile(answers.asked);
        if (asked.size() != 1 || !asked.front().contains(QStringLiteral("Permission denied\nReplace it with")))
            find(refused, QStringLiteral("the change saved asked %1 times: ").arg(asked.size()) + asked.join(" / "));
        ExitProgram();
    }
    unreadable.reset();
    if (save != savesOfAChange().end() && bytesOf(path) == good)
        find(refused, QStringLiteral("the change saved on Yes was not written"));
}

TEST_P(FileSweep, EachDamageIsToldOnceAndTheWindowMendsIt)
{
    const FileRow &row = GetParam();
    const QString path = QDir::current().filePath(file());
    // Made by the start (or the user before it), or else by the window, the row's make or the close.
    ASSERT_EQ(QFile::exists(path), row.made == Made::AtStart || row.made == Made::ByTheUser);
    QStringList told;
    if (row.made == Made::ByTheWindow) {
        ASSERT_TRUE(openAndConfirm(told)) << "the window did not open";
    }
    if (row.make) {
        SweepDialogs answers;
        platform::RunHandler(row.make);
    }
    if (row.made == Made::AtTheClose)
        StartAgain();
    ASSERT_TRUE(QFile::exists(path)) << "not made";
    // Every file the program keeps is a row of the sweep or left out with its reason.
    for (const auto &[name, bytes] : filesNow()) {
        const bool swept = std::any_of(fileRows().begin(), fileRows().end(),
                                       [&](const FileRow &r) { return name == QLatin1String(r.file); });
        EXPECT_TRUE(swept || filesLeftOut().count(name)) << name.toStdString() << " is neither swept nor left out";
    }

    // The cases shared out between the two builds, numbered on from row to row (seven places a
    // row: more than its damages) so that each build meets every kind of damage.
    std::size_t first = 0;
    for (const FileRow &r : fileRows()) {
        if (QLatin1String(r.file) == QLatin1String(row.file))
            break;
        first += 7;
    }
    // The system refusing to let the file be read, at the last of the row's places. (Any three
    // places hold a case of each build: only a file left undamaged may have none here.)
    const bool refusal = CaseOfThisBuild(first + 6);
    if (!refusal && row.notDamaged)
        return;

    // The window on the good file: what every start and opening tells, and the file it keeps.
    QStringList usual = StartAgain();
    ASSERT_TRUE(openAndConfirm(usual));
    ASSERT_TRUE(m_buttons.isEmpty()) << m_buttons.toStdString();
    const QByteArray good = bytesOf(path);
    ASSERT_TRUE(row.notDamaged || !good.isEmpty());
    ASSERT_TRUE(aboutFile(usual).isEmpty()) << usual.join(" / ").toStdString();
    if (refusal)
        refusedBySystem(good, usual);

    const std::vector<Damage> damages = row.notDamaged ? std::vector<Damage>{} : damagesOf(good, row);

    for (std::size_t k = 0; k < damages.size(); ++k) {
        if (!CaseOfThisBuild(first + k))
            continue;
        const Damage &damage = damages[k];
        QStringList told = StartAgain([&] {
            for (const QString &kept : keptAside(file()))
                QFile::remove(kept);
            writeBytes(path, damage.bytes);
        });
        const bool opened = openAndConfirm(told);
        if (!opened)
            find(damage.what, QStringLiteral("the window did not open"));
        if (!m_buttons.isEmpty())
            find(damage.what, QStringLiteral("buttons amiss: ") + m_buttons);
        const QStringList about = aboutFile(told);
        QStringList others = told;
        others.removeIf([&](const QString &t) { return about.contains(t); });
        if (others != usual)
            find(damage.what, QStringLiteral("told besides: ") + others.join(" / "));
        const QStringList kept = keptAside(file());
        if (about.size() > 1)
            find(damage.what, QStringLiteral("told %1 times: ").arg(about.size()) + about.join(" / "));
        if (about.isEmpty()) {
            if (!kept.isEmpty())
                find(damage.what, QStringLiteral("kept aside without a word"));
            else if (!damage.whole)
                find(damage.what, QStringLiteral("taken without a word"));
        } else if (row.damaged == Damaged::KeptAside) {
            if (kept.size() != 1 || bytesOf(kept.value(0)) != damage.bytes)
                find(damage.what, QStringLiteral("told, but not kept aside whole (%1)").arg(kept.join(", ")));
        } else if (!kept.isEmpty()) {
            find(damage.what, QStringLiteral("kept aside, though refused"));
        }
        if (row.kind != Kind::Binary && !about.isEmpty() && !about.front().contains(QStringLiteral("line")))
            find(damage.what, QStringLiteral("told without naming the line: ") + about.front());

        // A refused data file stays as it was; what the window wrote in place of a settings file
        // reads back.
        if (row.damaged == Damaged::Refused) {
            if (bytesOf(path) != damage.bytes)
                find(damage.what, QStringLiteral("the refused file was changed"));
            continue;
        }
        QStringList again = StartAgain();
        openAndConfirm(again);
        if (!aboutFile(again).isEmpty())
            find(damage.what, QStringLiteral("what the window wrote is told at the next start: ") + aboutFile(again).join(" / "));
    }
    EXPECT_TRUE(m_findings.isEmpty()) << m_findings.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FileSweep, ::testing::ValuesIn(fileRows()),
                         [](const ::testing::TestParamInfo<FileRow> &info) {
                             std::string name = info.param.file;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

} // namespace filesweep_test
