#include "device_fixture.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TStoreToRamF.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace storetoramstamps_test {

using core::global;
namespace virt = platform::virt;

// The whole program on the real clock: the instruments' own thread times the scans, whatever the
// window thread does meanwhile.
class StoreToRamRealClock : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ResetProgramState(); }
    void TearDown() override
    {
        mainwindow::FreeForms();
        testsupport::ResetProgramState();
        core::SetMainWindowHandle(nullptr);
    }
    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
};

// 5 scans at 15.25 ms recorded while the program is busy for twice the block's time: the block
// says when its scans were taken, 15.25 ms apart, in the time axis and in the comment files.
TEST_F(StoreToRamRealClock, ABlockRecordedWhileTheProgramIsBusyKeepsTheInstrumentsPace)
{
    ASSERT_FALSE(platform::ClockIsDriven());
    modes::RegisterModes();
    virt::InstrumentDeclaration left;
    left.serial = "Left";
    ASSERT_TRUE(virt::AddInstrument(left));
    mainwindow::CreateForms();
    mainwindow::Form1->runHandler(QStringLiteral("StoreToRamMenuClick"));
    ASSERT_NE(modes::StoreToRamF, nullptr);
    modes::TStoreToRamF &ram = *modes::StoreToRamF;
    ram.NrofRamscans->setText("5");
    ram.EdtIntTime->setText("15.25");
    ram.StartButton1->click();
    ASSERT_TRUE(ram.Recording());

    ASSERT_TRUE(virt::HoldUntil("Left", 2 * 5 * 15.25));
    QElapsedTimer guard;
    guard.start();
    while (ram.Recording() && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ASSERT_FALSE(ram.Recording());
    ASSERT_EQ(global.StoreToRamCount, 5);

    const double times[] = {0, 15.25, 30.5, 45.75, 61};
    ASSERT_EQ(ram.FastLineSeries2->count(), 5);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(ram.FastLineSeries2->x(s), times[s]) << "scan " << s + 1;

    const QString folder = dir.file("scans");
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs.answerFiles("", {folder + "/run.roh"});
    ram.SaveBtn->click();
    const char *const micros[] = {"         0\r\n", "     15250\r\n", "     30500\r\n", "     45750\r\n",
                                  "     61000\r\n"};
    for (int s = 0; s < 5; ++s) {
        QFile comment(folder + QStringLiteral("/run0000%1.rcm").arg(s + 1));
        ASSERT_TRUE(comment.open(QIODevice::ReadOnly)) << comment.fileName().toStdString();
        EXPECT_EQ(comment.readAll(), QByteArray(micros[s])) << "scan " << s + 1;
    }
}

} // namespace storetoramstamps_test
