/*
 * Drives the running program, with two virtual instruments, to each of its forms the way a user
 * would, and records what changes meanwhile. sweptForms lists each form with the steps that open
 * it, an optional answer for modal forms met on the way, and setup to run before the program
 * starts. VisitForm installs a SweepDialogs responder, runs those steps and hands the target to a
 * callback, whether it arrives as a modal dialog through respond or as a plain window found among
 * the top-level widgets. Scene, filesNow and differences snapshot files, shown windows and run
 * flags so a test can compare them after a visit. StartProgram, ExitProgram and StartAgain bracket
 * the program's life, and RegisterApplications must run before the forms are created.
 */
#include "formsweep_support.h"

#include "history_integral.h"

#include "colour/TColorExistsF.h"
#include "colour/TFileCtrls.h"
#include "colour/Tcooform.h"
#include "colour/Tcooreftableform.h"
#include "colour/colourapplication.h"
#include "core/device/TCloseQuintelleF.h"
#include "core/device/Terrorf.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "irradiance/TIrrChartInfoF.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/TirrchartF.h"
#include "irradiance/irradianceapplication.h"
#include "irradiance/irrchartlogic.h"
#include "mainwindow/chart/Tpeakform.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TFOSSettingsF.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/fosscan.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "platform/tickclock.h"
#include "service/serviceapplication.h"
#include "state/global.h"
#include "state/radioquantity.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <typeinfo>

namespace formsweep {

namespace virt = platform::virt;
using core::global;
using mainwindow::Form1;

// --- how the sweep reaches a form ---------------------------------------------------------------

void PrintTo(const FormCase &c, std::ostream *out)
{
    *out << c.name;
}

// A command of the main window, as its menu item or button gives it.
std::function<void()> command(const char *handler)
{
    // The handler name is captured as a raw pointer, so it must outlive the returned function;
    // every call here passes a string literal. Form1 is read when the function runs, not when it
    // is built, so a command made before the program starts reaches whichever main window exists
    // then.
    return [handler] { Form1->runHandler(QString::fromLatin1(handler)); };
}

// Lets ms of driven time pass with every message handled.
void pass(int ms)
{
    // The deadline is compared through a signed difference, so the wait still ends if the tick
    // count wraps: with ticks at 0xFFFFFFF0 and ms 32 the deadline is 0x10, and the difference
    // stays negative until the ticks reach 0x10.
    const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
    while (static_cast<int32_t>(platform::GetTickCount() - deadline) < 0)
        platform::Delay(0);
}

void MeasureWithDarkAndReference()
{
    // Measuring is started only while the button still reads "Start", so a second call does not
    // toggle a running measurement off. The pauses give driven time between the steps, so dark and
    // reference are taken while measuring runs.
    if (core::MainUi().caption(ui::StartStopbutton) == "Start")
        command("StartStopbuttonClick")();
    pass(60);
    command("Dark1Click")();
    pass(40);
    command("Reference1Click")();
    pass(40);
}

namespace {

// An integral of the first channel, F1, as "hcf.ini" keeps it.
void defineHistoryFunction()
{
    // Saving writes the function to the settings, so a history measurement started afterwards
    // finds it defined.
    testsupport::SetOneIntegralFunction();
    history::SaveHistorySettings();
}

// A calibration of every instrument in its memory, as the irradiance chart needs one.
void calibrateInstruments()
{
    // Only instruments whose memory the virtual platform holds are changed; a serial without one
    // is skipped. The count of calibration factors comes from the array's size in bytes over the
    // size of a float, so every element is set to 1.
    for (const QString &serial : {QStringLiteral("FSA"), QStringLiteral("FSB")}) {
        core::DeviceConfig *c = virt::Eeprom(serial);
        if (!c)
            continue;
        c->IrrCalIntTime = 10;
        c->CalFiberDiameter = 600;
        for (std::size_t p = 0; p < sizeof c->IrrCalFactors / sizeof(float); ++p)
            c->IrrCalFactors[p] = 1;
    }
}

// The irradiance settings confirmed on their chart page: the irradiance chart opens.
int chartPageOk(QDialog &form)
{
    auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form);
    // Any other modal form met on the way is cancelled, so the way stops rather than wandering
    // elsewhere.
    if (!irr)
        return platform::mrCancel;
    irr->PageControl1->selectTab(1);
    return platform::mrOk;
}

// The same with radiometry of received light shown: the chart's lines integrate a quantity.
int chartPageWithRadiometryOk(QDialog &form)
{
    if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form)) {
        irr->PageControl1->selectTab(1);
        // A click toggles a box, so only unchecked boxes are clicked; both end up checked even
        // when the settings already had one on. chartPageOk then selects the same page again and
        // answers OK.
        for (QCheckBox *box : {irr->chkRadio, irr->chkRadioReceived})
            if (!box->isChecked())
                box->click();
    }
    return chartPageOk(form);
}

