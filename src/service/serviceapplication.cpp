#include "service/serviceapplication.h"

#include "mainwindow/TForm1.h"
#include "mainwindow/mainblock.h"
#include "platform/dialogs.h"
#include "service/TKalform.h"

namespace service {

int ServiceApplicationEntry::RunDetectorTest()
{
    return platform::mrCancel;
}

namespace {

core::HookRegistration start()
{
    static ServiceApplicationEntry entry;
    if (mainwindow::Form1)
        mainwindow::Form1->entries().service = &entry;
    return {};
}

} // namespace

void RegisterService()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("TKalform"), mainwindow::FactoryOf<TKalform>());
    mainwindow::RegisterApplicationStart(start);
}

} // namespace service
