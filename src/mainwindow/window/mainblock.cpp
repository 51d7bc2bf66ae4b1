/*
 * Builds, runs and frees the program's forms. FormList fixes the creation order. Forms known here
 * are made through creator(), which stores each new form in its global pointer and records a clear
 * for it. Forms that applications register by class name with RegisterForm are kept only when
 * registered; the rest are dropped. CreateForms runs every creator, then every application start
 * from RegisterApplicationStart, and keeps the hook registrations those starts return.
 * Registration must therefore happen before CreateForms. RunProgram then runs the event loop,
 * writes pending workbooks and calls FreeForms, which releases the hooks, then the forms newest
 * first, then the global pointers.
 */
#include "mainwindow/window/mainblock.h"

#include "core/acquisition/TChannelF.h"
#include "core/acquisition/TExttrigF.h"
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmMerge.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "core/acquisition/TsatdetectF.h"
#include "core/device/TCloseQuintelleF.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/TSelectSpectrometerForm.h"
#include "core/device/TWLForm.h"
#include "core/device/Terrorf.h"
#include "core/device/TfrmSelectPort.h"
#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "core/device/reconnect.h"
#include "core/settings/outputfolder.h"
#include "mainwindow/chart/Tpeakform.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/commands/TPassWordForm.h"
#include "mainwindow/commands/TSaveDialog.h"
#include "mainwindow/commands/Tautostart.h"
#include "mainwindow/commands/TequiF.h"
#include "mainwindow/commands/TsatlogF.h"
#include "mainwindow/commands/Txlautofrm.h"
#include "mainwindow/tools/TBaselineCorrectionF.h"
#include "mainwindow/tools/TFWHMForm.h"
#include "mainwindow/tools/TFunctionKeyMethodF.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/tools/TLaserWavF.h"
#include "mainwindow/tools/TStabilityF.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "mainwindow/tools/Tdriftform.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/workbook/workbook.h"
#include "state/settingsfiles.h"

#include <QApplication>
#include <QWidget>
#include <map>
#include <memory>