// The irradiance chart's line editor on line 1, which integrates the irradiance over a range (as
// chosen in the editor's list the first time).
void editRadiometricLine()
{
    // The chart of the visit before closed first, as the main window's menu lies behind it.
    if (irradiance::irrchartF && irradiance::irrchartF->isVisible()) {
        // The pause lets the close take effect before the menu command runs.
        irradiance::irrchartF->close();
        pass(10);
    }
    command("AbsoluteIrradianceMeasurement1Click")();
    pass(40);
    // If the chart did not come up, for example because the settings were cancelled, nothing is
    // edited and the visit finds no form.
    if (!irradiance::irrchartF || !irradiance::irrchartF->isVisible())
        return;
    irradiance::radioparamrecord &line = irradiance::irrChart.RadioParams[0];
    // Only a line with no quantity yet is given one (quantity 0 with its name and unit, over 400
    // to 500); a line set by an earlier visit keeps what it has.
    if (line.quantity == core::RadioNone) {
        line.quantity = 0;
        core::RadioParamName(line.quantity, line.name);
        core::RadioParamUnit(line.quantity, line.unit);
        line.From = 400;
        line.To = 500;
    }
    irradiance::irrchartF->btnEdit->click();
}

// An intensity calibration made on the settings' calibration page: its save dialog opens.
int calibrate(QDialog &form)
{
    auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form);
    if (!irr)
        return platform::mrCancel;
    // The lamp file is written into the current folder, two points on CRLF lines, and the global
    // lamp file path points at it before calibration starts.
    QFile lamp(QStringLiteral("flat.lmp"));
    if (lamp.open(QIODevice::WriteOnly))
        lamp.write("100 10\r\n2000 10\r\n");
    lamp.close();
    global.LampFile = QFileInfo(lamp).absoluteFilePath();
    irr->edtDiameter->setText(QStringLiteral("600"));
    irr->btnStartCalibration->click();
    pass(40);
    irr->btnrefcal->click();
    irr->btndarkcal->click();
    irr->btnSaveCalibration->click();
    // Cancel ends the settings form once its calibration buttons have run; the form reached by the
    // last click is what the sweep looks at.
    return platform::mrCancel;
}

} // namespace

