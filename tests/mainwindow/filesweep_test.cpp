// Every settings and data file the program keeps, written by the program, then damaged in each way
// of one table (cut at several places, a number garbled), the program started again in its folder
// and the window that uses the file opened and confirmed as a user does: the damage is told once at
// most, naming the file; the file is kept aside as "<name>.damaged" (or, where its row says so,
// refused and left as it is until the window writes it anew); the window opens, its buttons apart
// and inside it; and what its OK writes reads back at the next start, telling nothing. Only a
// damage that lost nothing (the last byte of the last line end) may be taken without a word.
// The file the system does not let be read (its permission) is no damaged one: told once with the
// system's reason, left as it is, nothing kept aside or written over it (the window opened and
// left, the program closed), the window whole.
#include "formsweep_support.h"
#include "system_refusal.h"

#include "irradiance/TirrSettingsForm.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "state/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace filesweep_test {

using namespace formsweep;
using mainwindow::Form1;

// What a damaged file of the row becomes.
enum class Damaged {
    KeptAside,    // a settings file: told once, kept as "<name>.damaged", its defaults taken
    LeftUntilOk,  // a settings file told, left as it is and nothing of it taken until OK writes it anew
    Refused,      // a data file: refused whole, naming it, each time it is read; left as it is
};

// What makes the file: every start, the window that uses it (its first opening or its OK), or
// what the row's make does.
enum class Made { AtStart, ByTheWindow, ByMake };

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
    // What makes the window read the file short of confirming it (the main window's confirm does:
    // it has no OK).
    std::function<void(QWidget &)> use = {};
    // The way to the window confirms a form that saves the file (a command of the user's).
    bool savedOnTheWay = false;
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
        {"irrchart.ini", ByTheWindow, "TirrchartF", pressing("Exit"), Kind::Numbers, 2, Damaged::KeptAside, {}, false,
         {}, true},
        {"radio.ini", ByTheWindow, "TirrchartF", pressing("Exit"), Kind::Numbers, 2},
        // Data files the program keeps.
        {"data/chem/example0.cal", ByTheWindow, "Tcalibrationform", pressing("Exit"), Kind::Numbers, 2, Damaged::Refused},
        {"data/FSA.DRK", ByMake, "TForm1", [](QWidget &) { platform::RunHandler(command("Dark2Click")); }, Kind::Binary, 4,
         Damaged::Refused,
         MeasureWithDarkAndReference},
    };
    return rows;
}

