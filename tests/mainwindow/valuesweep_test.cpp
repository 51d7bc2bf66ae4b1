// Every edit of every form the program opens (and the grid cells the table names), typed with each
// value of one table and applied (OK, or what applies the field): the form refuses the value (it stays open, one message naming the
// value and its range, nothing written) or takes it, and then, after the program was closed and
// started again, the form shows at its next opening a finite value equal to what it showed. The
// edits that make a range are also typed reversed, and the form refuses them. An edit typed with
// a value it refuses and then hidden by its page's choices is neither checked nor taken, and a
// choice under which the form refuses to apply writes nothing and is not kept.
#include "formsweep_support.h"
#include "grid_typing.h"

#include "irradiance/TirrSettingsForm.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "state/global.h"
#include "state/hooks.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace valuesweep_test {

using namespace formsweep;
using mainwindow::Form1;

// The values every edit is typed with.
const QStringList &sweptValues()
{
    static const QStringList values{QStringLiteral("abc"),   QStringLiteral(""),      QStringLiteral("0"),
                                    QStringLiteral("-5"),    QStringLiteral("1e39"),  QStringLiteral("-1e39"),
                                    QStringLiteral("3.402823567797335E38"),           QStringLiteral("2,5")};
    return values;
}

// The values at the ends of what a number field holds, for which the files are read back at the
// next start of the program.
const QStringList &atTheEnds()
{
    static const QStringList values{QStringLiteral("1e39"), QStringLiteral("-1e39"), QStringLiteral("3.402823567797335E38")};
    return values;
}

// --- what the sweep knows of a form -------------------------------------------------------------

// Two edits that make a range, and two values in order for them.
struct Range {
    const char *lower;
    const char *upper;
    const char *low;
    const char *high;
};

// A cell of a grid, typed as an edit is; named "<grid>(<col>,<row>)" in the form's entries.
struct Cell {
    const char *grid;
    int col;
    int row;
    QString name() const { return QStringLiteral("%1(%2,%3)").arg(QLatin1String(grid)).arg(col).arg(row); }
};

// A field's own texts, and why the field has them.
struct OwnTexts {
    const char *why;
    QStringList texts;
    bool has(const QString &told) const
    {
        return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return told.startsWith(t); });
    }
};

struct FormValues {
    // The button that applies the fields (its text); "Return" for edits that act when left.
    const char *apply = "OK";
    // Buttons other than the form's apply, by field.
    std::map<QString, const char *> applyOf = {};
    // Fields left out, each with the reason.
    std::map<QString, const char *> leftOut = {};
    std::vector<Range> ranges = {};
    // Values a field must refuse although a file would hold them: they make its result empty,
    // wrong or unreadable.
    std::map<QString, QStringList> useless = {};
    // Fields that tell a value with a text of their own, not its range (each with the reason):
    // the beginnings of those texts.
    std::map<QString, OwnTexts> ownTexts = {};
    // Why the form's ranges are not typed reversed, where it has ranges and they are not.
    const char *rangesNotSwept = nullptr;
    // Fields whose value taken is one run's own (each with the reason): the next opening shows
    // what is in force again, not what was taken.
    std::map<QString, const char *> runsOwn = {};
    // Buttons (their texts) that show more fields of the page they are on, pressed to reach them.
    QStringList showers = {};
    // Choices (their texts) under which the form refuses to apply what it shows, with the message
    // it tells and why: it stays open, writes nothing, and its next opening shows the choice in use.
    std::map<QString, OwnTexts> refusedChoices = {};
    // Fields the form still checks while a choice hides them, each with the reason.
    std::map<QString, const char *> checkedWhileHidden = {};
    // Fields that tell a number beyond their range once, the edit then showing the nearer end,
    // which is the value in use: their range.
    std::map<QString, std::pair<double, double>> limitedTo = {};
    // The cells of its grids that are swept as its edits are (a grid's rows are alike: its first
    // and last).
    std::vector<Cell> cells = {};
};