const std::vector<FormCase> &sweptForms()
{
    // Built once on the first call and kept for the program's life. Entries fill FormCase in
    // order: name, open, onTheWay, enterIsDefault, staysWhileAtWork, beforeStart; fields left out
    // keep their defaults. TForm1's empty open step is never run, since VisitForm skips opening
    // the main window.
    static const std::vector<FormCase> forms{
        {"TForm1", [] {}},
        {"TWLForm", command("WavelengthCalibrationCoefficients1Click")},
        {"Terrorf", [] { core::ShowErrorMessage("report", "cause", "solution"); }},
        {"TssForm", command("SmoothingandSpline1Click")},
        {"TVScaleXY", command("ChangeGraphScale1Click")},
        {"Tpeakform",
         [] {
             // A measurement with dark and reference is made first, so there are graphs to select
             // before the peak form is looked for.
             MeasureWithDarkAndReference();
             mainwindow::SelectGraph({0, 1}, {});
         },
         {}, true},
        // The menu item hides the integrals shown; the next click opens the form.
        {"Tintegralform",
         [] {
             // With integrals already shown, the first click hides them and the second opens the
             // form; otherwise one click opens it.
             if (core::MainUi().checked(ui::Integrals1))
                 command("Integrals1Click")();
             command("Integrals1Click")();
         }},
        {"Tdriftform", command("bySpectrometerchannel1Click")},
        {"THisFuncForm", command("FunctionEntry1Click")},
        {"THisdrawForm",
         [] {
             // The history function is defined and saved before measuring starts, so the history
             // chart has a function to draw.
             defineHistoryFunction();
             command("StartMeasuring1Click")();
             pass(40);
         },
         {}, false, true},
        {"Tcooform", command("ColorAppli1Click")},
        {"TlabchartF",
         [] {
             MeasureWithDarkAndReference();
             // Start/Stop is pressed a second time, toggling the measurement
             // MeasureWithDarkAndReference left running, before the chart button is pressed.
             command("StartStopbuttonClick")();
             command("chartbtnClick")();
             pass(40);
         },
         {}, false, true},
        {"TKalform",
         [] {
             MeasureWithDarkAndReference();
             command("Calibration1Click")();
         }},
        {"TLampform", command("AbsoluteIrradianceMeasurement1Click"),
         [](QDialog &form) {
             // On the irradiance settings met on the way, the lamp-data button opens the target;
             // the settings are cancelled once that click returns.
             if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form))
                 irr->btnViewLampData->click();
             return int(platform::mrCancel);
         }},
        {"TIntCalForm",
         [] {
             MeasureWithDarkAndReference();
             command("AbsoluteIrradianceMeasurement1Click")();
         },
         calibrate},
        {"Tcooreftableform", command("ColorAppli1Click"),
         [](QDialog &form) {
             // The colour form met on the way opens the reference table through its select button,
             // then is cancelled.
             if (auto *coo = qobject_cast<colour::Tcooform *>(&form))
                 coo->selectrefbtn->click();
             return int(platform::mrCancel);
         }},
        {"TColorExistsF", [] { platform::ShowModal(colour::ColorExistsF, QStringLiteral("Sweep")); }, {}, true},
        {"Tfinddlg", command("ColorAppli1Click"),
         [](QDialog &form) {
             // Two modal forms stand on the way: the colour form opens the reference table, whose
             // Find button opens the target. Each is cancelled once its click returns.
             if (auto *coo = qobject_cast<colour::Tcooform *>(&form))
                 coo->selectrefbtn->click();
             else if (auto *table = qobject_cast<colour::Tcooreftableform *>(&form))
                 table->Findbtn->click();
             return int(platform::mrCancel);
         },
         true},
        {"TProcsetform", command("DigitalOutputSettings1Click")},
        {"Txlautofrm", command("Settings1Click")},
        {"TProcsetform2", command("AnalogOutputSettings1Click"), {}, true},
        {"TAutoSaveForm", command("SaveParameters1Click"),
         [](QDialog &form) {
             // Any other modal form is cancelled. The save-parameters form is filled on its first
             // page and confirmed with OK, which leads on to the target.
             auto *save = qobject_cast<modes::TfrmSetSaveParam *>(&form);
             if (!save)
                 return int(platform::mrCancel);
             save->PageControl1->setCurrentIndex(0);
             save->firstscan->setText("1000");
             save->betweenscan->setText("1000");
             save->Number->setText("2");
             return int(platform::mrOk);
         }},
        {"TFWHMForm",
         [] {
             MeasureWithDarkAndReference();
             command("ShowAllFWHMandPeaks1Click")();
         }},
        {"TOxForm", command("OxSettingsClick")},
        {"Toxdisp",
         [] {
             MeasureWithDarkAndReference();
             command("OxygenEnabled1Click")();
             pass(40);
         }},
        {"Twst_editor", command("Tile1Click")},
        {"TChemdisp",
         [] {
             MeasureWithDarkAndReference();
             command("ChemEnabled1Click")();
             pass(40);
         }},
        {"Tcalibrationform",
         [] {
             MeasureWithDarkAndReference();
             command("ChemSettingsClick")();
         }},
        {"TequiF", command("oASCIIEquidistance1Click")},
        {"TFileCtrls",
         [] {
             // The file controls are set up as a name dialog in the data folder before being shown
             // modally.
             colour::FileCtrls->SetUpAsFileNameDialog(QStringLiteral("Name of the new results file"),
                                                     QStringLiteral("labhcxyz"), global.DataDir);
             platform::ShowModal(colour::FileCtrls, QStringLiteral("Name of the new results file"));
         },
         {}, true},
        {"TirrchartF",
         [] {
             command("AbsoluteIrradianceMeasurement1Click")();
             pass(40);
         },
         chartPageOk, false, false, calibrateInstruments},
        {"TCloseQuintelleF", [] { platform::ShowPainted(core::CloseQuintelleF); }},
        {"TFOSChartF",
         [] {
             MeasureWithDarkAndReference();
             command("byTrevaloINLINEUVVIS1Click")();
             pass(40);
         },
         [](QDialog &form) {
             auto *fos = qobject_cast<modes::TFOSSettingsF *>(&form);
             if (!fos)
                 return int(platform::mrCancel);
             fos->btnFOSRef->click();
             fos->btnFOSDark->click();
             // Waits up to ten turns of 20 ms (200 ms at most) while a request is still pending,
             // so OK comes after the reference and dark requests are answered or the wait runs
             // out.
             for (int i = 0; i < 10 && modes::FosRequestPending(); ++i)
                 pass(20);
             return int(platform::mrOk);
         }},
        {"TFOSSettingsF", command("byTrevaloINLINEUVVIS1Click")},
        {"TsatdetectF", command("CheckonOverexposure1Click")},
        {"TsatlogF",
         [] {
             // The saturation log is sent to the screen before measuring starts; the window is
             // then looked for after 40 ms.
             global.SatLogToScreen = true;
             command("StartStopbuttonClick")();
             pass(40);
         }},
        {"TirrSettingsForm", command("AbsoluteIrradianceMeasurement1Click")},
        {"TirrradioSetF", editRadiometricLine, chartPageWithRadiometryOk, false, false, calibrateInstruments},
        {"TIrrChartInfoF",
         [] {
             command("AbsoluteIrradianceMeasurement1Click")();
             pass(40);
             // The info button is pressed only when the chart came up; otherwise the target never
             // appears and the visit reports that the form did not open.
             if (irradiance::irrchartF && irradiance::irrchartF->isVisible())
                 irradiance::irrchartF->btnInfo->click();
         },
         chartPageOk, false, false, calibrateInstruments},
        {"TfrmSetDCP", command("btnDCPClick")},
        {"TKR4107_HardwareF", command("Hardware1Click")},
        {"TfrmSetFlashes", command("Strobeenable1Click")},
        {"TfrmSetPWM", command("N1kHzenableDO21Click")},
        {"TfrmSetSaveParam", command("SaveParameters1Click")},
        {"TfrmExtTrig", command("ExternalTriggerSetting1Click")},
        {"TfrmKR4107LIBS", command("Settings2Click")},
        {"TfrmLIBSProgress", command("KR4107LibsEnable1Click")},
        {"TStoreToRamF", command("StoreToRamMenuClick")},
        {"TForm3D", command("Display3DGraph1Click")},
        {"TVoltageAlarmForm", command("VoltageAlarmMenuClick")},
        {"TfrmMerge", command("MergeChannelSettings1Click")},
    };
    return forms;
}

