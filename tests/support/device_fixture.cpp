/*
 * Resets the program to its starting state between device tests and feeds driver messages to the
 * core. ResetProgramState clears the virtual instruments, shared state, hooks and window model,
 * and DeviceFixture calls it in both SetUp and TearDown. SetUp registers the fixture's
 * MessageWindow as the main window, so device-change and scan-ready messages reach OnDeviceChange
 * and OnScanReady. detect runs detection, then empties the call log so calls() lists only what the
 * test causes.
 */
#include "core/acquisition/scanready.h"
#include "core/device/detection.h"
#include "core/device/devicechange.h"
#include "core/device/runstate.h"
#include "core/device/windowconfig.h"
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"

#include <exception>

namespace testsupport {

namespace virt = platform::virt;

// Events other than window messages go to QObject. When onMessage is set it takes every window
// message in place of the core handlers, and scanMessages is then not counted. An exception from a
// handler is stored in errors instead of leaving event().
bool MessageWindow::event(QEvent *e)
{
    const auto *m = platform::AsWindowMessage(e);
    if (!m)
        return QObject::event(e);
    if (onMessage) {
        onMessage(m->message, m->wParam, m->lParam);
        return true;
    }
    try {
        if (m->message == platform::WM_DEVICECHANGE) {
            core::OnDeviceChange(m->wParam, m->lParam);
        } else if (m->message == platform::WM_SCANREADY) {
            // Counted before the handler runs, so a scan whose handling throws is still counted.
            ++scanMessages;
            core::OnScanReady(m->wParam, m->lParam, m->number);
        }
    } catch (const std::exception &error) {
        errors << QString::fromStdString(error.what());
    }
    return true;
}

void ResetProgramState()
{
    virt::Reset();
    core::global = core::Global{};
    core::hooks = core::Hooks{};
    ResetWindowModel();
}

void FailOnUnknownElements()
{
    // ADD_FAILURE does not stop the test, so the test goes on after the unknown name is reported.
    core::WindowModel::setUnknownNameHandler(
        [](const QString &name) { ADD_FAILURE() << "the window has no element \"" << name.toStdString() << '"'; });
}

void ResetWindowModel()
{
    core::MainUi().clear();
    mainwindow::InitMainUi();
}

void DeviceFixture::StartUp()
{
    // The main window's start order: detection, then measurement state reset, array allocation and
    // window configuration.
    core::DetectSpectrometers(nullptr);
    core::ResetMeasurementState();
    core::AllocateSpectrumArrays();
    core::ConfigureMainWindow(true);
}

void DeviceFixture::SetUp()
{
    ResetProgramState();
    core::SetMainWindowHandle(&window);
}

void DeviceFixture::TearDown()
{
    ResetProgramState();
    // Cleared because the window is destroyed together with the fixture.
    core::SetMainWindowHandle(nullptr);
}

virt::InstrumentDeclaration DeviceFixture::instrument(const QString &serial, int comPort)
{
    virt::InstrumentDeclaration s;
    s.serial = serial;
    s.name = "Bench " + serial;
    s.comPort = comPort;
    return s;
}

void DeviceFixture::detect(const std::vector<virt::InstrumentDeclaration> &declarations)
{
    for (const auto &s : declarations)
        ASSERT_TRUE(virt::AddInstrument(s));
    core::DetectSpectrometers(nullptr);
    // Clearing here keeps detection's own driver calls out of calls().
    virt::ClearCallLog();
}

QStringList DeviceFixture::calls(const QString &prefix)
{
    QStringList out;
    for (const QString &c : virt::CallLog())
        if (c.startsWith(prefix))
            out << c;
    return out;
}

} // namespace testsupport
