#include "mainwindow/mainblock.h"

#include "core/acquisition/TfrmSetDCP.h"
#include "core/device/TCloseQuintelleF.h"
#include "core/device/Terrorf.h"
#include "core/device/TfrmSelectPort.h"
#include "core/device/reconnect.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/TVScaleXY.h"
#include "mainwindow/Txlautofrm.h"
#include "platform/application.h"
#include "platform/workbook/workbook.h"

#include <QApplication>
#include <QWidget>
#include <memory>

namespace mainwindow {

namespace {

std::vector<std::unique_ptr<QWidget>> g_forms;

template <typename Form>
std::function<void()> creator(Form *&instance)
{
    return [&instance] {
        auto form = std::make_unique<Form>();
        instance = form.get();
        g_forms.push_back(std::move(form));
    };
}

} // namespace

std::vector<FormEntry> FormList()
{
    return {
        {QStringLiteral("TForm1"), creator(Form1)},
        {QStringLiteral("Terrorf"), creator(core::errorf)},
        {QStringLiteral("TVScaleXY"), creator(VScaleXY)},
        {QStringLiteral("Txlautofrm"), creator(xlautofrm)},
        {QStringLiteral("TCloseQuintelleF"), creator(core::CloseQuintelleF)},
        {QStringLiteral("TfrmSelectPort"), creator(core::frmSelectPort)},
        {QStringLiteral("TfrmSetDCP"), creator(core::frmSetDCP)},
        // The reconnection loop runs while this form is created.
        {QStringLiteral("TfrmExtTrig"), [] { core::RunReconnectionLoop(); }},
    };
}

void CreateForms()
{
    for (const FormEntry &entry : FormList())
        entry.create();
}

void FreeForms()
{
    while (!g_forms.empty())
        g_forms.pop_back();
}

int RunProgram()
{
    QApplication::setQuitOnLastWindowClosed(false);
    CreateForms();
    int exitCode = 0;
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
