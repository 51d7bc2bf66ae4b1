#include "device_fixture.h"

#include "core/detection.h"
#include "core/devicechange.h"

namespace testsupport {

namespace virt = platform::virt;

bool MessageWindow::event(QEvent *e)
{
    if (const auto *m = platform::AsWindowMessage(e)) {
        if (onMessage)
            onMessage(m->message, m->wParam, m->lParam);
        else if (m->message == platform::WM_DEVICECHANGE)
            core::OnDeviceChange(m->wParam, m->lParam);
        return true;
    }
    return QObject::event(e);
}

void DeviceFixture::ResetProgramState()
{
    virt::Reset();
    core::global = core::Global{};
    core::hooks = core::Hooks{};
    core::MainUi().clear();
}

void DeviceFixture::SetUp()
{
    ResetProgramState();
    core::SetMainWindowHandle(&window);
}

void DeviceFixture::TearDown()
{
    ResetProgramState();
    core::SetMainWindowHandle(nullptr);
}

virt::InstrumentSpec DeviceFixture::instrument(const QString &serial, int comPort)
{
    virt::InstrumentSpec s;
    s.serial = serial;
    s.name = "Bench " + serial;
    s.comPort = comPort;
    return s;
}

void DeviceFixture::detect(const std::vector<virt::InstrumentSpec> &specs)
{
    for (const auto &s : specs)
        ASSERT_TRUE(virt::AddInstrument(s));
    core::DetectSpectrometers(nullptr);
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