// Forms not named here have an OK button that applies their fields, and every field of them is
// swept.
const std::map<QString, FormValues> &formValues()
{
    const char *sameAsFirstRow = "the same edit as the first row's";
    const char *channelList = "a list of the channels: a typed text that names none is a choice, told as such";
    const char *expression = "an expression, no number: refused with what is wrong in it";
    const char *seriesRanges = "its ranges act on a block of scans shown, and the way to the form shows none (the "
                               "series view's own tests refuse reversed ranges)";
    const OwnTexts incorrectInput{"a form whose refusals have always said \"Incorrect Input!\"", {"Incorrect Input!"}};
    const OwnTexts chemBand{"a band whose refusals have always said \"Incorrect Input!\" or named the end beyond the "
                            "channel's range; a point of the loaded line is replaced only when the user agrees",
                            {"Incorrect Input!", "Incorrect start wavelength: ", "Incorrect end wavelength: ",
                             "Point 1 belongs to the loaded calibration line."}};
    // Numbers its file holds that the results computed from them do not.
    const QStringList beyondAFloat{"1e39", "-1e39"};
    const OwnTexts saveEvery{"whole seconds: a decimal mark is cut off with a warning, as the user is told",
                             {"No decimals allowed in field Save Every N seconds."}};
    const OwnTexts wrongInput{"a grid whose text that is no number has always been told \"Wrong Input!\"", {"Wrong Input!"}};
    // A reflectance of 0 or below would make every reflectance measured 0 or negative.
    const QStringList noReflectance{"0", "-5"};
    static const std::map<QString, FormValues> forms{
        {"TForm1", {"Return"}},
        {"TWLForm", {"OK", {}, {}, {{"edtStart", "edtStop", "400", "500"}}}},
        {"TVScaleXY", {"OK", {}, {}, {{"MXmin", "MXmax", "400", "500"}, {"MYmin", "MYMax", "-5", "5"}}}},
        {"TKalform", {"Find Peaks", {}, {}, {}, {{"Edit1", {"0", "-5"}}},
                      {{"Edit1", {"a form whose refusals have always said \"Incorrect Input nr of peaks!\", and that "
                                  "searches 60 peaks at most, saying so",
                                  {"Incorrect Input nr of peaks!", "Nr of peaks reduced to 60"}}}}}},
        {"TFWHMForm", {"Return", {}, {}, {}, {}, {{"Edit1", incorrectInput}}}},
        {"TirrchartF", {"Return", {}, {}, {}, {},
                        {{"edtInttime", {"a changed time is followed by a reminder to save a new dark",
                                         {"Do not forget to Save Dark (black button) after changing the integration time"}}}}}},
        {"TOxForm", {"Save Channel+Close Form", {}, {{"Edit5", "the unit: a text shown beside the level"},
                                                     {"edtOxSeconds", "the LED cycle's seconds, taken as the cycle starts"}},
                     {},
                     {{"Edit1", beyondAFloat}, {"Edit2", beyondAFloat}, {"Edit3", beyondAFloat + QStringList{"0", "-5"}},
                      {"Edit4", beyondAFloat + QStringList{"0", "-5"}}},
                     {{"Edit1", incorrectInput}, {"Edit2", incorrectInput}, {"Edit3", incorrectInput},
                      {"Edit4", incorrectInput}}}},
        {"TChemdisp", {"Return", {}, {{"edtComments", "a comment: any text is kept as typed"}}}},
        {"Tcalibrationform", {"Read Absorbance for point 1", {}, {{"ConcUnitEdit", "the unit: a text shown beside the concentration"}},
                              {}, {},
                              {{"Peakedit", chemBand}, {"PeakWidthEdit", chemBand}}}},
        {"Tfinddlg", {"OK", {}, {{"findtext", "a text to find, kept only while the dialog is up"}}}},
        {"TFileCtrls", {"OK", {}, {{"FileEdit", "a file name"}}}},
        {"TfrmMerge", {"OK", {}, {{"edtMerge1", "a name"}, {"edtMerge2", "a name"}}}},
        {"TForm3D", {"Zoom", {}, {{"EdtFilename", "the name of the file loaded, shown"}, {"EdtFileAge", "the date of the file loaded, shown"}},
                     {}, {}, {}, seriesRanges}},
        {"TStoreToRamF", {"Zoom", {{"EdtIntTime", "Start"}, {"NrofRamscans", "Start"}}, {}, {}, {},
                          {{"NrofRamscans", {"the scans the device's memory keeps: a count beyond them has always been "
                                             "told in the window's own words",
                                             {"The maximum number of scans is 65504 !",
                                              "The minimum number of scans is 1 !"}}}},
                          seriesRanges,
                          {{"EdtIntTime", "the recording's own time: closing the window gives the channel its time "
                                          "back, which the next opening shows"}},
                          {}, {}, {}, {{"NrofRamscans", {1, 65504}}}}},
        {"TVoltageAlarmForm", {"Save Settings"}},
        {"Txlautofrm", {"OK", {}, {}, {}, {{"Edit1", {"0", "-5"}}}, {}, nullptr, {}, {},
                        {{"Continuously overwrite data to a fixed position in an existing workbook",
                          {"continuous mode writes into a workbook that exists, and the sweep's folder holds none",
                           {"Please select a workbook !"}}}}}},
        {"TirrSettingsForm", {"OK", {{"edtDiameter", "Start Calibration"}}, {},
                              {{"edtAAIMinLimit", "edtAAIMaxLimit", "40", "90"},
                               {"edtIrrTimePeakFrom", "edtIrrTimePeakTo", "400", "500"},
                               {"edtIrrTimeYmin", "edtIrrTimeYMax", "-5", "5"}},
                              {{"edtXaxisDisplayTime", {"0", "-5"}}, {"edtDiameter", {"0", "-5"}}},
                              {{"edtIrrTimeSaveEvery", saveEvery}}, nullptr, {},
                              {"Perform Intensity Calibration"}}},
        {"THisFuncForm", {"OK", {}, {{"ComboBoxChannel1", channelList}, {"ComboBoxChannel2", channelList},
                                     {"ComboBoxChannel3", channelList}, {"ComboBoxChannel4", channelList}},
                          {{"EditFrom1", "EditTo1", "400", "450.5"}, {"Editymin", "Editymax", "-5", "5"}},
                          {{"EditNrPeak", {"-5"}}, {"EditDisplayTime", {"0", "-5"}}},
                          {{"Edituserdefined", {expression, {"Error in function definition string",
                                                             "Empty function definition string not allowed"}}},
                           {"Editevery", saveEvery}}}},
        {"Tcooform", {"OK", {}, {}, {{"cooEditymin", "cooEditymax", "-5", "5"}},
                      {{"cooEditDisplayTime", {"0", "-5"}}, {"cooLRef", beyondAFloat}, {"cooAref", beyondAFloat},
                       {"coobREF", beyondAFloat}},
                      {{"cooEditevery", saveEvery}}}},
        {"TequiF", {"OK", {}, {}, {{"edtStartWavEqui", "edtStopWavEqui", "400", "500"}},
                    {{"edtIntervalEqui", {"1e39", "3.402823567797335E38"}}}}},
        {"TFOSSettingsF", {"OK"}},
        {"Twst_editor", {.useless = {{"StringGrid1(1,1)", noReflectance}, {"StringGrid1(1,471)", noReflectance}},
                         .ownTexts = {{"StringGrid1(0,1)", wrongInput}, {"StringGrid1(1,1)", wrongInput},
                                      {"StringGrid1(1,471)", wrongInput}},
                         .cells = {{"StringGrid1", 0, 1}, {"StringGrid1", 1, 1}, {"StringGrid1", 1, 471}}}},
        {"TfrmKR4107LIBS", {"OK", {}, {}, {},
                            {{"edtFixedIntDelay", {"1e39", "3.402823567797335E38"}}, {"edtNrms", {"0", "-5"}}}}},
        {"TirrradioSetF", {"OK", {}, {{"ComboBox1", "a list of the parameters"}}, {{"edtFromnm", "edtTonm", "400", "500"}}}},
        {"Tintegralform",
         {"OK",
          {},
          [&] {
              std::map<QString, const char *> left;
              for (int row = 1; row <= 10; ++row) {
                  left[QStringLiteral("ComboBox%1").arg(row)] = channelList;
                  if (row > 1)
                      for (const char *edit : {"EditFrom%1", "EditTo%1", row == 1 ? "MF%1" : "mf%1"})
                          left[QString::fromLatin1(edit).arg(row)] = sameAsFirstRow;
              }
              return left;
          }(),
          {{"EditFrom1", "EditTo1", "400", "500"}}}},
    };
    return forms;
}