// The forms nothing in the program opens, each with what makes it so.
const std::map<QString, const char *> &formsLeftOut()
{
    // Keyed by class name, so iterating or looking up goes in name order; each value is the reason
    // given for leaving the form out.
    static const std::map<QString, const char *> forms{
        {"TPassWordForm", "the login form: nothing shows it"},
        {"TChannelF", "the Active Channels dialog: its menu item and tool button stay hidden"},
        {"TSaveDialog", "the older Save Parameters dialog: never shown"},
        {"TExttrigF", "a form without code, never shown"},
        {"TIrradSelectOutputForm", "the output-parameter selection: no menu item opens it"},
        {"TFiberDialog", "the fibre-diameter dialog: no menu item opens it"},
        {"TLADForm", "the peak tracer: its menu item stays hidden"},
        {"TScripting", "the holder of the script control: never shown"},
        {"Tttform", "the colour comments window: nothing shows it"},
        {"TLCHForm", "the LCh description editor: its buttons stay hidden"},
        {"TStabilityF", "the stability editor: its menu item stays hidden"},
        {"TTvdInfo", "a production form: its menu item stays hidden"},
        {"TSelectSpectrometerForm", "nothing shows it"},
        {"TfrmSelectPort", "shown only by a start without instruments, until one is found or chosen"},
        {"TLaserWavF", "the Raman laser wavelength dialog: nothing opens it"},
        {"TFunctionKeyMethodF", "the function-key editor: its menu item stays hidden"},
        {"TBaselineCorrectionF", "the baseline dialog: nothing opens it"},
        {"TInitFenlowF", "the set-up wizard: nothing opens it"},
        {"TDetectorTestF", "a production form: its menu item stays hidden"},
        {"TDetectorDefaultsF", "a production form's dialog: its form is never opened"},
        {"TfrmSVRTvd", "a production form: nothing opens it"},
        {"TfrmKR4107SVR", "a production form: its menu item does nothing"},
        {"TStrayLightTestForm", "a production form: its menu item stays hidden"},
        {"Tfindhlp", "the find help: the registered one is never shown, the find dialog makes its own"},
        {"Tautostart", "an empty form, never shown"},
    };
    return forms;
}