namespace mainwindow {

namespace {

// Owns every form created, in creation order; FreeForms destroys them from the back.
std::vector<std::unique_ptr<QWidget>> g_forms;
// Clears the global instance of each form of the list when the forms are freed.
std::vector<std::function<void()>> g_instanceClears;
// Keyed by class name; a second RegisterForm under the same name replaces the first factory.
std::map<QString, FormFactory> g_registeredForms;
std::vector<std::function<core::HookRegistration()>> g_starts;
// The start registrations are held until FreeForms, which clears them before any form is
// destroyed.
std::vector<core::HookRegistration> g_applicationHooks;

// The entry of a form an application registers; its creator is empty while none did.
FormEntry registered(const char *className)
{
    const QString name = QString::fromLatin1(className);
    const auto found = g_registeredForms.find(name);
    if (found == g_registeredForms.end())
        return {name, {}};
    // The factory is copied into the lambda when FormList runs, so a later RegisterForm call does
    // not change a list already built.
    return {name, [create = found->second] { g_forms.push_back(create()); }};
}

template <typename Form>
std::function<void()> creator(Form *&instance)
{
    // The global pointer is captured by reference, so the creator writes straight into Form1,
    // core::ChannelF and the rest. Deleting a null instance does nothing.
    return [&instance] {
        // A form made on demand before its place in the list came (an error shown while the main
        // window starts) gives way to the list's own.
        delete instance;
        auto form = std::make_unique<Form>();
        instance = form.get();
        g_forms.push_back(std::move(form));
        // Each creation records a clear for its pointer, so FreeForms leaves no pointer to a
        // destroyed form.
        g_instanceClears.push_back([&instance] { instance = nullptr; });
    };
}

} // namespace

void RegisterForm(const QString &className, FormFactory create)
{
    g_registeredForms[className] = std::move(create);
}

void RegisterApplicationStart(std::function<core::HookRegistration()> start)
{
    g_starts.push_back(std::move(start));
}

std::vector<FormEntry> FormList()
{
    std::vector<FormEntry> forms{
        {QStringLiteral("TForm1"), creator(Form1)},
        {QStringLiteral("TPassWordForm"), creator(PassWordForm)},
        {QStringLiteral("TChannelF"), creator(core::ChannelF)},
        {QStringLiteral("TWLForm"), creator(core::WLForm)},
        {QStringLiteral("Terrorf"), creator(core::errorf)},
        {QStringLiteral("TssForm"), creator(ssForm)},
        {QStringLiteral("TVScaleXY"), creator(VScaleXY)},
        {QStringLiteral("Tpeakform"), creator(peakform)},
        {QStringLiteral("TSaveDialog"), creator(SaveDialog)},
        {QStringLiteral("Tintegralform"), creator(integralform)},
        {QStringLiteral("Tdriftform"), creator(driftform)},
        {QStringLiteral("TExttrigF"), creator(core::ExttrigF)},
        registered("THisFuncForm"),
        registered("THisdrawForm"),
        registered("Tcooform"),
        registered("TlabchartF"),
        registered("TKalform"),
        registered("TLampform"),
        registered("TIrradSelectOutputForm"),
        registered("TFiberDialog"),
        registered("TIntCalForm"),
        registered("Tcooreftableform"),
        registered("TColorExistsF"),
        registered("Tfinddlg"),
        registered("Tfindhlp"),
        registered("TProcsetform"),
        {QStringLiteral("TLADForm"), creator(LADForm)},
        {QStringLiteral("Txlautofrm"), creator(xlautofrm)},
        registered("TProcsetform2"),
        {QStringLiteral("TAutoSaveForm"), creator(AutoSaveForm)},
        {QStringLiteral("TFWHMForm"), creator(FWHMForm)},
        registered("TOxForm"),
        registered("Toxdisp"),
        registered("TScripting"),
        {QStringLiteral("Twst_editor"), creator(wst_editor)},
        registered("TChemdisp"),
        registered("Tcalibrationform"),
        {QStringLiteral("TequiF"), creator(equiF)},
        registered("TFileCtrls"),
        registered("Tttform"),
        registered("TLCHForm"),
        {QStringLiteral("TStabilityF"), creator(StabilityF)},
        registered("TTvdInfo"),
        registered("TirrchartF"),
        {QStringLiteral("TCloseQuintelleF"), creator(core::CloseQuintelleF)},
        registered("TFOSChartF"),
        registered("TFOSSettingsF"),
        {QStringLiteral("TsatdetectF"), creator(core::satdetectF)},
        {QStringLiteral("TsatlogF"), creator(satlogF)},
        registered("TirrSettingsForm"),
        registered("TirrradioSetF"),
        registered("TIrrChartInfoF"),
        {QStringLiteral("TSelectSpectrometerForm"), creator(core::SelectSpectrometerForm)},
        {QStringLiteral("TfrmSelectPort"), creator(core::frmSelectPort)},
        {QStringLiteral("TLaserWavF"), creator(LaserWavF)},
        {QStringLiteral("TFunctionKeyMethodF"), creator(FunctionKeyMethodF)},
        {QStringLiteral("TBaselineCorrectionF"), creator(BaselineCorrectionF)},
        registered("TInitFenlowF"),
        registered("TDetectorTestF"),
        registered("TDetectorDefaultsF"),
        {QStringLiteral("TfrmSetDCP"), creator(core::frmSetDCP)},
        {QStringLiteral("TKR4107_HardwareF"), creator(core::KR4107_HardwareF)},
        {QStringLiteral("TfrmSetFlashes"), creator(core::frmSetFlashes)},
        {QStringLiteral("TfrmSetPWM"), creator(core::frmSetPWM)},
        registered("TfrmSetSaveParam"),
        // The reconnection loop runs while this form is created, before the form itself.
        {QStringLiteral("TfrmExtTrig"),
         [] {
             core::RunReconnectionLoop();
             creator(core::frmExtTrig)();
         }},
        registered("TfrmSVRTvd"),
        registered("TfrmKR4107SVR"),
        registered("TfrmKR4107LIBS"),
        registered("TfrmLIBSProgress"),
        registered("TStrayLightTestForm"),
        registered("TStoreToRamF"),
        registered("TForm3D"),
        registered("TVoltageAlarmForm"),
        {QStringLiteral("TfrmMerge"), creator(core::frmMerge)},
        {QStringLiteral("Tautostart"), creator(autostart)},
    };
    // Registered names with no factory are removed, so CreateForms sees only forms that can be
    // made.
    std::erase_if(forms, [](const FormEntry &form) { return !form.create; });
    return forms;
}

void CreateForms()
{
    // A form whose creation fails on a file or a number is reported; the others are created.
    // The settings files reset on the way are named once, at the end, and so is each folder they
    // name that is gone.
    core::GatherSettingsResets([] {
        core::GatherGoneFolders([] {
            // The forms are created in list order before any application start runs, so starts
            // find the forms already in place.
            for (const FormEntry &entry : FormList())
                platform::RunHandler(entry.create);
            for (const auto &start : g_starts)
                platform::RunHandler([&start] { g_applicationHooks.push_back(start()); });
        });
    });
}

void FreeForms()
{
    // Hooks go first, then pop_back destroys the newest form each time, and only after all forms
    // are gone are the global pointers nulled.
    g_applicationHooks.clear();
    while (!g_forms.empty())
        g_forms.pop_back();
    for (const auto &clear : g_instanceClears)
        clear();
    g_instanceClears.clear();
}

int RunProgram()
{
    // Quitting is tied to Form1's windowClosed signal instead of the last window closing; the
    // queued connection has quit run from the event loop after the signal returns.
    QApplication::setQuitOnLastWindowClosed(false);
    CreateForms();
    int exitCode = 0;
    // With Form1 absent or already closed, the event loop is skipped and the exit code stays 0.
    if (Form1 && !Form1->closed()) {
        QObject::connect(Form1, &TForm1::windowClosed, qApp, &QApplication::quit,
                         Qt::QueuedConnection);
        exitCode = QApplication::exec();
    }
    // Workbooks not yet handed to the user (a log still running) are written now.
    platform::RunHandler([] { platform::xl::AttachOrStart().WriteNewWorkbooks(); });
    FreeForms();
    return exitCode;
}

} // namespace mainwindow