const FormValues &valuesOf(const QString &form)
{
    static const FormValues plain;
    const auto found = formValues().find(form);
    return found == formValues().end() ? plain : found->second;
}

// --- reaching a field ---------------------------------------------------------------------------

// The state that shows a field: its page, the buttons pressed that show more of it, and the check
// boxes and choices of the form as they were.
struct Steps {
    int page = 0;
    std::vector<std::pair<QString, bool>> checked;
    QStringList pressed = {};
};

QString keyOf(const QAbstractButton *b)
{
    return nameOf(b->parentWidget()) + u'/' + (b->objectName().isEmpty() ? b->text() : b->objectName());
}

// The check boxes and choices of the form, each held by a guard (a click may rebuild controls).
std::vector<QPointer<QAbstractButton>> choicesIn(QWidget &form)
{
    std::vector<QPointer<QAbstractButton>> choices;
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
        if ((qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) && b->window() == &form)
            choices.push_back(b);
    return choices;
}

Steps stateOf(QWidget &form, int page)
{
    Steps s{page, {}};
    for (const QPointer<QAbstractButton> &b : choicesIn(form))
        s.checked.emplace_back(keyOf(b), b->isChecked());
    return s;
}

// Brings the form to the state; false when it closed on the way.
bool replay(QWidget &form, const Steps &steps)
{
    if (auto *irr = dynamic_cast<irradiance::TirrSettingsForm *>(&form))
        irr->UnlockTabs();
    const auto pages = pagesOf(form);
    if (steps.page < int(pages.size()))
        pages[std::size_t(steps.page)]();
    for (const QString &button : steps.pressed)
        Press(form, button);
    // Until nothing is left to click: a choice may show boxes, and a box choices.
    for (bool clicked = true; clicked && form.isVisible();) {
        clicked = false;
        for (const auto &[key, checked] : steps.checked)
            for (const QPointer<QAbstractButton> &b : choicesIn(form))
                if (b && keyOf(b) == key && b->isVisible() && b->isEnabled() && b->isChecked() != checked &&
                    (checked || qobject_cast<QCheckBox *>(b.data()))) {
                    b->click();
                    QCoreApplication::processEvents();
                    clicked = true;
                }
    }
    return form.isVisible();
}