const FormCase &SweptCase(const QString &className)
{
    // A linear search returns the first case whose name matches. An unknown class throws
    // invalid_argument naming it, instead of returning a reference to nothing.
    for (const FormCase &c : sweptForms())
        if (className == QLatin1String(c.name))
            return c;
    throw std::invalid_argument("no way to the form " + className.toStdString());
}

bool CaseOfThisBuild(std::size_t k)
{
#if defined(__SANITIZE_ADDRESS__)
    // Without the variable, a sanitized build runs cases 0, 3, 6 and so on, and a plain build runs
    // 1, 2, 4, 5 and so on. Between them the two builds cover every case once.
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
    // Read once and cached. Only whether the variable is set is checked, not its value.
    static const bool all = qEnvironmentVariableIsSet("QUINTELLE_FULL_SWEEP");
    return all || (k % 3 == 0) == sanitized;
}

// --- what a form is made of ---------------------------------------------------------------------

// The class of a form (most have no meta-object of their own).
QString classOf(const QObject *object)
{
    // QObject is polymorphic, so typeid of the dereferenced object gives its dynamic class.
    // __cxa_demangle allocates its result with malloc, which std::free releases. On failure the
    // mangled name is used as it is.
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 ? demangled : typeid(*object).name());
    std::free(demangled);
    // Everything up to the last colon is dropped, so "ns::TForm" gives "TForm". With no colon,
    // lastIndexOf returns -1 and mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(':') + 1);
}

// The name a report gives a control: its own, or its holder's and its place there.
QString nameOf(const QWidget *w)
{
    // A spin box or combo box holds an inner line edit, so the report names the holder instead,
    // recursing upward one parent at a time.
    const QWidget *holder = w->parentWidget();
    if (qobject_cast<const QAbstractSpinBox *>(holder) || qobject_cast<const QComboBox *>(holder))
        return nameOf(holder);
    if (!w->objectName().isEmpty())
        return w->objectName();
    return QStringLiteral("%1 at %2,%3").arg(classOf(w)).arg(w->x()).arg(w->y());
}

bool usable(const QWidget *w, const QWidget *form)
{
    // isVisibleTo counts a control that would show with the form, so controls on tab pages not
    // currently shown still count. Disabled controls and those that never take focus are left out.
    return w->isVisibleTo(form) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// The edits a user can type into and press Enter in.
std::vector<QPointer<QLineEdit>> editsOf(QWidget &form)
{
    std::vector<QPointer<QLineEdit>> edits;
    // Edits inside another window owned by the form are skipped. QPointer lets the caller notice
    // an edit deleted while the sweep works on the form.
    for (QLineEdit *edit : form.findChildren<QLineEdit *>())
        if (usable(edit, &form) && edit->window() == &form)
            edits.push_back(edit);
    return edits;
}

// The buttons that act when pressed (not the check boxes and choices).
std::vector<QAbstractButton *> actionButtonsOf(QWidget &form)
{
    std::vector<QAbstractButton *> buttons;
    // Push and tool buttons remain; check boxes, radio buttons and buttons of other windows owned
    // by the form are left out.
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
        if (!qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b) && b->window() == &form)
            buttons.push_back(b);
    return buttons;
}

QWidget *shownWindowOf(const QString &className)
{
    // Returns the first visible top-level widget of that class; hidden instances are skipped, and
    // null means none is shown.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && classOf(w) == className)
            return w;
    return nullptr;
}

QStringList shownWindows()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            names << classOf(w);
    // Sorting makes two snapshots comparable whatever their stacking order.
    names.sort();
    return names;
}

