/*
 * Creates the program's forms from a fixed list and keeps ownership of them in g_forms, while each
 * entry sets its global pointer for the rest of the program. It then runs the Qt event loop, tied
 * to the main window, and frees the forms afterwards. Each creation runs through
 * platform::RunHandler, so a failing entry does not stop the entries after it. Creation order
 * matters: the main window comes first, and the reconnection loop runs just before frmExtTrig.
 */
#include "mainwindow/mainblock.h"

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
#include "mainwindow/TAutoSaveForm.h"
#include "mainwindow/TFWHMForm.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/TPassWordForm.h"
#include "mainwindow/TSaveDialog.h"
#include "mainwindow/TStabilityF.h"
#include "mainwindow/TVScaleXY.h"
#include "mainwindow/Tautostart.h"
#include "mainwindow/Tdriftform.h"
#include "mainwindow/Tpeakform.h"
#include "mainwindow/TsatlogF.h"
#include "mainwindow/TssForm.h"
#include "mainwindow/Twst_editor.h"
#include "mainwindow/Txlautofrm.h"
#include "platform/application.h"
#include "platform/workbook/workbook.h"

#include <QApplication>
#include <QWidget>
#include <memory>

namespace mainwindow {

namespace {

// Owns each created form; the vector's order is creation order, which FreeForms undoes from the
// back.
std::vector<std::unique_ptr<QWidget>> g_forms;

// The global pointer is captured by reference, so the returned function sets it when it is called,
// not when FormList builds the list. The pointer is set before the form is moved into g_forms.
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
    // The list is rebuilt on each call; a form is made only when an entry's create function is
    // called.
    return {
        {QStringLiteral("TForm1"), creator(Form1)},
        {QStringLiteral("TPassWordForm"), creator(PassWordForm)},
        {QStringLiteral("TChannelF"), creator(core::ChannelF)},
        {QStringLiteral("TWLForm"), creator(core::WLForm)},
        {QStringLiteral("Terrorf"), creator(core::errorf)},
        {QStringLiteral("TssForm"), creator(ssForm)},
        {QStringLiteral("TVScaleXY"), creator(VScaleXY)},
        {QStringLiteral("Tpeakform"), creator(peakform)},
        {QStringLiteral("TSaveDialog"), creator(SaveDialog)},
        {QStringLiteral("Tdriftform"), creator(driftform)},
        {QStringLiteral("TExttrigF"), creator(core::ExttrigF)},
        {QStringLiteral("Txlautofrm"), creator(xlautofrm)},
        {QStringLiteral("TAutoSaveForm"), creator(AutoSaveForm)},
        {QStringLiteral("TFWHMForm"), creator(FWHMForm)},
        {QStringLiteral("Twst_editor"), creator(wst_editor)},
        {QStringLiteral("TStabilityF"), creator(StabilityF)},
        {QStringLiteral("TCloseQuintelleF"), creator(core::CloseQuintelleF)},
        {QStringLiteral("TsatdetectF"), creator(core::satdetectF)},
        {QStringLiteral("TsatlogF"), creator(satlogF)},
        {QStringLiteral("TSelectSpectrometerForm"), creator(core::SelectSpectrometerForm)},
        {QStringLiteral("TfrmSelectPort"), creator(core::frmSelectPort)},
        {QStringLiteral("TfrmSetDCP"), creator(core::frmSetDCP)},
        {QStringLiteral("TKR4107_HardwareF"), creator(core::KR4107_HardwareF)},
        {QStringLiteral("TfrmSetFlashes"), creator(core::frmSetFlashes)},
        {QStringLiteral("TfrmSetPWM"), creator(core::frmSetPWM)},
        // The reconnection loop runs while this form is created, before the form itself.
        {QStringLiteral("TfrmExtTrig"),
         [] {
             core::RunReconnectionLoop();
             creator(core::frmExtTrig)();
         }},
        {QStringLiteral("TfrmMerge"), creator(core::frmMerge)},
        {QStringLiteral("Tautostart"), creator(autostart)},
    };
}

void CreateForms()
{
    // A form whose creation fails on a file or a number is reported; the others are created.
    for (const FormEntry &entry : FormList())
        platform::RunHandler(entry.create);
}

void FreeForms()
{
    // Popping from the back destroys forms in reverse creation order, so later forms go while
    // earlier ones still exist.
    while (!g_forms.empty())
        g_forms.pop_back();
}

int RunProgram()
{
    // Closing or hiding other windows must not end the loop; only the main window's windowClosed
    // quits it.
    QApplication::setQuitOnLastWindowClosed(false);
    CreateForms();
    int exitCode = 0;
    // If the main window was not created, or closed itself during creation, the loop is skipped
    // and the exit code stays 0.
    if (Form1 && !Form1->closed()) {
        // Queued, so quit runs only after the close handling has returned.
        QObject::connect(Form1, &TForm1::windowClosed, qApp, &QApplication::quit,
                         Qt::QueuedConnection);
        exitCode = QApplication::exec();
    }
    // Workbooks not yet handed to the user (a log still running) are written now.
    platform::RunHandler([] { platform::xl::AttachOrStart().WriteNewWorkbooks(); });
    // Forms stay alive until the workbooks above have been written.
    FreeForms();
    return exitCode;
}

} // namespace mainwindow
