// Every form of the program, opened as a user opens it on a 1280 x 800 screen with two virtual
// instruments: Enter in an edit presses no action button and closes nothing (a form that asks one
// thing takes it as OK); Escape and the close box are Cancel, which applies nothing; the form lies
// whole on the screen at its first opening, on every page and with every choice that shows more,
// and a click in a settings form neither resizes it nor moves its buttons.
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
#include "program_fixture.h"
#include "service/serviceapplication.h"
#include "state/global.h"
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
#include <typeinfo>

namespace formsweep_test {

namespace virt = platform::virt;
using core::global;
using mainwindow::Form1;

// --- how the sweep reaches a form ---------------------------------------------------------------

struct FormCase {
    const char *name;  // the class the main block registers
    // What the user does to open it: a command of the main window, or the steps before it.
    std::function<void()> open;
    // What the user does in a modal form shown on the way to it; the answer that form ends with.
    std::function<int(QDialog &)> onTheWay = {};
    // The form declares a default button (it asks one thing, or confirms a choice): Enter in its
    // edit is that button. Exactly the forms that declare one say so here.
    bool enterIsDefault = false;
    // A window at work: Escape and the close box leave it open, saying so.
    bool staysWhileAtWork = false;
    // Set before the program starts (an instrument's memory).
    std::function<void()> beforeStart = {};
};

void PrintTo(const FormCase &c, std::ostream *out)
{
    *out << c.name;
}

// A command of the main window, as its menu item or button gives it.
std::function<void()> command(const char *handler)
{
    return [handler] { Form1->runHandler(QString::fromLatin1(handler)); };
}

// Lets ms of driven time pass with every message handled.
void pass(int ms)
{
    const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
    while (static_cast<int32_t>(platform::GetTickCount() - deadline) < 0)
        platform::Delay(0);
}

// Measuring on both instruments, with a dark and a reference saved.
void measureWithDarkAndReference()
{
    if (core::MainUi().caption(ui::StartStopbutton) == "Start")
        command("StartStopbuttonClick")();
    pass(60);
    command("Dark1Click")();
    pass(40);
    command("Reference1Click")();
    pass(40);
}

// An integral of the first channel, F1, as "hcf.ini" keeps it.
void defineHistoryFunction()
{
    core::Global::HCFrecord &integral = global.HcfFunctions[0];
    integral.FunctionType = 1;
    integral.FromWavelength = 400;
    integral.ToWavelength = 500;
    integral.MultiplyFactor = 1;
    integral.DisplayTime = 10;
    history::SaveHistorySettings();
}

// A calibration of every instrument in its memory, as the irradiance chart needs one.
void calibrateInstruments()
{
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
    if (!irr)
        return platform::mrCancel;
    irr->PageControl1->selectTab(1);
    return platform::mrOk;
}

// An intensity calibration made on the settings' calibration page: its save dialog opens.
int calibrate(QDialog &form)
{
    auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form);
    if (!irr)
        return platform::mrCancel;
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
    return platform::mrCancel;
}

