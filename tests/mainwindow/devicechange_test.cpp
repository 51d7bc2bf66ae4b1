#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "program_fixture.h"
#include "state/global.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace devicechange_test {

using core::global;
using core::MainUi;
using mainwindow::Form1;
namespace virt = platform::virt;

// Two instruments in the real main window; instruments go and come back as the user unplugs and
// plugs them in.
class DeviceChangeProgram : public testsupport::ProgramFixture {
protected:
    void startTwo()
    {
        ASSERT_TRUE(virt::AddInstrument(instrument("A")));
        ASSERT_TRUE(virt::AddInstrument(instrument("B")));
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        run("StartStopbuttonClick");
        pass(60);
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    template <typename Widget>
    static Widget *control(const char *name)
    {
        return qobject_cast<Widget *>(Form1->control(QString::fromLatin1(name)));
    }
    static QString gone(const char *serial)
    {
        return QStringLiteral("Spectrometer \"Bench %1\" (serial number %1) disconnected").arg(serial);
    }

    // Tool bar, chart and status bars all show scope mode, the mode in force, with the range
    // of the 16-bit counts the instruments measure.
    static void expectScopeShown()
    {
        EXPECT_EQ(global.MeasMode, core::ModeScope);
        EXPECT_TRUE(control<QToolButton>("Scopebutton")->isChecked());
        EXPECT_FALSE(control<QToolButton>("Absbutton")->isChecked());
        const platform::ChartAxis &axis = mainwindow::MainChart()->leftAxis();
        EXPECT_EQ(axis.title(), "Counts");
        EXPECT_EQ(axis.minimum(), -100);
        EXPECT_EQ(axis.maximum(), 66000);
        for (int ch = 0; ch < global.NrOfChannels; ++ch)
            EXPECT_TRUE(MainUi().panelText(core::StatusBarName(ch), 1).endsWith(".ROH")) << "channel " << ch;
    }
};

// In absorbance, B unplugged and plugged back: with "to All" ticked while measuring, and
// unticked after a Stop.
TEST_F(DeviceChangeProgram, TheWindowShowsTheModeInForceAndToAllAsTheUserLeftIt)
{
    struct Case {
        bool toAll;
        bool measuring;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.toAll ? "to All ticked, measuring" : "to All unticked, stopped");
        TearDown();
        SetUp();
        startTwo();
        if (!c.toAll) {
            dialogs.then("frmSetDCP", {}, platform::mrCancel);
            control<QCheckBox>("chkAll")->click();
        }
        dialogs.answer("Dark data has been saved for: Bench A Bench B");
        run("Dark1Click");
        pass(40);
        dialogs.answer("Reference data has been saved for: Bench A Bench B");
        run("Reference1Click");
        pass(40);
        run("AbsorbanceMode1Click");
        pass(40);
        if (!c.measuring)
            run("StartStopbuttonClick");
        ASSERT_TRUE(control<QToolButton>("Absbutton")->isChecked());
        ASSERT_EQ(control<QCheckBox>("chkAll")->isChecked(), c.toAll);

        // The dark and reference are gone with the device change: scope, and everywhere.
        dialogs.answer(gone("B"));
        ASSERT_TRUE(virt::Unplug("B"));
        pass(500);
        EXPECT_EQ(global.NrOfChannels, 1);
        expectScopeShown();
        EXPECT_FALSE(control<QLineEdit>("EditIntTime")->isReadOnly()) << "one channel: its own edits";
        EXPECT_EQ(MainUi().element("EditIntTime").color, QColor()) << "in the window colour";

        ASSERT_TRUE(virt::Plug("B"));
        pass(500);
        EXPECT_EQ(global.NrOfChannels, 2);
        expectScopeShown();
        EXPECT_EQ(control<QCheckBox>("chkAll")->isChecked(), c.toAll);
        EXPECT_EQ(control<QLineEdit>("EditIntTime")->isReadOnly(), !c.toAll);
        EXPECT_EQ(control<QLineEdit>("editAverage")->isReadOnly(), !c.toAll);
        EXPECT_EQ(MainUi().visible("btnDCP"), !c.toAll);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), c.measuring ? "Stop" : "Start");
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// Both pulled out at once: each is named, "Spectrometer disconnected" comes once and nothing is
// started on no device. They are put back while the first box is open; their return is taken
// when the removal is done.
TEST_F(DeviceChangeProgram, BothGoingAtOnceAreNamedAndTheLastOneGoingIsToldOnce)
{
    startTwo();
    dialogs.clear();
    dialogs.then(gone("A"), [](const platform::DialogRequest &) {
        ASSERT_TRUE(virt::Plug("A"));
        ASSERT_TRUE(virt::Plug("B"));
        pass(300);
    });
    dialogs.answer(gone("B"));
    dialogs.answer("Spectrometer disconnected");
    ASSERT_TRUE(virt::Unplug("A"));
    ASSERT_TRUE(virt::Unplug("B"));
    pass(500);

    EXPECT_EQ(dialogs.shown().join('\n').toStdString(),
              QStringList({gone("A"), gone("B"), "Spectrometer disconnected"}).join('\n').toStdString());
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(global.NrOfChannels, 2) << "both back";
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(global.ChannelActive[1], 1);
    expectScopeShown();
}

} // namespace devicechange_test