// Every file of the settings folder and the folders in it, with its bytes.
std::map<QString, QByteArray> filesNow()
{
    std::map<QString, QByteArray> files;
    // Walks the current folder and its subfolders, keying each file by its path relative to that
    // folder. A file that cannot be opened is kept with empty bytes, so it still counts as
    // present.
    QDirIterator it(QDir::currentPath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files[QDir::current().relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

QStringList changedFiles(const std::map<QString, QByteArray> &before)
{
    // Before {a: x, b: y} and now {a: z, c: w} give "a", "c (new)", "b (gone)": changed and new
    // files come in name order, and gone files follow.
    QStringList changed;
    const auto now = filesNow();
    for (const auto &[name, bytes] : now) {
        const auto was = before.find(name);
        if (was == before.end())
            changed << name + QStringLiteral(" (new)");
        else if (was->second != bytes)
            changed << name;
    }
    for (const auto &[name, bytes] : before)
        if (!now.count(name))
            changed << name + QStringLiteral(" (gone)");
    return changed;
}

// The run flags are copied here, while files and windows come from the member initializers, so a
// Scene made before a visit is the baseline for differences.
Scene::Scene() : measuring(global.Measuring), series(global.TimeSeriesRunning) {}

QStringList differences(const Scene &before, const QString &form, bool files)
{
    QStringList seen;
    // Files are read and compared only when asked; with files false, file changes are never
    // reported.
    const QStringList changed = files ? changedFiles(before.files) : QStringList();
    if (!changed.isEmpty())
        seen << QStringLiteral("files changed: ") + changed.join(", ");
    QStringList windows = shownWindows();
    QStringList was = before.windows;
    // The main window may come back when a window that hid it goes.
    for (const QString &name : {form, QStringLiteral("TForm1")}) {
        was.removeAll(name);
        windows.removeAll(name);
    }
    if (windows != was)
        seen << QStringLiteral("windows shown: ") + windows.join(", ") + QStringLiteral(" (were ") + was.join(", ") + ')';
    if (global.Measuring != before.measuring)
        seen << (global.Measuring ? QStringLiteral("measuring started") : QStringLiteral("measuring stopped"));
    if (global.TimeSeriesRunning != before.series)
        seen << (global.TimeSeriesRunning ? QStringLiteral("a series started") : QStringLiteral("the series ended"));
    return seen;
}

// How the form lies beyond the screen's free area: its frame out of it, or, unless maximised,
// a size that leaves no room for a frame and a title bar (8 x 32, as windows are fitted); empty
// when it lies whole within.
QString beyondScreen(const QWidget &form)
{
    // On a 1920 x 1040 free area, a 1900 x 1000 form is roomy (1908 <= 1920, 1032 <= 1040), but a
    // 1915-wide one is not (1923 > 1920). It is reported even when its frame lies inside, unless
    // it is maximised or full screen.
    const QRect free = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    const bool roomy = form.isMaximized() || form.isFullScreen() ||
                       (form.width() + 8 <= free.width() && form.height() + 32 <= free.height());
    if (free.contains(frame) && roomy)
        return {};
    return QStringLiteral("%1 x %2 at %3,%4 (its frame %5..%6, %7..%8)")
        .arg(form.width())
        .arg(form.height())
        .arg(form.x())
        .arg(form.y())
        .arg(frame.left())
        .arg(frame.right())
        .arg(frame.top())
        .arg(frame.bottom());
}

// --- the responder ------------------------------------------------------------------------------

platform::DialogAnswer SweepDialogs::respond(const platform::DialogRequest &r)
{
    // Counts every answer over the responder's life; past 200, an exception ends the visit, so a
    // dialog that keeps coming back cannot hang the test.
    if (++m_answers > 200)
        throw std::runtime_error("a dialog came back without end");
    // Modal forms are recorded by class and every other request by its text.
    shown << (r.kind == platform::DialogKind::Modal && r.form ? classOf(r.form) : r.text);
    if (r.kind == platform::DialogKind::Modal && r.form) {
        // The first modal form of the target class is handed to onTarget inside its modal loop,
        // and its return becomes the form's result. A later form of the same class falls to the
        // next branch and is cancelled.
        if (classOf(r.form) == target && !targetShown) {
            targetShown = true;
            targetModal = true;
            return {onTarget(*r.form), {}, {}};
        }
        if (targetShown) {
            asked << QStringLiteral("the form ") + classOf(r.form);
            return {platform::mrCancel, {}, {}};
        }
        // Before the target appears, onTheWay decides the answer (Cancel by default). afterTheWay
        // then runs while this form is still in its loop, so a window opened by onTheWay's clicks
        // is found at once.
        const int result = onTheWay ? onTheWay(*r.form) : int(platform::mrCancel);
        if (afterTheWay)
            afterTheWay();
        return {result, {}, {}};
    }
    // Before the target, questions get Yes when offered, otherwise OK, so the way goes on. While
    // the target is up, they get No or else Cancel, so nothing is confirmed. Messages always get
    // OK, and any other kind gets Cancel.
    if (targetShown)
        asked << r.text;
    switch (r.kind) {
    case platform::DialogKind::Message:
        return {platform::mrOk, {}, {}};
    case platform::DialogKind::Question:
        if (!targetShown)
            return {r.buttons & platform::mbYes ? platform::mrYes : platform::mrOk, {}, {}};
        return {r.buttons & platform::mbNo ? platform::mrNo : platform::mrCancel, {}, {}};
    default:
        return {platform::mrCancel, {}, {}};
    }
}


// --- the sweep ----------------------------------------------------------------------------------

// The result a modal loop ends with once the form closed itself; Cancel while it is open.
int resultOf(QWidget &form)
{
    auto *dialog = qobject_cast<QDialog *>(&form);
    // While the form is still visible, or when it is not a QDialog, the answer is Cancel;
    // otherwise it is the result QDialog kept when it closed.
    return form.isVisible() || !dialog ? int(platform::mrCancel) : dialog->result();
}

QWidget *focusOf(QWidget &form)
{
    // Falls back to the form itself when nothing in it has focus, so key events always have a
    // receiver.
    QWidget *focus = form.focusWidget();
    return focus ? focus : &form;
}

QString textOf(const QAbstractButton *b)
{
    return b->objectName().isEmpty() ? b->text() : b->objectName();
}

// The button the form declares its default; empty without one.
QString defaultOf(QWidget &form)
{
    // Returns the first default push button of the form's own window, by its object name or else
    // its text.
    for (QPushButton *b : form.findChildren<QPushButton *>())
        if (b->isDefault() && b->window() == &form)
            return textOf(b);
    return {};
}

// Shows the page of every tab control that holds w, the outermost first.
void bringForward(QWidget *w)
{
    std::vector<std::function<void()>> steps;
    // Steps are collected walking up from w, innermost first, then run in reverse, so an outer tab
    // shows its page before an inner tab chooses its own. A null page of a PageControl is skipped.
    for (QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        if (auto *pages = qobject_cast<platform::PageControl *>(a)) {
            for (int k = 0; k < pages->count(); ++k)
                if (pages->page(k) && pages->page(k)->isAncestorOf(w))
                    steps.push_back([pages, k] { pages->selectTab(k); });
        } else if (auto *tabs = qobject_cast<QTabWidget *>(a)) {
            for (int k = 0; k < tabs->count(); ++k)
                if (tabs->widget(k)->isAncestorOf(w))
                    steps.push_back([tabs, k] { tabs->setCurrentIndex(k); });
        }
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        (*step)();
}

// Each page of each tab control (the steps that show it, giving its caption), the form itself
// first.
std::vector<std::function<QString()>> pagesOf(QWidget &form)
{
    // The first entry changes nothing and gives an empty caption, so the form as opened is looked
    // at first. The entries hold raw pointers to the tab controls, so they must be called while
    // the form still exists.
    std::vector<std::function<QString()>> pages{[] { return QString(); }};
    for (platform::TabStrip *strip : form.findChildren<platform::TabStrip *>())
        for (int i = 0; i < strip->count(); ++i)
            pages.push_back([strip, i] {
                bringForward(strip);
                strip->selectTab(i);
                return strip->tabText(i);
            });
    for (QTabWidget *tabs : form.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            pages.push_back([tabs, i] {
                bringForward(tabs);
                tabs->setCurrentIndex(i);
                return tabs->tabText(i);
            });
    return pages;
}

void RegisterApplications()
{
    // Runs before CreateForms, both in SetUp and in StartAgain after the global state is reset.
    history::RegisterHistory();
    irradiance::RegisterIrradiance();
    modes::RegisterModes();
    colour::RegisterColour();
    service::RegisterService();
}

void StartProgram(const std::function<void()> &beforeStart)
{
    // FSB is declared from the Tcd1304 declaration and FSA from a default one. Both get their
    // serial, the name "Sweep <serial>" and the shutter on output 3.
    for (const QString &serial : {QStringLiteral("FSA"), QStringLiteral("FSB")}) {
        virt::InstrumentDeclaration declared = serial == "FSB" ? virt::Tcd1304Instrument(serial, "Sweep B")
                                                               : virt::InstrumentDeclaration{};
        declared.serial = serial;
        declared.name = "Sweep " + serial;
        declared.shutterOnOutput3 = true;
        // A failed fatal assertion returns from this function, so beforeStart and form creation
        // are skipped.
        ASSERT_TRUE(virt::AddInstrument(declared));
    }
    if (beforeStart)
        beforeStart();
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    // The pause lets messages posted during start-up be handled before a test goes on.
    pass(20);
}

QStringList ExitProgram()
{
    // A fresh responder answers what closing asks: with no target set, questions get Yes when
    // offered. Its destructor restores the previous responder. Without a main window, no command
    // runs, but the forms are still freed.
    SweepDialogs answers;
    if (Form1)
        command("Exit1Click")();
    pass(10);
    mainwindow::FreeForms();
    return answers.shown;
}

QStringList StartAgain(const std::function<void()> &meanwhile)
{
    // The exit's responder is gone before this one is made. meanwhile runs with no program
    // running, and the global state, hooks and window model return to their defaults. The
    // instruments declared at the first start are not declared again.
    const QStringList closing = ExitProgram();
    SweepDialogs answers;
    if (meanwhile)
        meanwhile();
    core::global = core::Global{};
    core::hooks = core::Hooks{};
    testsupport::ResetWindowModel();
    RegisterApplications();
    mainwindow::CreateForms();
    pass(20);
    return closing + answers.shown;
}

bool Press(QWidget &form, const QString &text)
{
    // The '&' mnemonic marks are removed and the text trimmed, so "&OK " matches "OK". Posted
    // events are handled before returning, so the click's effects have run.
    for (QAbstractButton *b : actionButtonsOf(form))
        if (b->isVisible() && b->isEnabled() && b->text().remove(u'&').trimmed() == text) {
            b->click();
            QCoreApplication::processEvents();
            return true;
        }
    return false;
}

bool VisitForm(const FormCase &c, SweepDialogs &answers, const std::function<int(QWidget &)> &what,
               const std::function<void()> &afterward)
{
    const QString name = QString::fromLatin1(c.name);
    answers.target = name;
    answers.onTarget = what;
    answers.onTheWay = c.onTheWay;
    bool finished = false;
    // finish runs afterward at most once, and only once the target has been seen.
    const auto finish = [&] {
        if (answers.targetShown && !finished) {
            finished = true;
            QCoreApplication::processEvents();
            if (afterward)
                afterward();
        }
    };
    // lookForWindow covers a target that opens as a plain window: the first visible one of its
    // class is handed to what, whose answer is dropped. It is then closed, unless it is the main
    // window or what already closed it.
    const auto lookForWindow = [&] {
        finish();
        if (answers.targetShown)
            return;
        if (QWidget *form = shownWindowOf(name)) {
            answers.targetShown = true;
            what(*form);
            finish();
            if (form->isVisible() && form != Form1)
                form->close();
        }
    };
    // Set so that each modal form on the way checks for the target window; cleared before
    // returning, since the lambda holds references to locals of this function.
    answers.afterTheWay = lookForWindow;
    // The main window is shown from the start.
    if (name != QLatin1String("TForm1"))
        platform::RunHandler(c.open);
    // After the open step returns, this runs afterward for a modal target, or looks once more for
    // a window target.
    lookForWindow();
    pass(10);
    answers.afterTheWay = {};
    return answers.targetShown;
}

void SweptForm::SetUp()
{
    // The base fixture is set up first, then the applications are registered, then the program
    // starts with the case's beforeStart.
    ProgramFixture::SetUp();
    RegisterApplications();
    StartProgram(GetParam().beforeStart);
}

bool SweptForm::visit(const std::function<int(QWidget &)> &what, const std::function<void()> &afterward)
{
    SweepDialogs answers;
    // m_answers points at the local responder only during the visit and is reset before it goes
    // out of scope.
    m_answers = &answers;
    const bool shown = VisitForm(GetParam(), answers, what, afterward);
    m_answers = nullptr;
    m_asked = answers.asked;
    // The message tells apart a form that never opened from one that opened in an earlier visit
    // but not this time; m_opened stays true once set.
    if (!shown)
        m_notOpened = QStringLiteral("the form did not open%1 (shown on the way: %2)")
                          .arg(m_opened ? QStringLiteral(" again after it was closed") : QString(),
                               answers.shown.join(" / "));
    m_opened = m_opened || shown;
    return shown;
}

} // namespace formsweep