const std::vector<FormCase> &sweptForms()
{
    static const std::vector<FormCase> forms{
        {"TForm1", [] {}},
        {"TWLForm", command("WavelengthCalibrationCoefficients1Click")},
        {"Terrorf", [] { core::ShowErrorMessage("report", "cause", "solution"); }},
        {"TssForm", command("SmoothingandSpline1Click")},
        {"TVScaleXY", command("ChangeGraphScale1Click")},
        {"Tpeakform",
         [] {
             measureWithDarkAndReference();
             mainwindow::SelectGraph({0, 1}, {});
         },
         {}, true},
        {"Tintegralform", command("Integrals1Click")},
        {"Tdriftform", command("bySpectrometerchannel1Click")},
        {"THisFuncForm", command("FunctionEntry1Click")},
        {"THisdrawForm",
         [] {
             defineHistoryFunction();
             command("StartMeasuring1Click")();
             pass(40);
         },
         {}, false, true},
        {"Tcooform", command("ColorAppli1Click")},
        {"TlabchartF",
         [] {
             measureWithDarkAndReference();
             command("StartStopbuttonClick")();
             command("chartbtnClick")();
             pass(40);
         },
         {}, false, true},
        {"TKalform",
         [] {
             measureWithDarkAndReference();
             command("Calibration1Click")();
         }},
        {"TLampform", command("AbsoluteIrradianceMeasurement1Click"),
         [](QDialog &form) {
             if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form))
                 irr->btnViewLampData->click();
             return int(platform::mrCancel);
         }},
        {"TIntCalForm",
         [] {
             measureWithDarkAndReference();
             command("AbsoluteIrradianceMeasurement1Click")();
         },
         calibrate},
        {"Tcooreftableform", command("ColorAppli1Click"),
         [](QDialog &form) {
             if (auto *coo = qobject_cast<colour::Tcooform *>(&form))
                 coo->selectrefbtn->click();
             return int(platform::mrCancel);
         }},
        {"TColorExistsF", [] { platform::ShowModal(colour::ColorExistsF, QStringLiteral("Sweep")); }, {}, true},
        {"Tfinddlg", command("ColorAppli1Click"),
         [](QDialog &form) {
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
             measureWithDarkAndReference();
             command("ShowAllFWHMandPeaks1Click")();
         }},
        {"TOxForm", command("OxSettingsClick")},
        {"Toxdisp",
         [] {
             measureWithDarkAndReference();
             command("OxygenEnabled1Click")();
             pass(40);
         }},
        {"Twst_editor", command("Tile1Click")},
        {"TChemdisp",
         [] {
             measureWithDarkAndReference();
             command("ChemEnabled1Click")();
             pass(40);
         }},
        {"Tcalibrationform", command("ChemSettingsClick")},
        {"TequiF", command("oASCIIEquidistance1Click")},
        {"TFileCtrls",
         [] {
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
             measureWithDarkAndReference();
             command("byTrevaloINLINEUVVIS1Click")();
             pass(40);
         },
         [](QDialog &form) {
             auto *fos = qobject_cast<modes::TFOSSettingsF *>(&form);
             if (!fos)
                 return int(platform::mrCancel);
             fos->btnFOSRef->click();
             fos->btnFOSDark->click();
             for (int i = 0; i < 10 && modes::FosRequestPending(); ++i)
                 pass(20);
             return int(platform::mrOk);
         }},
        {"TFOSSettingsF", command("byTrevaloINLINEUVVIS1Click")},
        {"TsatdetectF", command("CheckonOverexposure1Click")},
        {"TsatlogF",
         [] {
             global.SatLogToScreen = true;
             command("StartStopbuttonClick")();
             pass(40);
         }},
        {"TirrSettingsForm", command("AbsoluteIrradianceMeasurement1Click")},
        {"TirrradioSetF",
         [] {
             command("AbsoluteIrradianceMeasurement1Click")();
             pass(40);
             if (irradiance::irrchartF && irradiance::irrchartF->isVisible())
                 irradiance::irrchartF->btnEdit->click();
         },
         chartPageOk, false, false, calibrateInstruments},
        {"TIrrChartInfoF",
         [] {
             command("AbsoluteIrradianceMeasurement1Click")();
             pass(40);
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

// --- what a form is made of ---------------------------------------------------------------------

// The class of a form (most have no meta-object of their own).
QString classOf(const QObject *object)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 ? demangled : typeid(*object).name());
    std::free(demangled);
    return name.mid(name.lastIndexOf(':') + 1);
}

// The name a report gives a control: its own, or its holder's and its place there.
QString nameOf(const QWidget *w)
{
    const QWidget *holder = w->parentWidget();
    if (qobject_cast<const QAbstractSpinBox *>(holder) || qobject_cast<const QComboBox *>(holder))
        return nameOf(holder);
    if (!w->objectName().isEmpty())
        return w->objectName();
    return QStringLiteral("%1 at %2,%3").arg(classOf(w)).arg(w->x()).arg(w->y());
}

bool usable(const QWidget *w, const QWidget *form)
{
    return w->isVisibleTo(form) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// The edits a user can type into and press Enter in.
std::vector<QPointer<QLineEdit>> editsOf(QWidget &form)
{
    std::vector<QPointer<QLineEdit>> edits;
    for (QLineEdit *edit : form.findChildren<QLineEdit *>())
        if (usable(edit, &form) && edit->window() == &form)
            edits.push_back(edit);
    return edits;
}

// The buttons that act when pressed (not the check boxes and choices).
std::vector<QAbstractButton *> actionButtonsOf(QWidget &form)
{
    std::vector<QAbstractButton *> buttons;
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
        if (!qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b) && b->window() == &form)
            buttons.push_back(b);
    return buttons;
}

QWidget *shownWindowOf(const QString &className)
{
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
    names.sort();
    return names;
}