QLineEdit *editNamed(QWidget &form, const QString &name)
{
    // The page that holds it in front: the form may open on another page than it was found on.
    for (QLineEdit *edit : form.findChildren<QLineEdit *>())
        if (edit->window() == &form && nameOf(edit) == name)
            bringForward(edit);
    for (const QPointer<QLineEdit> &edit : editsOf(form))
        if (edit && nameOf(edit) == name)
            return edit;
    return nullptr;
}

bool sweptEdit(const QLineEdit *edit)
{
    return edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
           !qobject_cast<const QAbstractSpinBox *>(edit->parentWidget());
}

// Where a field's value is typed: an edit, or a cell of a grid (F2, the text, Return).
class Entry {
public:
    Entry(QLineEdit *edit) : m_edit(edit) {}
    Entry(platform::Grid *grid, const Cell &cell) : m_grid(grid), m_col(cell.col), m_row(cell.row) {}

    // Reached, and a user can type into it.
    explicit operator bool() const { return m_edit ? sweptEdit(m_edit) : m_grid && m_grid->isVisible(); }
    // What Return and the form's buttons act on.
    QWidget *widget() const { return m_edit ? static_cast<QWidget *>(m_edit.data()) : m_grid.data(); }
    QString text() const { return m_edit ? m_edit->text() : m_grid ? m_grid->cell(m_col, m_row) : QString(); }
    void type(const QString &text)
    {
        if (m_edit)
            testsupport::TypeInto(*m_edit, text);
        else
            testsupport::TypeCell(*m_grid, m_col, m_row, text);
    }

private:
    QPointer<QLineEdit> m_edit;
    QPointer<platform::Grid> m_grid;
    int m_col = -1, m_row = -1;
};

// --- judging what happened ----------------------------------------------------------------------

std::optional<double> numberIn(QString text)
{
    text = text.trimmed().replace(u',', u'.');
    bool ok = false;
    const double x = text.toDouble(&ok);
    return ok ? std::optional<double>(x) : std::nullopt;
}

