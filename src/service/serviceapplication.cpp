/*
 * Connects the service tools to the main window. RegisterService hands the service form classes to
 * the main block by name and adds a start step. That start step gives the main window one
 * ServiceApplicationEntry that lives for the rest of the program. The entry's methods open the
 * detector test, stray-light and bench windows held by the form pointers, and pass the expected
 * widths on to the bench information code.
 */
#include "service/serviceapplication.h"

#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "service/TDetectorDefaultsF.h"
#include "service/TDetectorTestF.h"
#include "service/TKalform.h"
#include "service/TStrayLightTestForm.h"
#include "service/TTvdInfo.h"
#include "service/TfrmKR4107SVR.h"
#include "service/TfrmSVRTvd.h"
#include "service/benchinfo.h"
#include "state/global.h"
#include "state/hooks.h"

#include <QScopeGuard>

namespace service {

// The detector test window, modal: while it is shown the scans of channel 0 go to its step. A
// window that cannot be prepared (the production share missing) is reported and not shown.
int ServiceApplicationEntry::RunDetectorTest()
{
    TDetectorTestF *form = DetectorTestF;
    // Without a created form, the result is cancel and nothing is shown.
    if (!form)
        return platform::mrCancel;
    bool prepared = false;
    // prepared becomes true only after FormShow has returned inside RunHandler, so a preparation
    // that stops early leaves the window unshown.
    platform::RunHandler([form, &prepared] {
        form->FormShow();
        prepared = true;
    });
    if (!prepared)
        return platform::mrCancel;
    core::HookRegistration step;
    // The step hook is installed only once the window is prepared, and it is held in a local until
    // this method returns, which spans the whole modal loop.
    step.install(&core::Hooks::DetectorTestProcessData, [form] { form->detectoru_processdata(); });
    core::global.DetectorTestVisible = true;
    // The guard clears the flag on every way out of this method, including an exception from
    // ShowModal.
    const auto hidden = qScopeGuard([] { core::global.DetectorTestVisible = false; });
    return platform::ShowModal(form, form->windowTitle());
}

void ServiceApplicationEntry::ShowStraylightTest()
{
    TStrayLightTestForm *form = StrayLightTestForm;
    if (!form)
        return;
    // FormShow runs only for a hidden window, so a window that is already open is brought to the
    // front without being prepared again.
    if (!form->isVisible())
        form->FormShow();
    form->show();
    form->raise();
    form->activateWindow();
}

void ServiceApplicationEntry::ShowTvdInfo()
{
    TTvdInfo *form = TvdInfo;
    if (!form)
        return;
    form->show();
    form->raise();
    form->activateWindow();
}

int16_t ServiceApplicationEntry::GetExpectedFWHM(double &fiberFWHM, double &slitFWHM)
{
    return service::GetExpectedFWHM(fiberFWHM, slitFWHM);
}

namespace {

core::HookRegistration start()
{
    // Static, so the address handed to the main window stays valid for the whole program.
    static ServiceApplicationEntry entry;
    // Without a main window the entry is not registered.
    if (mainwindow::Form1)
        mainwindow::Form1->entries().service = &entry;
    return {};
}

} // namespace

void RegisterService()
{
    static bool registered = false;
    // Repeated calls return here, so the forms and the start step are registered only once.
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("TKalform"), mainwindow::FactoryOf<TKalform>());
    mainwindow::RegisterForm(QStringLiteral("TDetectorTestF"), mainwindow::FactoryOf<TDetectorTestF>());
    mainwindow::RegisterForm(QStringLiteral("TDetectorDefaultsF"), mainwindow::FactoryOf<TDetectorDefaultsF>());
    mainwindow::RegisterForm(QStringLiteral("TStrayLightTestForm"), mainwindow::FactoryOf<TStrayLightTestForm>());
    mainwindow::RegisterForm(QStringLiteral("TTvdInfo"), mainwindow::FactoryOf<TTvdInfo>());
    mainwindow::RegisterForm(QStringLiteral("TfrmSVRTvd"), mainwindow::FactoryOf<TfrmSVRTvd>());
    mainwindow::RegisterForm(QStringLiteral("TfrmKR4107SVR"), mainwindow::FactoryOf<TfrmKR4107SVR>());
    mainwindow::RegisterApplicationStart(start);
}

} // namespace service
