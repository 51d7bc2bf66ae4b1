/*
 * Main window that, when built, publishes itself as Form1, as the main window handle and through
 * the close hook. It then shows a splash, detects spectrometers, prepares measurement state and
 * shows itself maximized. Window messages are routed to closing or device-change handling, and the
 * first close event closes the devices.
 */
#include "mainwindow/TForm1.h"

#include "core/TWelcomeF.h"
#include "core/detection.h"
#include "core/devicechange.h"
#include "core/runstate.h"
#include "core/windowconfig.h"
#include "platform/application.h"
#include "core/windowmodel.h"
#include "core/global.h"
#include "core/program.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <cfenv>

namespace mainwindow {

TForm1 *Form1 = nullptr;

using core::global;

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    Form1 = this;
    core::SetMainWindowHandle(this);
    // The hook captures this window; the destructor clears it, and clears the two globals only
    // while they still point here.
    core::hooks.CloseMainWindow = [this] { close(); };
    setObjectName(QStringLiteral("Form1"));
    // Created before FormCreate, which writes its first value.
    editAverage = new QLineEdit(this);
    editAverage->setObjectName(QStringLiteral("editAverage"));
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
    if (core::MainWindowHandle() == this)
        core::SetMainWindowHandle(nullptr);
    core::hooks.CloseMainWindow = nullptr;
}

void TForm1::FormCreate()
{
    // Floating-point exceptions masked, rounding to nearest: a division by zero gives an
    // infinity, an invalid operation a NaN.
    fedisableexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);

    m_splash = new core::TWelcomeF(this);
    m_splash->setWindowTitle(core::ProgramTitle());
    m_splash->show();
    platform::Delay(1);

    setWindowTitle(core::ProgramTitle());

    global.CurrentAverages = 1;
    editAverage->setText(QStringLiteral("1"));

    core::DetectSpectrometers(m_splash);
    core::ResetMeasurementState();
    core::AllocateSpectrumArrays();
    core::ConfigureMainWindow(true);

    showMaximized();
    platform::Delay(1000);
    // m_splash is a QPointer, so it is null once the splash has been destroyed, and close is then
    // skipped.
    if (m_splash)
        m_splash->close();
}

bool TForm1::event(QEvent *e)
{
    if (const auto *m = platform::AsWindowMessage(e)) {
        switch (m->message) {
        case platform::WM_CLOSE:
            close();
            break;
        case platform::WM_DEVICECHANGE:
            core::OnDeviceChange(m->wParam, m->lParam);
            break;
        default:
            break;
        }
        // Every window message is consumed here, even those with no case, and none reaches
        // QMainWindow::event.
        return true;
    }
    return QMainWindow::event(e);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // m_closed lets the devices close only on the first close event; windowClosed is emitted on
    // every one.
    if (!m_closed) {
        m_closed = true;
        platform::RunHandler([] { core::CloseDevices(); });
    }
    QMainWindow::closeEvent(event);
    emit windowClosed();
}

} // namespace mainwindow