// Two texts of one value: the same text, or numbers equal to the digits shown.
bool sameValue(const QString &a, const QString &b)
{
    if (a.trimmed() == b.trimmed())
        return true;
    const auto x = numberIn(a), y = numberIn(b);
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
        return false;
    return std::fabs(*x - *y) <= 1e-3 * std::max(std::fabs(*x), std::fabs(*y)) + 1e-9;
}

// What is wrong with a refusal's messages: one message naming the value typed and a range.
QString refusalFault(const QString &typed, const QStringList &told)
{
    if (told.size() != 1)
        return QStringLiteral("told %1 messages: %2").arg(told.size()).arg(told.join(" / "));
    static const QRegularExpression form(QStringLiteral("^(.+) is not a valid value \\((.+)\\)\\.$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const auto match = form.match(told.front());
    if (!match.hasMatch())
        return QStringLiteral("told \"%1\", not the value and its range").arg(told.front());
    const QString named = match.captured(1).trimmed();
    QString dotted = typed;
    dotted.replace(u',', u'.');
    if (typed.isEmpty() ? named.isEmpty() : (named != typed && named != dotted))
        return QStringLiteral("told \"%1\", naming another value").arg(told.front());
    return {};
}

// --- the sweep ----------------------------------------------------------------------------------

class ValueSweep : public SweptForm {
protected:
    struct Field {
        QString name;
        Steps steps;
        Steps base;  // the page as it opened, before any choice was made
        std::optional<Cell> cell = {};
    };

    static Entry entryOf(QWidget &form, const Field &field)
    {
        if (field.cell)
            return {form.findChild<platform::Grid *>(QLatin1String(field.cell->grid)), *field.cell};
        return editNamed(form, field.name);
    }

    QStringList m_findings;

    void find(const QString &field, const QString &value, const QString &what)
    {
        m_findings << QStringLiteral("%1, \"%2\": %3").arg(field, value, what);
    }

    // Every field a user can type into, with the steps that show it: each page, each check box
    // toggled and each choice made in turn.
    std::vector<Field> fields()
    {
        std::vector<Field> found;
        std::set<QString> seen;
        visit([&](QWidget &form) {
            QCoreApplication::processEvents();
            if (auto *irr = dynamic_cast<irradiance::TirrSettingsForm *>(&form))
                irr->UnlockTabs();
            int page = 0;
            Steps base;
            QStringList pressed;
            const auto collect = [&] {
                QCoreApplication::processEvents();
                for (const QPointer<QLineEdit> &edit : editsOf(form))
                    if (edit && sweptEdit(edit) && seen.insert(nameOf(edit)).second) {
                        Steps steps = stateOf(form, page);
                        steps.pressed = pressed;
                        found.push_back({nameOf(edit), steps, base});
                    }
            };
            const auto pages = pagesOf(form);
            for (std::size_t p = 0; p < pages.size() && form.isVisible(); ++p) {
                pages[p]();
                page = int(p);
                pressed.clear();
                base = stateOf(form, page);
                collect();
                if (p == 0)
                    for (const Cell &cell : valuesOf(name()).cells)
                        found.push_back({cell.name(), base, base, cell});
                for (const QString &button : valuesOf(name()).showers)
                    if (Press(form, button)) {
                        pressed << button;
                        collect();
                    }
                // Twice, until a round shows no new field: a choice may show boxes, and a box
                // choices. A choice is made, or a box toggled and set back; the choices that one
                // shows are made at once.
                const auto pressable = [&](const QPointer<QAbstractButton> &b) {
                    return b && form.isVisible() && b->isVisible() && b->isEnabled() &&
                           (!b->isChecked() || qobject_cast<QCheckBox *>(b.data()));
                };
                const auto press = [&](const QPointer<QAbstractButton> &b) {
                    b->click();
                    collect();
                    if (qobject_cast<QCheckBox *>(b.data()) && pressable(b)) {
                        b->click();
                        collect();
                    }
                };
                for (std::size_t round = 0, before = 0; (round < 2 || before != found.size()) && form.isVisible(); ++round) {
                    before = found.size();
                    for (const QPointer<QAbstractButton> &b : choicesIn(form)) {
                        if (!pressable(b))
                            continue;
                        std::set<QString> shown;
                        for (const QPointer<QAbstractButton> &c : choicesIn(form))
                            if (c->isVisible())
                                shown.insert(keyOf(c));
                        press(b);
                        for (const QPointer<QAbstractButton> &c : choicesIn(form))
                            if (pressable(c) && !shown.count(keyOf(c)))
                                press(c);
                    }
                }
            }
            return resultOf(form);
        });
        return found;
    }

    // What applies the field: the text of the form's button for it, or "Return".
    QString applierOf(const QString &field) const
    {
        const FormValues &v = valuesOf(name());
        const auto special = v.applyOf.find(field);
        return QString::fromLatin1(special != v.applyOf.end() ? special->second : v.apply);
    }

    // Applies the field: the form's button for it, or Return and the keyboard elsewhere.
    void apply(QWidget &form, QWidget &edit, const QString &field)
    {
        const QString button = applierOf(field);
        if (button == QLatin1String("Return")) {
            QTest::keyClick(&edit, Qt::Key_Return);
            QCoreApplication::processEvents();
            if (form.isVisible())
                form.setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            return;
        }
        // Buttons pressed in turn ("Save+Close"), until one is told something or closes the form.
        const qsizetype told = m_answers->shown.size();
        for (const QString &each : button.split(u'+')) {
            if (!form.isVisible() || m_answers->shown.size() != told)
                return;
            if (!Press(form, each)) {
                find(field, {}, QStringLiteral("no button \"%1\" applies it").arg(each));
                return;
            }
        }
    }

    static QStringList restart() { return StartAgain(); }

    // What the field shows at the form's next opening.
    QString shownNext(const Field &field)
    {
        QString shown;
        visit([&](QWidget &form) {
            if (replay(form, field.steps))
                shown = entryOf(form, field).text();
            return resultOf(form);
        });
        return shown;
    }

    // One field with every value: refused in the form, or taken and shown again after a restart.
    void sweepField(const Field &field)
    {
        const QStringList &values = sweptValues();
        const FormValues &known = valuesOf(name());
        const QStringList useless = known.useless.count(field.name) ? known.useless.at(field.name) : QStringList();
        const auto ownFound = known.ownTexts.find(field.name);
        const OwnTexts *own = ownFound == known.ownTexts.end() ? nullptr : &ownFound->second;
        for (qsizetype v = 0; v < values.size();) {
            std::optional<QString> shown;
            QString typed;
            const bool opened = visit([&](QWidget &form) {
                if (!replay(form, field.steps)) {
                    find(field.name, {}, QStringLiteral("the steps to it failed"));
                    v = values.size();
                    return resultOf(form);
                }
                Entry entry = entryOf(form, field);
                if (!entry) {
                    find(field.name, {}, QStringLiteral("not reached"));
                    v = values.size();
                    return resultOf(form);
                }
                for (; v < values.size() && form.isVisible(); ++v) {
                    typed = values[v];
                    const qsizetype before = m_answers->shown.size();
                    entry.type(typed);
                    if (m_answers->shown.size() != before)
                        find(field.name, typed, QStringLiteral("told while typing: ") +
                                                    m_answers->shown.mid(before).join(" / "));
                    if (entry.text() != typed)
                        find(field.name, typed, QStringLiteral("the edit made it \"%1\" as it was typed").arg(entry.text()));
                    const auto files = filesNow();
                    const qsizetype applied = m_answers->shown.size();
                    apply(form, *entry.widget(), field.name);
                    const QStringList told = m_answers->shown.mid(applied);
                    // What the field tells in its own words besides.
                    QStringList rest = told;
                    if (own)
                        rest.removeIf([&](const QString &t) { return own->has(t); });
                    if (told.isEmpty() || !form.isVisible()) {
                        if (!rest.isEmpty())
                            find(field.name, typed, QStringLiteral("taken, told: ") + told.join(" / "));
                        if (useless.contains(typed))
                            find(field.name, typed, QStringLiteral("taken, though it can do nothing"));
                        shown = entry.text();
                        ++v;
                        break;
                    }
                    const QString fault = rest.isEmpty() ? QString() : refusalFault(typed, rest);
                    if (!fault.isEmpty())
                        find(field.name, typed, fault);
                    if (const auto limit = known.limitedTo.find(field.name); limit != known.limitedTo.end())
                        checkLimited(field.name, typed, limit->second, told, entry.text());
                    const QStringList changed = changedFiles(files);
                    if (!changed.isEmpty())
                        find(field.name, typed, QStringLiteral("refused, but wrote ") + changed.join(", "));
                }
                return resultOf(form);
            });
            if (!opened) {
                find(field.name, typed, m_notOpened);
                return;
            }
            if (!shown)
                continue;
            const QString again = shownNext(field);
            if (known.runsOwn.count(field.name)) {
                if (const auto x = numberIn(*shown); x && !std::isfinite(*x))
                    find(field.name, typed, QStringLiteral("taken as \"%1\", not a finite value").arg(*shown));
            } else if (!sameValue(*shown, again))
                find(field.name, typed, QStringLiteral("taken as \"%1\", shown as \"%2\" at the next opening").arg(*shown, again));
            else if (const auto x = numberIn(again); x && !std::isfinite(*x))
                find(field.name, typed, QStringLiteral("taken as \"%1\", not a finite value").arg(again));
            // A value at the ends of what a number field holds: every file written, at once or at
            // the end, reads back at the next start.
            if (atTheEnds().contains(typed)) {
                const QStringList told = restart();
                if (!told.isEmpty())
                    find(field.name, typed, QStringLiteral("taken as \"%1\"; the next start told: %2").arg(*shown, told.join(" / ")));
            }
        }
    }

    // The field typed with a value it refuses, then hidden by the choices of its page as the page
    // opened, and the form applied: a field the form does not show is neither checked nor taken.
    // A field a choice only disables is left out: the form shows it, with what it holds.
    void sweepHidden(const Field &field)
    {
        if (field.cell || applierOf(field.name) == QLatin1String("Return") ||
            valuesOf(name()).checkedWhileHidden.count(field.name))
            return;
        const QString typed = QStringLiteral("abc");
        bool hidden = false;
        const bool opened = visit([&](QWidget &form) {
            QPointer<QLineEdit> edit = replay(form, field.steps) ? editNamed(form, field.name) : nullptr;
            if (!edit || !sweptEdit(edit))
                return resultOf(form);
            testsupport::TypeInto(*edit, typed);
            const qsizetype before = m_answers->shown.size();
            // Hidden, not only disabled (a disabled field shows the value it keeps). A form that
            // keeps its controls' states between openings is left as the steps found it.
            if (!replay(form, field.base) || !edit || edit->isVisible()) {
                replay(form, field.steps);
                return resultOf(form);
            }
            hidden = true;
            apply(form, *edit, field.name);
            for (const QString &told : m_answers->shown.mid(before))
                if (told.contains(typed))
                    find(field.name, typed, QStringLiteral("hidden by its page's choices, yet told: ") + told);
            return resultOf(form);
        });
        if (!opened || !hidden)
            return;
        if (shownNext(field) == typed)
            find(field.name, typed, QStringLiteral("hidden by its page's choices, yet taken"));
    }

    // A choice under which the form refuses to apply: told once in the form's own words, the form
    // open and nothing written; opened again, it shows the choice in use.
    void sweepRefusedChoice(const QString &choice, const OwnTexts &own)
    {
        bool chosen = false;
        bool inUse = false;
        const auto choiceIn = [&](QWidget &form) -> QAbstractButton * {
            for (const QPointer<QAbstractButton> &b : choicesIn(form))
                if (b && b->isVisible() && b->text() == choice)
                    return b;
            return nullptr;
        };
        visit([&](QWidget &form) {
            QAbstractButton *b = choiceIn(form);
            if (!b) {
                find(choice, {}, QStringLiteral("not found"));
                return resultOf(form);
            }
            inUse = b->isChecked();
            b->click();
            chosen = true;
            const auto files = filesNow();
            const qsizetype before = m_answers->shown.size();
            Press(form, QString::fromLatin1(valuesOf(name()).apply));
            const QStringList told = m_answers->shown.mid(before);
            if (!form.isVisible())
                find(choice, {}, QStringLiteral("taken"));
            if (told.size() != 1 || !own.has(told.front()))
                find(choice, {}, QStringLiteral("told: ") + told.join(" / "));
            const QStringList changed = changedFiles(files);
            if (!changed.isEmpty())
                find(choice, {}, QStringLiteral("refused, but wrote ") + changed.join(", "));
            return resultOf(form);
        });
        if (!chosen)
            return;
        visit([&](QWidget &form) {
            if (QAbstractButton *b = choiceIn(form); b && b->isChecked() != inUse)
                find(choice, {}, QStringLiteral("refused, yet %1 at the next opening").arg(inUse ? "not chosen" : "chosen"));
            return resultOf(form);
        });
    }

    // A number beyond the field's range: told once, the edit then showing the nearer end.
    void checkLimited(const QString &field, const QString &typed, std::pair<double, double> range,
                      const QStringList &told, const QString &shown)
    {
        const std::optional<double> x = numberIn(typed);
        if (!x || (*x >= range.first && *x <= range.second))
            return;
        if (told.size() != 1)
            find(field, typed, QStringLiteral("told %1 messages: %2").arg(told.size()).arg(told.join(" / ")));
        const double end = *x < range.first ? range.first : range.second;
        if (numberIn(shown) != end)
            find(field, typed, QStringLiteral("the edit shows \"%1\", not the end in use, %2").arg(shown).arg(end));
    }

    // The two edits of a range typed with their ends reversed: refused.
    void sweepReversed(const Range &range, const std::vector<Field> &found)
    {
        const QString lower = QString::fromLatin1(range.lower), upper = QString::fromLatin1(range.upper);
        const auto field = std::find_if(found.begin(), found.end(), [&](const Field &f) { return f.name == lower; });
        if (field == found.end()) {
            find(lower, {}, QStringLiteral("not found"));
            return;
        }
        const QString typed = QStringLiteral("%1 to %2").arg(QLatin1String(range.high), QLatin1String(range.low));
        visit([&](QWidget &form) {
            QLineEdit *from = replay(form, field->steps) ? editNamed(form, lower) : nullptr;
            QLineEdit *to = from ? editNamed(form, upper) : nullptr;
            if (!to) {
                find(lower + u'/' + upper, typed, QStringLiteral("not reached"));
                return resultOf(form);
            }
            testsupport::TypeInto(*from, QString::fromLatin1(range.high));
            testsupport::TypeInto(*to, QString::fromLatin1(range.low));
            const auto files = filesNow();
            const qsizetype applied = m_answers->shown.size();
            apply(form, *to, upper);
            const QStringList told = m_answers->shown.mid(applied);
            if (told.isEmpty() || !form.isVisible()) {
                find(lower + u'/' + upper, typed, QStringLiteral("taken reversed"));
                return resultOf(form);
            }
            const QString fault = std::min(refusalFault(QString::fromLatin1(range.high), told),
                                           refusalFault(QString::fromLatin1(range.low), told),
                                           [](const QString &a, const QString &b) { return a.size() < b.size(); });
            if (!fault.isEmpty())
                find(lower + u'/' + upper, typed, fault);
            if (!changedFiles(files).isEmpty())
                find(lower + u'/' + upper, typed, QStringLiteral("refused, but wrote ") + changedFiles(files).join(", "));
            return resultOf(form);
        });
    }
};

TEST_P(ValueSweep, EveryFieldRefusesOrKeepsEachValue)
{
    // The forms shared out between the two builds, each swept whole in one.
    std::size_t k = 0;
    while (k < sweptForms().size() && QLatin1String(sweptForms()[k].name) != name())
        ++k;
    if (!CaseOfThisBuild(k))
        GTEST_SKIP() << "swept by the other build";
    const FormValues &known = valuesOf(name());
    // A start as every later one, so that what a start always tells is not laid to a value.
    const QStringList atStart = restart();
    EXPECT_TRUE(atStart.isEmpty()) << atStart.join(" / ").toStdString();
    const std::vector<Field> found = fields();
    for (const Field &field : found) {
        if (known.leftOut.count(field.name))
            continue;
        sweepField(field);
        sweepHidden(field);
    }
    for (const Range &range : known.ranges)
        sweepReversed(range, found);
    for (const auto &[choice, own] : known.refusedChoices)
        sweepRefusedChoice(choice, own);
    EXPECT_TRUE(m_findings.isEmpty()) << m_findings.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ValueSweep, ::testing::ValuesIn(sweptForms()),
                         [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

} // namespace valuesweep_test