// Every file of the settings folder and the folders in it, with its bytes.
std::map<QString, QByteArray> filesNow()
{
    std::map<QString, QByteArray> files;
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

// Everything Cancel must leave as it was: the files, the windows shown, the runs.
struct Scene {
    std::map<QString, QByteArray> files = filesNow();
    QStringList windows = shownWindows();
    bool measuring = global.Measuring;
    bool series = global.TimeSeriesRunning;
};

QStringList differences(const Scene &before, const QString &form, bool files)
{
    QStringList seen;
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

// Answers the way to the form the sweep looks at, and every dialog while it is up: messages with
// OK, questions with No or Cancel, file dialogs and other forms with Cancel.
class SweepDialogs : public platform::DialogResponder {
public:
    SweepDialogs() : m_previous(platform::SetDialogResponder(this)) {}
    ~SweepDialogs() override { platform::SetDialogResponder(m_previous); }

    QString target;
    std::function<int(QDialog &)> onTarget;   // the form's modal loop while the sweep looks at it
    std::function<int(QDialog &)> onTheWay;   // a modal form before the target came
    std::function<void()> afterTheWay;        // looks for the target after each form on the way
    bool targetShown = false;
    bool targetModal = false;  // it came as a modal form
    QStringList asked;  // what was shown while the target was up
    QStringList shown;  // every text and form shown

    platform::DialogAnswer respond(const platform::DialogRequest &r) override
    {
        if (++m_answers > 200)
            throw std::runtime_error("a dialog came back without end");
        shown << (r.kind == platform::DialogKind::Modal && r.form ? classOf(r.form) : r.text);
        if (r.kind == platform::DialogKind::Modal && r.form) {
            if (classOf(r.form) == target && !targetShown) {
                targetShown = true;
                targetModal = true;
                return {onTarget(*r.form), {}, {}};
            }
            if (targetShown) {
                asked << QStringLiteral("the form ") + classOf(r.form);
                return {platform::mrCancel, {}, {}};
            }
            const int result = onTheWay ? onTheWay(*r.form) : int(platform::mrCancel);
            if (afterTheWay)
                afterTheWay();
            return {result, {}, {}};
        }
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
    void announce(const platform::DialogRequest &r) override { shown << r.text; }

private:
    platform::DialogResponder *m_previous;
    int m_answers = 0;
};


// --- the sweep ----------------------------------------------------------------------------------

// The result a modal loop ends with once the form closed itself; Cancel while it is open.
int resultOf(QWidget &form)
{
    auto *dialog = qobject_cast<QDialog *>(&form);
    return form.isVisible() || !dialog ? int(platform::mrCancel) : dialog->result();
}

QWidget *focusOf(QWidget &form)
{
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
    for (QPushButton *b : form.findChildren<QPushButton *>())
        if (b->isDefault() && b->window() == &form)
            return textOf(b);
    return {};
}

class FormSweep : public testsupport::ProgramFixture, public ::testing::WithParamInterface<FormCase> {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        history::RegisterHistory();
        irradiance::RegisterIrradiance();
        modes::RegisterModes();
        colour::RegisterColour();
        service::RegisterService();
        for (const QString &serial : {QStringLiteral("FSA"), QStringLiteral("FSB")}) {
            virt::InstrumentDeclaration declared = serial == "FSB" ? virt::Tcd1304Instrument(serial, "Sweep B")
                                                                   : virt::InstrumentDeclaration{};
            declared.serial = serial;
            declared.name = "Sweep " + serial;
            declared.shutterOnOutput3 = true;
            ASSERT_TRUE(virt::AddInstrument(declared));
        }
        if (GetParam().beforeStart)
            GetParam().beforeStart();
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        pass(20);
    }

    QString name() const { return QString::fromLatin1(GetParam().name); }
    bool mainWindow() const { return name() == QLatin1String("TForm1"); }

    // Opens the form as the user does and runs what on it while it is up: a modal form inside its
    // modal loop, which ends with the answer what gives; a window is closed afterwards unless what
    // closed it. afterward runs once the form's command has taken its answer (for a window: at
    // once). False when the form did not open.
    bool visit(const std::function<int(QWidget &)> &what, const std::function<void()> &afterward = {})
    {
        const FormCase &c = GetParam();
        SweepDialogs answers;
        m_answers = &answers;
        answers.target = name();
        answers.onTarget = what;
        answers.onTheWay = c.onTheWay;
        bool finished = false;
        const auto finish = [&] {
            if (answers.targetShown && !finished) {
                finished = true;
                QCoreApplication::processEvents();
                if (afterward)
                    afterward();
            }
        };
        const auto lookForWindow = [&] {
            finish();
            if (answers.targetShown)
                return;
            if (QWidget *form = shownWindowOf(name())) {
                answers.targetShown = true;
                what(*form);
                finish();
                if (form->isVisible() && form != Form1)
                    form->close();
            }
        };
        answers.afterTheWay = lookForWindow;
        // The main window is shown from the start.
        if (!mainWindow())
            platform::RunHandler(c.open);
        lookForWindow();
        pass(10);
        m_answers = nullptr;
        m_asked = answers.asked;
        if (!answers.targetShown)
            m_notOpened = QStringLiteral("the form did not open%1 (shown on the way: %2)")
                              .arg(m_opened ? QStringLiteral(" again after it was closed") : QString(),
                                   answers.shown.join(" / "));
        m_opened = m_opened || answers.targetShown;
        return answers.targetShown;
    }
    QString m_notOpened;           // why the last visit found no form
    bool m_opened = false;         // a visit found it before
    SweepDialogs *m_answers = nullptr;  // the answers of the visit under way
    QStringList m_asked;           // what the last visit showed while its form was up

    // Escape or the close box on the form as it opens: it closes as Cancel, leaving the windows
    // shown and the runs as they were, and for a modal form the files too (a window may keep its
    // settings as it closes); a window at work stays, saying so. Where the form lies as it opens
    // goes to placed.
    void expectCancel(const char *how, const std::function<void(QWidget &)> &give, QString *placed = nullptr)
    {
        std::optional<Scene> before;
        QStringList after;
        bool stayed = false;
        bool modal = false;
        ASSERT_TRUE(visit(
            [&](QWidget &form) {
                QCoreApplication::processEvents();
                modal = m_answers->targetModal;
                if (placed)
                    *placed = beyondScreen(form);
                before.emplace();
                give(form);
                stayed = form.isVisible();
                return resultOf(form);
            },
            [&] {
                if (before)
                    after = differences(*before, name(), modal);
            }))
            << how << ": " << m_notOpened.toStdString();
        if (GetParam().staysWhileAtWork) {
            EXPECT_TRUE(stayed && !m_asked.isEmpty()) << how << " closed it at work, or left it without a word";
            m_asked.clear();
        } else {
            EXPECT_FALSE(stayed) << how << " left it open";
        }
        EXPECT_TRUE(after.isEmpty()) << how << ": " << after.join("; ").toStdString();
    }

    // Enter in each edit (each opening goes on where the last was closed); the faults seen.
    QStringList pressEnterInEachEdit()
    {
        std::set<QString> done;
        QStringList faults;
        for (bool more = true; more;) {
            more = false;
            const bool opened = visit([&](QWidget &form) {
                QCoreApplication::processEvents();
                if (done.empty() && !defaultOf(form).isEmpty() != GetParam().enterIsDefault)
                    faults << (GetParam().enterIsDefault ? QStringLiteral("no button is the form's default")
                                                         : QStringLiteral("the form's default is ") + defaultOf(form));
                if (auto *irr = dynamic_cast<irradiance::TirrSettingsForm *>(&form))
                    irr->UnlockTabs();
                for (const auto &page : pagesOf(form)) {
                    page();
                    // Enter may rebuild controls: each is held by a guard.
                    for (const QPointer<QLineEdit> &edit : editsOf(form)) {
                        if (!edit)
                            continue;
                        const QString edited = nameOf(edit);
                        if (!edit->isVisible() || !edit->isEnabled() || !done.insert(edited).second)
                            continue;
                        more = true;
                        const QStringList seen = pressEnter(form, *edit);
                        if (!seen.isEmpty())
                            faults << edited + QStringLiteral(": ") + seen.join(", ");
                        if (!form.isVisible())
                            return resultOf(form);
                    }
                }
                return resultOf(form);
            });
            // A form closed by Enter may not come back the same way: that fault is told.
            if (!opened) {
                if (done.empty())
                    faults << m_notOpened;
                break;
            }
        }
        return faults;
    }

    // Enter in one edit: the buttons it pressed, a close, the files it changed. A form that asks
    // one thing may take it as its OK.
    QStringList pressEnter(QWidget &form, QLineEdit &edit)
    {
        QStringList pressed;
        std::vector<QMetaObject::Connection> connections;
        for (QAbstractButton *b : actionButtonsOf(form))
            connections.push_back(
                QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed << textOf(b); }));
        const QString ok = defaultOf(form);
        const auto files = filesNow();
        edit.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        for (const auto &connection : connections)
            QObject::disconnect(connection);
        QStringList seen;
        if (GetParam().enterIsDefault) {
            pressed.removeAll(ok);
            if (!pressed.isEmpty())
                seen << QStringLiteral("pressed ") + pressed.join(", ");
            return seen;
        }
        if (!pressed.isEmpty())
            seen << QStringLiteral("pressed ") + pressed.join(", ");
        if (!form.isVisible())
            seen << QStringLiteral("closed the form");
        const QStringList changed = changedFiles(files);
        if (!changed.isEmpty())
            seen << QStringLiteral("changed ") + changed.join(", ");
        return seen;
    }

    // The form on every page, with every check box that is off switched on and each choice made
    // (the one that shows most kept): each state in which it does not lie whole on the screen, and
    // each click that resized it or moved a button shown before and after (the controls a click
    // shows take room kept for them).
    struct Use {
        QStringList beyond;
        QStringList reflowed;
    };
    Use useEveryChoice()
    {
        QStringList beyond;
        QStringList reflowed;
        const bool opened = visit([&](QWidget &form) {
            std::optional<Placement> last;
            const auto measure = [&](const QString &state, bool clicked) {
                QCoreApplication::processEvents();
                const Placement now = placementOf(form);
                // A window beside the main window may take the size of what it shows (the FOS
                // chart's two sides); a settings form keeps room for the controls a choice shows.
                if (clicked && last && m_answers->targetModal) {
                    const QString moved = movedSince(*last, now);
                    if (!moved.isEmpty())
                        reflowed << state + QStringLiteral(": ") + moved;
                }
                last = now;
                QString where = beyondScreen(form);
                // What its layout needs at least, whatever size the window has taken.
                const QSize needed = form.layout() ? form.layout()->minimumSize() : QSize();
                const QSize room = form.screen()->availableGeometry().size() - QSize(8, 32);
                if (where.isEmpty() && (needed.width() > room.width() || needed.height() > room.height()))
                    where = QStringLiteral("its controls need %1 x %2").arg(needed.width()).arg(needed.height());
                if (!where.isEmpty())
                    beyond << state + QStringLiteral(": ") + where;
            };
            if (auto *irr = dynamic_cast<irradiance::TirrSettingsForm *>(&form))
                irr->UnlockTabs();
            measure(QStringLiteral("as opened"), false);
            for (const auto &page : pagesOf(form)) {
                const QString caption = page();
                if (!form.isVisible())
                    break;
                measure(QStringLiteral("page ") + caption, false);
                // Twice: a choice may show boxes, and a box choices.
                for (int round = 0; round < 2 && form.isVisible(); ++round) {
                    // A click may rebuild controls: each is held by a guard.
                    for (const QPointer<QCheckBox> &box : guarded(form.findChildren<QCheckBox *>()))
                        if (box && form.isVisible() && box->isVisible() && box->isEnabled() && !box->isChecked()) {
                            box->click();
                            measure(QStringLiteral("page %1, \"%2\" on").arg(caption, box->text()), true);
                        }
                    for (const auto &choices : choicesOf(form)) {
                        QPointer<QRadioButton> most;
                        qsizetype shown = -1;
                        for (const QPointer<QRadioButton> &choice : choices) {
                            if (!choice || !form.isVisible() || !choice->isVisible() || !choice->isEnabled())
                                continue;
                            if (!choice->isChecked())
                                choice->click();
                            measure(QStringLiteral("page %1, \"%2\" chosen").arg(caption, choice->text()), true);
                            if (const qsizetype now = shownControls(form); now > shown) {
                                shown = now;
                                most = choice;
                            }
                        }
                        if (most && form.isVisible() && !most->isChecked()) {
                            most->click();
                            QCoreApplication::processEvents();
                            last = placementOf(form);
                        }
                    }
                }
            }
            return resultOf(form);
        });
        if (!opened)
            beyond << m_notOpened;
        // The first state tells the fault.
        for (QStringList *seen : {&beyond, &reflowed})
            if (seen->size() > 1)
                *seen = QStringList{seen->front() + QStringLiteral(" (and %1 states after it)").arg(seen->size() - 1)};
        return {beyond, reflowed};
    }

    // The form's size and where its buttons shown lie.
    struct Placement {
        QSize size;
        std::vector<std::pair<QPointer<QAbstractButton>, QPoint>> buttons;
    };
    static Placement placementOf(QWidget &form)
    {
        Placement p{form.size(), {}};
        for (QAbstractButton *b : actionButtonsOf(form))
            if (b->isVisible())
                p.buttons.emplace_back(b, b->mapTo(&form, QPoint()));
        return p;
    }
    // How the form changed between two placements: its size, or a button shown in both that moved.
    static QString movedSince(const Placement &was, const Placement &now)
    {
        if (was.size != now.size)
            return QStringLiteral("the form went from %1 x %2 to %3 x %4")
                .arg(was.size.width())
                .arg(was.size.height())
                .arg(now.size.width())
                .arg(now.size.height());
        for (const auto &[button, at] : was.buttons)
            for (const auto &[still, there] : now.buttons)
                if (button && still == button && there != at)
                    return QStringLiteral("%1 moved from %2,%3 to %4,%5")
                        .arg(textOf(button))
                        .arg(at.x())
                        .arg(at.y())
                        .arg(there.x())
                        .arg(there.y());
        return {};
    }

    template <typename Control>
    static std::vector<QPointer<Control>> guarded(const QList<Control *> &controls)
    {
        return {controls.begin(), controls.end()};
    }

    static qsizetype shownControls(QWidget &form)
    {
        const auto controls = form.findChildren<QWidget *>();
        return std::count_if(controls.begin(), controls.end(), [](const QWidget *w) { return w->isVisible(); });
    }

    // The radio buttons of the form, each group of choices on its own.
    static std::vector<std::vector<QPointer<QRadioButton>>> choicesOf(QWidget &form)
    {
        std::map<QObject *, std::vector<QPointer<QRadioButton>>> groups;
        std::vector<QObject *> order;
        for (QRadioButton *choice : form.findChildren<QRadioButton *>()) {
            QObject *group = choice->group() ? static_cast<QObject *>(choice->group()) : choice->parent();
            if (!groups.count(group))
                order.push_back(group);
            groups[group].push_back(choice);
        }
        std::vector<std::vector<QPointer<QRadioButton>>> choices;
        for (QObject *group : order)
            choices.push_back(groups[group]);
        return choices;
    }

    // Shows the page of every tab control that holds w, the outermost first.
    static void bringForward(QWidget *w)
    {
        std::vector<std::function<void()>> steps;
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
    static std::vector<std::function<QString()>> pagesOf(QWidget &form)
    {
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
};

TEST(FormSweepList, EveryFormTheProgramMakesIsSweptOrLeftOutByName)
{
    history::RegisterHistory();
    irradiance::RegisterIrradiance();
    modes::RegisterModes();
    colour::RegisterColour();
    service::RegisterService();
    std::set<QString> swept;
    for (const FormCase &c : sweptForms())
        swept.insert(QString::fromLatin1(c.name));
    for (const mainwindow::FormEntry &form : mainwindow::FormList())
        EXPECT_TRUE(swept.count(form.className) + formsLeftOut().count(form.className) == 1)
            << form.className.toStdString();
}

// Opened the first time the form lies whole on the screen; Escape and the close box are Cancel
// (not on the main window, where they end the program); Enter in an edit presses no button; on
// every page and with every choice that shows more, the form lies whole on the screen.
TEST_P(FormSweep, KeysAndSize)
{
    if (!mainWindow()) {
        QString placed;
        expectCancel("Escape", [](QWidget &form) { QTest::keyClick(focusOf(form), Qt::Key_Escape); }, &placed);
        EXPECT_TRUE(placed.isEmpty()) << "its first opening lies beyond the 1280 x 800 screen: "
                                      << placed.toStdString();
        expectCancel("The close box", [](QWidget &form) { form.close(); });
    }
    const QStringList enter = pressEnterInEachEdit();
    EXPECT_TRUE(enter.isEmpty()) << "Enter in " << enter.join("\n  and in ").toStdString();
    const Use use = useEveryChoice();
    EXPECT_TRUE(use.beyond.isEmpty()) << "beyond the 1280 x 800 screen: " << use.beyond.join("\n  ").toStdString();
    EXPECT_TRUE(use.reflowed.isEmpty()) << "reflows as it is used: " << use.reflowed.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormSweep, ::testing::ValuesIn(sweptForms()),
                         [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

} // namespace formsweep_test