// The files the program keeps in its folders that the sweep leaves out, each with the reason.
const std::map<QString, const char *> &filesLeftOut()
{
    static const std::map<QString, const char *> files{
        {"kr4107-virtual.ini", "the user's declaration of the virtual instruments, written by no command"},
        {"empty.pct", "made empty; a product table is the user's data, whose damaged line is told with its number "
                      "and shown as zeros (the table's own tests)"},
        {"data/labhcxyz.txt", "an output file: results are appended to it, no reader takes it"},
        {"FSA.bak", "read only when an instrument's memory comes back blank; one of another instrument is kept aside "
                    "at Exit (the device settings' own tests)"},
        {"FSB.bak", "as FSA.bak"},
        {"FSB.ini", "as FSA.ini: the same reader"},
        {"FSB.cfg", "as FSA.cfg: the same reader"},
        {"thinf.ini", "read only by the thin-layer commands, whose menu items stay hidden"},
        {"k.ini", "read only by Measure Density, whose menu item stays hidden"},
        {"irrtime.ini", "read only by the legacy time-function entry, which nothing opens"},
        {"irrout.ini", "read only by the output-parameter selection, which nothing opens"},
        {"simulation.cfg", "read only by a start without instruments (the simulation's own tests)"},
        {"comport.ini", "read only by a start that finds no instrument on USB (the detection's own tests)"},
        {"F1_script.txt", "a script: any text is one; a script that fails is told by the run"},
        {"data/FSA.REF", "as data/FSA.DRK: the same reader"},
        {"data/FSB.DRK", "as data/FSA.DRK"},
        {"data/FSB.REF", "as data/FSA.DRK"},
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

class FileSweep : public testsupport::ProgramFixture, public ::testing::WithParamInterface<FileRow> {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        RegisterApplications();
        StartProgram(SweptCase(QString::fromLatin1(GetParam().form)).beforeStart);
    }

    QString file() const { return QString::fromLatin1(GetParam().file); }

    // The window opened and confirmed (or, not confirming, used as its row says and left); whether
    // it opened, and what was told on the way. m_buttons: how its buttons lay amiss.
    bool openAndConfirm(QStringList &told, bool confirming = true)
    {
        SweepDialogs answers;
        m_buttons.clear();
        const bool opened = VisitForm(SweptCase(QString::fromLatin1(GetParam().form)), answers, [&](QWidget &form) {
            QCoreApplication::processEvents();
            m_buttons = buttonsAmiss(form);
            if (!confirming) {
                const FileRow &row = GetParam();
                if (QLatin1String(row.form) == QLatin1String("TForm1"))
                    row.confirm(form);
                else if (row.use)
                    row.use(form);
                QCoreApplication::processEvents();
                return int(platform::mrCancel);
            }
            GetParam().confirm(form);
            return resultOf(form);
        });
        told += answers.shown;
        return opened;
    }
    QString m_buttons;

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
    void find(const char *damage, const QString &what) { m_findings << QStringLiteral("%1: %2").arg(QLatin1String(damage), what); }
};

TEST_P(FileSweep, EachDamageIsToldOnceAndTheWindowMendsIt)
{
    const FileRow &row = GetParam();
    const QString path = QDir::current().filePath(file());
    // Made by the start, or else by the window or the row's make.
    ASSERT_EQ(QFile::exists(path), row.made == Made::AtStart);
    QStringList told;
    if (row.made == Made::ByTheWindow) {
        ASSERT_TRUE(openAndConfirm(told)) << "the window did not open";
    }
    if (row.make) {
        SweepDialogs answers;
        platform::RunHandler(row.make);
    }
    ASSERT_TRUE(QFile::exists(path)) << "not made";
    // Every file the program keeps is a row of the sweep or left out with its reason.
    for (const auto &[name, bytes] : filesNow()) {
        const bool swept = std::any_of(fileRows().begin(), fileRows().end(),
                                       [&](const FileRow &r) { return name == QLatin1String(r.file); });
        EXPECT_TRUE(swept || filesLeftOut().count(name)) << name.toStdString() << " is neither swept nor left out";
    }

    // The window on the good file: what every start and opening tells, and the file it keeps.
    QStringList usual = StartAgain();
    ASSERT_TRUE(openAndConfirm(usual));
    ASSERT_TRUE(m_buttons.isEmpty()) << m_buttons.toStdString();
    const QByteArray good = bytesOf(path);
    ASSERT_FALSE(good.isEmpty());
    ASSERT_TRUE(aboutFile(usual).isEmpty()) << usual.join(" / ").toStdString();

    // The damages shared out between the two builds, numbered on from row to row (seven places a
    // row: more than its damages) so that each build meets every kind of damage.
    std::size_t first = 0;
    for (const FileRow &r : fileRows()) {
        if (QLatin1String(r.file) == QLatin1String(row.file))
            break;
        first += 7;
    }
    // What the next start finds of the last case, once the program closed.
    std::function<void()> atTheClose;
    const auto startAgain = [&](const std::function<void()> &meanwhile) {
        return StartAgain([&] {
            if (atTheClose)
                atTheClose();
            atTheClose = {};
            if (meanwhile)
                meanwhile();
        });
    };

    // The system refusing to let the file be read, at the last of the row's places.
    if (CaseOfThisBuild(first + 6)) {
        const char *refused = "refused by the system";
        std::optional<testsupport::UnreadableFiles> unreadable;
        QString identity;
        QStringList told = startAgain([&] {
            identity = identityOf(path);
            unreadable.emplace(QStringList{path});
            if (!unreadable->refusing())
                find(refused, QStringLiteral("the file's permission does not refuse it"));
        });
        if (!openAndConfirm(told, false))
            find(refused, QStringLiteral("the window did not open"));
        unreadable.reset();
        if (!m_buttons.isEmpty())
            find(refused, QStringLiteral("buttons amiss: ") + m_buttons);
        const QStringList about = aboutFile(told);
        QStringList others = told;
        others.removeIf([&](const QString &t) { return about.contains(t); });
        if (about.size() != 1 || !about.front().contains(QStringLiteral("Permission denied")))
            find(refused, QStringLiteral("told %1 times, not as the system says it: ").arg(about.size()) +
                              about.join(" / "));
        // The window left unconfirmed: what its confirming tells is not told.
        if (others != usual.mid(0, others.size()))
            find(refused, QStringLiteral("told besides: ") + others.join(" / "));
        atTheClose = [&, refused, identity] {
            // Not even with the same bytes.
            if (!row.savedOnTheWay && (bytesOf(path) != good || identityOf(path) != identity))
                find(refused, QStringLiteral("the file was written over"));
            if (!keptAside(file()).isEmpty())
                find(refused, QStringLiteral("kept aside"));
        };
    }

    const std::vector<Damage> damages = damagesOf(good, row);
    for (std::size_t k = 0; k < damages.size(); ++k) {
        if (!CaseOfThisBuild(first + k))
            continue;
        const Damage &damage = damages[k];
        QStringList told = startAgain([&] {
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
    if (atTheClose)
        startAgain({});
    EXPECT_TRUE(m_findings.isEmpty()) << m_findings.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FileSweep, ::testing::ValuesIn(fileRows()),
                         [](const ::testing::TestParamInfo<FileRow> &info) {
                             std::string name = info.param.file;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

} // namespace filesweep_test
