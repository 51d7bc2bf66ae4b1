#pragma once
// A fresh program state for tests with virtual instruments: shared state, hooks and window
// model reset, a fresh settings folder, the driven clock, scripted dialogs, and a main-window
// stand-in that forwards driver messages to the core's handlers.
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Virtual instruments, shared state, hooks and the window model back to their start.
void ResetProgramState();
// The window model as the main window lays it down at start.
void ResetWindowModel();
// A window element name nobody laid down fails the running test.
void FailOnUnknownElements();

// Receives the messages the driver posts to the main window and hands them to the core's
// handlers; like the application object, it catches what a handler throws.
class MessageWindow : public QObject {
public:
    std::function<void(unsigned message, platform::WPARAM, platform::LPARAM)> onMessage;
    int scanMessages = 0;
    QStringList errors;
    bool event(QEvent *e) override;
};

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The start-up sequence of the main window: detection, run-state reset, arrays, window.
    static void StartUp();
    static platform::virt::InstrumentDeclaration instrument(const QString &serial, int comPort = 0);
    // Adds the instruments and finds them as the program does at start.
    void detect(const std::vector<platform::virt::InstrumentDeclaration> &declarations);
    // Driver calls logged so far that start with prefix.
    static QStringList calls(const QString &prefix);

    MessageWindow window;
    TempWorkDir dir;
    platform::DrivenClock clock{1000};
    ScriptedDialogs dialogs;
};

} // namespace testsupport
