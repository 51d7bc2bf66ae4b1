#include "colour/colourapplication.h"
#include "core/device/TfrmSelectPort.h"
#include "device_fixture.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/winmsg.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

namespace colourapplication_test {

class ColourApplication : public testsupport::DeviceFixture {};

// A first start without instruments: the results files the colour forms name when they are made
// are in the data folder, and nothing of them in the start folder.
TEST_F(ColourApplication, AFirstStartInSimulationNamesItsResultsFilesInTheDataFolder)
{
    colour::RegisterColour();
    dialogs.then("frmSelectPort", [](const platform::DialogRequest &) { core::frmSelectPort->setItemIndex(2); });
    QTimer poster;
    QObject::connect(&poster, &QTimer::timeout, [&] {
        if (mainwindow::Form1 && mainwindow::Form1->isVisible() && QThread::currentThread()->loopLevel() > 0) {
            poster.stop();
            platform::PostMessage(mainwindow::Form1, platform::WM_CLOSE, 0, 0);
        }
    });
    poster.start(5);
    EXPECT_EQ(mainwindow::RunProgram(), 0);

    const QString data = QDir::currentPath() + "/data/";
    EXPECT_TRUE(QFile::exists(data + "labhcxyz.txt"));
    EXPECT_FALSE(QFile::exists(dir.file("labhcxyz.txt")));
    EXPECT_EQ(kit::ReadTextLines(dir.file("colchrt.ini")).value(22), data + "labhcxyz.txt");
    EXPECT_TRUE(kit::ReadTextLines(dir.file("cootime.ini")).contains(data + "CooTime.dat"));
}

} // namespace colourapplication_test
