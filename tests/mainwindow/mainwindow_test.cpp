/*
 * Drives the real main window, TForm1, through its widgets, menu actions and handlers, and checks
 * what it shows and what it writes back. The fixture resets program state around each test and
 * declares virtual instruments before building the window. Time comes from a DrivenClock and
 * dialogs are answered through ScriptedDialogs, so no test waits on a user or on real time. Checks
 * cover the menu bar against the menu tree, two-way sync between the window model and its widgets,
 * validation messages of edits, and cursor stepping and dragging. They also cover zoom, chart
 * pictures judged by counting pixels, and commands that open files, write ini files or switch
 * instrument settings.
 */
#include "core/device/TWLForm.h"
#include "core/settings/displaysettings.h"
#include "desktop_recorder.h"
#include "device_fixture.h"
#include "files/spectrumfile70.h"
#include "mainwindow/chart/Tpeakform.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/peakcursor.h"
#include "mainwindow/commands/mainwindowlogic.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/tools/Tdriftform.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/window/TChannelStatusBar.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainmenu.h"
#include "mainwindow/window/toolbarimages.h"
#include "platform/chart/chart.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "settle.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace mainwindow_test {

using mainwindow::TForm1;
namespace virt = platform::virt;

// Receives what the window hands to the system's file viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order; the help test expects exactly one.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler is given the slot name "open" and Qt invokes it by that name
    // with a QUrl, so the name and signature must stay as they are.
    void open(const QUrl &url) { opened << url; }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // The window is destroyed first and the program state reset afterwards, so the reset never
    // runs under a living window.
    void TearDown() override
    {
        form.reset();
        reset();
    }
    static void reset()
    {
        testsupport::ResetProgramState();
    }

    // The window as the program starts it, with that many virtual instruments (none: simulation).
    void create(int instruments = 0)
    {
        // Instrument i gets serial "WIN<i>", display name "Bench <i>", and a wavelength polynomial
        // of 300 + 200 i nm at pixel 0 plus 0.25 nm per pixel. That puts WIN0 at 300 nm and WIN1
        // at 500 nm, which the wavelength sums in the tests below rely on. All instruments are
        // declared before the window is constructed.
        for (int i = 0; i < instruments; ++i) {
            virt::InstrumentDeclaration instrument;
            instrument.serial = QStringLiteral("WIN%1").arg(i);
            instrument.name = QStringLiteral("Bench %1").arg(i);
            instrument.coefficients = {300.0 + 200 * i, 0.25, 0, 0, 0};
            ASSERT_TRUE(virt::AddInstrument(instrument));
        }
        form = std::make_unique<TForm1>();
        settle();
    }
    static void settle()
    {
        testsupport::Settle(mainwindow::MainChart());
    }
    platform::Chart &chart() { return *form->Chart1; }
    // Mouse events are sent to whichever child widget lies at the centre of the plot area, not to
    // the chart object itself.
    QWidget *surface() { return chart().childAt(chart().plotArea().center()); }
    QToolButton *button(const QString &name) { return qobject_cast<QToolButton *>(form->control(name)); }
    // A widget placed on a QToolBar is shown and hidden through the QAction the bar holds for it.
    // The action is found by matching the bar's widget for each action to the named control; the
    // result is null when the control is not on the bar.
    QAction *toolBarAction(const QString &name)
    {
        for (QAction *a : form->ToolBar1->actions())
            if (form->ToolBar1->widgetForAction(a) == form->control(name))
                return a;
        return nullptr;
    }
    void pressKey(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QWidget *focus = QApplication::focusWidget();
        // Keys go to the focused widget when it belongs to this window, otherwise to the window
        // itself, so a key still reaches the form when focus lies elsewhere.
        QTest::keyClick(focus && focus->window() == form.get() ? focus : form.get(), key, mods);
    }
    // Counts the pixels of area that match. The area is first clipped to the image, so a rectangle
    // reaching past an edge reads no pixel outside it; the bottom and right edges are included.
    static int count(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
    {
        int n = 0;
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += match(image.pixelColor(x, y));
        return n;
    }

    // A fresh working directory for the files a test writes.
    testsupport::TempWorkDir dir;
    // Timers of the window follow this clock, which moves only through advance; the tooltip test
    // relies on that for its 500 ms.
    platform::DrivenClock clock;
    // Answers or records every dialog and message the window would show, matched by its text.
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainWindow, MenuBarFollowsTheMenuTreeItemForItem)
{
    create();
    mainwindow::InitMainUi();  // the resource state
    // Expected index per parent, starting at 0 the first time QHash default-constructs an entry.
    // Each item must therefore sit at exactly its tree position inside its parent's menu,
    // separators included.
    QHash<QString, int> position;
    for (const mainwindow::MenuItemDef &d : mainwindow::MainMenuTree()) {
        QAction *action = form->menuItem(d.name);
        ASSERT_NE(action, nullptr) << d.name.toStdString();
        const QList<QAction *> siblings =
            d.parent.isEmpty() ? form->menuBar()->actions() : form->menuItem(d.parent)->menu()->actions();
        EXPECT_EQ(siblings.indexOf(action), position[d.parent]++) << d.name.toStdString();
        EXPECT_EQ(action->isSeparator(), d.separator) << d.name.toStdString();
        // A separator's "-" only marks it: a separator with a text would show it.
        EXPECT_EQ(action->text(), d.separator ? QString() : d.caption) << d.name.toStdString();
        EXPECT_EQ(action->menu() != nullptr, d.submenu) << d.name.toStdString();
        EXPECT_EQ(action->isVisible(), d.visible) << d.name.toStdString();
        // A hidden action also reports itself disabled.
        EXPECT_EQ(action->isEnabled(), d.enabled && d.visible) << d.name.toStdString();
        EXPECT_EQ(action->isChecked(), d.checked) << d.name.toStdString();
    }
    // Four actions, one per entry of ChartPopupMenuTree.
    EXPECT_EQ(form->PopupMenu1->actions().size(), 4);
}

TEST_F(MainWindow, MenuItemsHaveTheirCaptionsAcceleratorsAndResourceState)
{
    create();
    mainwindow::InitMainUi();
    struct Row {
        const char *parent, *name, *caption;
        // The Alt+key that the caption's '&' marks, compared through QKeySequence::mnemonic;
        // "Displa&y FWHM" gives Alt+Y.
        QKeyCombination accelerator;
        bool visible, checked, enabled;
    };
    const Row rows[] = {
        {"", "File1", "&File", Qt::ALT | Qt::Key_F, true, false, true},
        {"", "EditMenu", "&Edit", Qt::ALT | Qt::Key_E, false, false, true},
        {"", "Setup1", "&Setup", Qt::ALT | Qt::Key_S, true, false, true},
        {"", "View1", "&View", Qt::ALT | Qt::Key_V, true, false, true},
        {"", "Application1", "&Application", Qt::ALT | Qt::Key_A, false, false, true},
        {"", "Help1", "&Help", Qt::ALT | Qt::Key_H, true, false, true},
        {"", "TorvadinInfo1", "&TvdInfo", Qt::ALT | Qt::Key_T, false, false, true},
        {"", "DisplayFWHM1", "Displa&y FWHM", Qt::ALT | Qt::Key_Y, false, false, true},
        {"Save1", "PCS1", "&Background", Qt::ALT | Qt::Key_B, false, false, true},
        {"File1", "Display3DGraph1", "Display &3D Graph", Qt::ALT | Qt::Key_3, false, false, true},
        {"ConvertGraph1", "IncludeHeader1", "&Include ASCII Header", Qt::ALT | Qt::Key_I, true, true, true},
        {"Setup1", "Use16bitADCin14bitmode1", "&Use 16bit ADC in 14bit mode", Qt::ALT | Qt::Key_U, false, false, true},
        {"Options1", "SaveParameters1", "Auto&save Spectra Periodically", Qt::ALT | Qt::Key_S, true, false, true},
        {"FullWidthHalfMax1", "ShowAllFWHMandPeaks1", "Show All F&WHM and Peaks in Table", Qt::ALT | Qt::Key_W, true, false, true},
        {"View1", "GraphicReset1", "Graphic &Reset", Qt::ALT | Qt::Key_R, true, false, true},
        {"View1", "GotoPresetScale1", "Goto &Preset Scale", Qt::ALT | Qt::Key_P, true, false, true},
        {"View1", "InvertXAxis1", "Invert &X-Axis", Qt::ALT | Qt::Key_X, true, false, true},
        {"View1", "EnableGrid1", "&Grid Enable", Qt::ALT | Qt::Key_G, true, false, true},
        {"View1", "ProgressBarEnable1", "Progress &Bar Enable", Qt::ALT | Qt::Key_B, true, false, true},
        {"History1", "StartMeasuring1", "&Start Measuring", Qt::ALT | Qt::Key_S, true, false, false},
        {"Calibration1", "ChangeIntercept1", "&Change Intercept", Qt::ALT | Qt::Key_C, false, false, true},
        {"Help1", "VBScriptHelp", "&VBScript", Qt::ALT | Qt::Key_V, false, false, true},
        {"loadlit", "ArgonNIR1", "&Argon - NIR", Qt::ALT | Qt::Key_A, true, false, true},
        {"", "mDeActivate", "&DeActivate", Qt::ALT | Qt::Key_D, true, false, true},
        {"", "SaveSpectrum1", "Save Spectru&m", Qt::ALT | Qt::Key_M, true, false, true},
    };
    for (const Row &r : rows) {
        QAction *action = form->menuItem(r.name);
        ASSERT_NE(action, nullptr) << r.name;
        const QString parent = QString::fromLatin1(r.parent);
        // Items without a parent may live in the chart popup rather than on the bar, as
        // mDeActivate and SaveSpectrum1 do.
        const bool inPopup = form->PopupMenu1->actions().contains(action);
        if (!parent.isEmpty())
            EXPECT_TRUE(form->menuItem(parent)->menu()->actions().contains(action)) << r.name;
        else
            EXPECT_TRUE(inPopup || form->menuBar()->actions().contains(action)) << r.name;
        EXPECT_EQ(action->text(), r.caption);
        EXPECT_EQ(QKeySequence::mnemonic(action->text()), QKeySequence(r.accelerator)) << r.name;
        EXPECT_EQ(action->isVisible(), r.visible) << r.name;
        EXPECT_EQ(action->isChecked(), r.checked) << r.name;
        EXPECT_EQ(action->isEnabled(), r.enabled && r.visible) << r.name;
    }
}

TEST_F(MainWindow, ImageButtonsShowEachTheirOwnPictureAndTheirHint)
{
    create();
    QList<QImage> pictures;
    for (const mainwindow::ControlDef &d : mainwindow::ToolBarControls()) {
        // Separators have no button. Speed buttons only have to exist; their pictures and hints
        // are not compared.
        if (d.kind == mainwindow::ControlKind::Separator)
            continue;
        SCOPED_TRACE(d.name.toStdString());
        QToolButton *b = button(d.name);
        ASSERT_NE(b, nullptr);
        if (d.kind == mainwindow::ControlKind::SpeedButton)
            continue;
        EXPECT_EQ(b->toolTip(), d.hint);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_TRUE(b->text().isEmpty());
        // Each icon is rendered at 20 x 20 in ARGB32, so sizes, alpha values and whole images can
        // be compared.
        const QImage image = b->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(20, 20));
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                drawn += qAlpha(image.pixel(x, y)) > 128;
        // More than 30 of the 400 pixels must be over half opaque.
        EXPECT_GT(drawn, 30) << "a picture, not a speck";
        // QImage equality compares pixels, so two buttons sharing one picture fail here.
        EXPECT_FALSE(pictures.contains(image)) << "each button a picture of its own";
        pictures << image;
    }
    // Twenty-five image buttons remain once separators and speed buttons are skipped.
    EXPECT_EQ(pictures.size(), 25);
}

TEST_F(MainWindow, WidgetsFollowTheWindowModelAndUserTogglesGoBackToIt)
{
    create();
    core::WindowModel &ui = core::MainUi();
    // What the start-up configuration set reached the widgets.
    EXPECT_TRUE(form->menuItem("Application1")->isVisible());
    EXPECT_FALSE(form->menuItem("QswitchandImageIntensifier1")->isVisible());
    EXPECT_EQ(form->menuItem("Strobeenable1")->text(), "Strobe (Pellucor-XE) Control");
    EXPECT_TRUE(form->windowTitle().contains("NO SPECTROMETER FOUND"));
    EXPECT_EQ(form->StartStopbutton->text(), "Start");
    EXPECT_EQ(form->editAverage->text(), ui.text("editAverage"));

    // Each model change is checked right after it is made, with no settle in between, so the
    // widgets follow the model at once.
    ui.setVisible("ACButton", false);
    EXPECT_FALSE(toolBarAction("ACButton")->isVisible());
    ui.setVisible("ACButton", true);
    EXPECT_TRUE(toolBarAction("ACButton")->isVisible());
    ui.setCaption("StartStopbutton", "Stop");
    EXPECT_EQ(form->StartStopbutton->text(), "Stop");
    ui.setColor("StartStopbutton", Qt::red);
    EXPECT_EQ(form->StartStopbutton->palette().color(QPalette::ButtonText), QColor(Qt::red));
    ui.setText("EditWav", "432.100");
    EXPECT_EQ(form->EditWav->text(), "432.100");
    ui.setEnabled("EditIntTime", false);
    ui.setColor("EditIntTime", QColor(192, 192, 192));
    EXPECT_TRUE(form->EditIntTime->isReadOnly()) << "a disabled edit stays readable";
    EXPECT_EQ(form->EditIntTime->palette().color(QPalette::Base), QColor(192, 192, 192));
    ui.setCaption("TransmittanceMode1", "&Reflectance Mode");
    EXPECT_EQ(form->menuItem("TransmittanceMode1")->text(), "&Reflectance Mode");
    ui.setChecked("UseNonLinearityCorrection1", true);
    EXPECT_TRUE(form->menuItem("UseNonLinearityCorrection1")->isChecked());
    ui.setVisible(core::StatusBarName(3), true);
    EXPECT_TRUE(form->StatusBars[3]->isVisibleTo(form.get()));
    ui.setVisible("Gauge1", true);
    ui.setText("Gauge1", "40");
    EXPECT_TRUE(form->Gauge1->isVisibleTo(form.get()));
    EXPECT_EQ(form->Gauge1->value(), 40);
    ui.setCaption("Form1", "Another title");
    EXPECT_EQ(form->windowTitle(), "Another title");

    // The user's side.
    QTest::keyClicks(form->EditWav, "7");
    EXPECT_EQ(ui.text("EditWav"), form->EditWav->text());
    button("cronoffbtn")->click();
    EXPECT_TRUE(ui.checked("cronoffbtn"));
    EXPECT_TRUE(ui.visible("crleft")) << "its command ran";
    EXPECT_TRUE(toolBarAction("crleft")->isVisible());

    // A menu toggle changes the mark once, through its command.
    const bool grid = ui.checked("EnableGrid1");
    form->menuItem("EnableGrid1")->trigger();
    EXPECT_EQ(ui.checked("EnableGrid1"), !grid);
    EXPECT_EQ(form->menuItem("EnableGrid1")->isChecked(), !grid);
    // The grid command also reaches the chart's left axis.
    EXPECT_EQ(chart().leftAxis().gridVisible(), !grid);
    // IncludeHeader1 starts checked, so one trigger clears it.
    form->menuItem("IncludeHeader1")->trigger();
    EXPECT_FALSE(ui.checked("IncludeHeader1"));
    form->menuItem("PrintBlackandWhite1")->trigger();
    EXPECT_TRUE(form->menuItem("PrintBlackandWhite1")->isChecked());
    // PrintBlackandWhite1 also sets the global print flag, not only the menu mark.
    EXPECT_TRUE(core::global.PrintBlackWhite);
    form->menuItem("ProgressBarEnable1")->trigger();
    EXPECT_TRUE(ui.checked("ProgressBarEnable1"));
}

TEST_F(MainWindow, AnEditIsLeftForAnotherControlNotWhenItsWindowLosesTheFocus)
{
    // One virtual instrument; the message expected at the end quotes the range the edit accepts.
    create(1);
    form->show();
    QApplication::setActiveWindow(form.get());
    form->EditIntTime->setFocus();
    form->EditIntTime->clear();
    QTest::keyClicks(form->EditIntTime, "abc");
    settle();
    // Another window (a timed message the window system activates after all) takes the focus:
    // the edit is not left, so no exit handler shows a message that would take it again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    // While the other window is active, no validation message appears.
    EXPECT_TRUE(dialogs.shown().isEmpty());

    QApplication::setActiveWindow(form.get());
    settle();
    EXPECT_EQ(QApplication::focusWidget(), form->EditIntTime) << "the edit still has the keyboard";
    // Moving focus to another control with TabFocusReason is what leaves the edit, and only then
    // is the bad text reported, quoting the text and the accepted range.
    form->editAverage->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(dialogs.shown(), QStringList{"abc is not a valid value (1.10 to 600000.00)."});
}

TEST_F(MainWindow, ATimeThatIsNoNumberIsToldOnceOnReturnAndLeavingTheEdit)
{
    // Runs once with one instrument and once with two, rebuilding the window from reset state each
    // time.
    for (int instruments : {1, 2}) {
        SCOPED_TRACE(instruments);
        form.reset();
        reset();
        create(instruments);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->EditIntTime->setFocus();
        form->EditIntTime->clear();
        QTest::keyClicks(form->EditIntTime, "abc");
        // Messages shown during setup are cleared, so only those caused by Return and by leaving
        // the edit count.
        dialogs.clear();
        QTest::keyClick(form->EditIntTime, Qt::Key_Return);
        settle();
        form->editAverage->setFocus(Qt::TabFocusReason);
        settle();
        // Return and leaving together give exactly one message, and the edit shows "10.00"
        // afterwards.
        EXPECT_EQ(dialogs.shown(), QStringList{"abc is not a valid value (1.10 to 600000.00)."});
        EXPECT_EQ(form->EditIntTime->text(), "10.00");
    }
}

TEST_F(MainWindow, ArrowKeysStepTheCursorOnlyWhileItIsOn)
{
    create();
    mainwindow::SetBottomAxis(200, 1200);
    mainwindow::SetCursorWavelength(500);
    // With the cursor off an arrow key leaves EditWav at 500.000.
    pressKey(Qt::Key_Left);
    EXPECT_EQ(form->EditWav->text(), "500.000") << "cursor off";

    button("cronoffbtn")->click();
    // Each arrow key moves the cursor by the small step of 0.5 nm: 500 becomes 499.5, then two
    // Right presses bring it to 500.5.
    pressKey(Qt::Key_Left);
    EXPECT_EQ(form->EditWav->text(), "499.500");
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right);
    EXPECT_EQ(form->EditWav->text(), "500.500");
    // F5, with or without Shift, leaves the cursor where it is.
    pressKey(Qt::Key_F5, Qt::ShiftModifier);
    pressKey(Qt::Key_F5);
    EXPECT_EQ(form->EditWav->text(), "500.500");

    // The step buttons act on the press; Ctrl asks for the step first.
    dialogs.answer("Set cursor movement in nm for \"<<\" and \">>\"", platform::mrCancel);
    // The Ctrl-press opens the large-step prompt; cancelled, it still moves by the large step of 5
    // nm, from 500.5 to 495.5. A plain click on crdright moves it back to 500.5.
    QTest::mousePress(button("crdleft"), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(button("crdleft"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(form->EditWav->text(), "495.500");
    QTest::mouseClick(button("crdright"), Qt::LeftButton);
    EXPECT_EQ(form->EditWav->text(), "500.500");
}

// Ctrl on ">" asks for the small step: a step whose text the box would offer next ("0" for
// 1e-300) does not give back is refused, naming the range, and the step in use moves the cursor;
// one that reads back is taken and kept in "curstep.ini".
TEST_F(MainWindow, ACursorStepIsTakenOnlyWhenItsTextReadsBack)
{
    create();
    mainwindow::SetBottomAxis(200, 1200);
    mainwindow::SetCursorWavelength(500);
    button("cronoffbtn")->click();
    const QString prompt = "Set cursor movement in nm for \"<\" and \">\"";
    const auto ctrlClickRight = [&] { QTest::mouseClick(button("crright"), Qt::LeftButton, Qt::ControlModifier); };
    // Both steps are zeroed before reloading, so the pair shows what curstep.ini holds rather than
    // values left in memory. Before any change the file holds 0.5 and 5.0.
    const auto stepsInFile = [&] {
        core::global.CursorStepSmall = core::global.CursorStepLarge = 0;
        core::LoadCurStepIni();
        return std::pair{core::global.CursorStepSmall, core::global.CursorStepLarge};
    };

    dialogs.answer(prompt, platform::mrOk, "1e-300");
    ctrlClickRight();
    // The refused step changes nothing: the cursor moves by the step in use, from 500 to 500.5,
    // and the file keeps 0.5 and 5.0.
    EXPECT_EQ(dialogs.shown(), QStringList({prompt, "1e-300 is not a valid value (above 0)."}));
    EXPECT_EQ(form->EditWav->text(), "500.500");
    EXPECT_EQ(stepsInFile(), std::pair(0.5, 5.0));

    dialogs.clear();
    dialogs.answer(prompt, platform::mrOk, "0.25");
    ctrlClickRight();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    // The prompt offers the step in use with four decimals.
    EXPECT_EQ(dialogs.requests().front().value, "0.5000") << "the step in use offered";
    EXPECT_EQ(dialogs.shown(), QStringList{prompt});
    // The new step is used at once: 500.5 + 0.25 = 500.75.
    EXPECT_EQ(form->EditWav->text(), "500.750");
    EXPECT_EQ(stepsInFile(), std::pair(0.25, 5.0));
}

TEST_F(MainWindow, ThePressNearTheCursorDragsItAndElsewhereZooms)
{
    create(2);
    mainwindow::SetBottomAxis(300, 900);
    button("cronoffbtn")->click();
    mainwindow::SetCursorWavelength(600);
    settle();
    // CursorX is the cursor line's pixel column on the chart.
    const int x = core::global.CursorX;
    const int y = chart().plotArea().center().y();

    // A press 2 pixels from the line starts a cursor drag.
    QTest::mousePress(surface(), Qt::LeftButton, {}, {x + 2, y});
    EXPECT_TRUE(core::global.CursorDragging);
    QTest::mouseMove(surface(), {x + 30, y + 20});
    QTest::mouseMove(surface(), {x + 60, y + 40});
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, {x + 60, y + 40});
    EXPECT_FALSE(core::global.CursorDragging);
    // The line stays where the mouse was released, and the axis keeps its range.
    EXPECT_EQ(core::global.CursorX, x + 60);
    EXPECT_DOUBLE_EQ(chart().bottomAxis().minimum(), 300) << "no zoom while dragging the cursor";
    EXPECT_EQ(form->EditWav->text(), core::MainUi().text("EditWav"));
    settle();
    EXPECT_EQ(core::global.CursorX, x + 60) << "the repaint keeps the line where it was left";

    // Three pixels away the chart's zoom starts; the displayed pixels follow it.
    const int from = x + 63;
    QTest::mousePress(surface(), Qt::LeftButton, {}, {from, y - 50});
    EXPECT_FALSE(core::global.CursorDragging);
    QTest::mouseMove(surface(), {from + 50, y});
    QTest::mouseMove(surface(), {from + 100, y + 50});
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, {from + 100, y + 50});
    const double min = chart().bottomAxis().minimum();
    // The zoom rectangle starts right of the cursor at 600 nm, so the new minimum lies above 600.
    EXPECT_GT(min, 600);
    EXPECT_DOUBLE_EQ(core::global.BottomAxisMinimum, min);
    // Channel 0 starts at 300 nm with 0.25 nm per pixel; a minimum of 650 nm, for example, gives
    // (650 - 300) / 0.25 - 1 = 1399, and the start pixel must lie within one of that.
    EXPECT_NEAR(core::global.DisplayStartPixel[0], (min - 300) / 0.25 - 1, 1);

    // Graphic Reset: the channels' full ranges.
    button("grresetbtn")->click();
    // Graphic Reset spans both channels: from channel 0's start pixel at 300 nm to 500 + 0.25
    // times channel 1's stop pixel.
    EXPECT_EQ(core::global.DisplayStartPixel[0], core::global.MeasConfigs[0].StartPixel);
    EXPECT_DOUBLE_EQ(chart().bottomAxis().minimum(), 300);
    EXPECT_DOUBLE_EQ(chart().bottomAxis().maximum(), 500 + 0.25 * core::global.MeasConfigs[1].StopPixel);
}

TEST_F(MainWindow, RendersTheChannelsCurvesAxisTitlesAndStatusPanels)
{
    create(2);
    core::Global &g = core::global;
    ASSERT_EQ(g.NrOfChannels, 2);
    ASSERT_EQ(g.ChannelActive[0], 1);
    ASSERT_EQ(g.ChannelActive[1], 1);
    // Channel ch peaks at pixel 600 + 500 ch over a base of 1500 + 2000 ch. That is 450 nm on
    // channel 0 and pixel 1100, 775 nm, on channel 1.
    for (int ch = 0; ch < 2; ++ch) {
        for (int p = 0; p < 2048; ++p) {
            const double peak = (p - 600.0 - 500 * ch) / 60.0;
            g.DisplayData[ch][p] = 1500 + 9000 * std::exp(-peak * peak) + 2000 * ch;
        }
        mainwindow::RefillChannelSeries(ch);
    }
    form->AutoscaleYaxis1Click();
    settle();
    g.CursorWavelength = 700;
    // At 700 nm channel 1's pixel is (700 - 500) / 0.25 = 800, five widths of 60 from its peak, so
    // it reads close to its 3500 base; hence "Amplitude: 3" below.
    mainwindow::UpdateCursorStatus();
    // Wide enough for the status panels looked at below.
    form->showNormal();
    // The window is made just wide enough that panel 7 starts 20 pixels inside it.
    form->resize(form->StatusBars[0]->panelRect(7).left() + 20, form->height());
    settle();

    const QImage window = form->grab().toImage();
    const QRect plot = chart().plotArea().translated(chart().mapTo(form.get(), QPoint(0, 0)));
    // A colour matches when its red, green and blue differences from the wanted colour add up to
    // less than 60.
    auto near = [](QColor want) {
        return [want](QColor c) {
            return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60;
        };
    };
    // Each channel's curve must draw more than 300 pixels close to its series colour inside the
    // plot area.
    EXPECT_GT(count(window, plot, near(mainwindow::ChannelSeries(0)->color())), 300);
    EXPECT_GT(count(window, plot, near(mainwindow::ChannelSeries(1)->color())), 300);

    // Axis titles: what changes when they are taken away lies beside and under the plot area.
    const QImage titled = chart().toImage();
    const QRect inner = chart().plotArea();
    chart().leftAxis().setTitle({});
    chart().bottomAxis().setTitle({});
    const QImage untitled = chart().toImage();
    auto differs = [&](const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += titled.pixel(x, y) != untitled.pixel(x, y);
        return n;
    };
    // Strips 25 pixels deep are compared, left of the plot for the left title and along the
    // picture's bottom for the bottom title; more than 20 pixels must differ in each.
    EXPECT_GT(differs(QRect(0, inner.top(), 25, inner.height())), 20) << "left title";
    EXPECT_GT(differs(QRect(inner.left(), titled.height() - 25, inner.width(), 25)), 20) << "bottom title";

    // Status bars: one per active channel, with its name and value at the cursor.
    EXPECT_TRUE(form->StatusBars[0]->isVisible());
    EXPECT_TRUE(form->StatusBars[1]->isVisible());
    EXPECT_FALSE(form->StatusBars[2]->isVisible());
    EXPECT_EQ(core::MainUi().panelText("StatusBarMaster", 0), "Bench 0");
    EXPECT_TRUE(core::MainUi().panelText("StatusBarSlave1", 2).startsWith("Amplitude: 3"));
    for (int ch = 0; ch < 2; ++ch) {
        mainwindow::TChannelStatusBar *bar = form->StatusBars[ch];
        const QPoint origin = bar->mapTo(form.get(), QPoint(0, 0));
        // Panels 0, 2 and 6 must each hold more than 10 dark pixels (lightness under 80), inset 2
        // pixels from the panel edge, so text was drawn in them.
        for (int p : {0, 2, 6})
            EXPECT_GT(count(window, bar->panelRect(p).translated(origin).adjusted(2, 2, -2, -2),
                            [](QColor c) { return c.lightness() < 80; }),
                      10)
                << "channel " << ch << " panel " << p;
    }
}

// Every picture of the main chart, from the window's first paint, before Start and while
// measuring, has its axes labelled along their ranges for the size it is drawn at.
TEST_F(MainWindow, TheChartsAxesAreLabelledAlongTheirRangesFromTheFirstPaint)
{
    struct Drawn {
        QSize size;
        std::vector<double> bottom, left;
    };
    std::vector<Drawn> drawn;
    // The main chart's pictures, looked at from when it is first shown.
    class Watch : public QObject {
    public:
        explicit Watch(std::vector<Drawn> &drawn) : m_drawn(drawn) {}
        bool eventFilter(QObject *object, QEvent *event) override
        {
            auto *chart = qobject_cast<platform::Chart *>(object);
            if (event->type() == QEvent::Show && chart && chart == mainwindow::MainChart() && !m_watched) {
                // Set before connecting, so later Show events of the chart add no second
                // connection and no picture is recorded twice.
                m_watched = true;
                connect(chart, &platform::Chart::afterDraw, this, [this, chart] {
                    const QList<double> bottom = chart->bottomAxis().tickValues();
                    const QList<double> left = chart->leftAxis().tickValues();
                    m_drawn.push_back({chart->size(), {bottom.begin(), bottom.end()}, {left.begin(), left.end()}});
                });
            }
            // Returning false lets every event continue to its object unchanged.
            return false;
        }

    private:
        std::vector<Drawn> &m_drawn;
        bool m_watched = false;
    } watch(drawn);
    // Installed before the window is created, so the chart's very first Show and paint are seen.
    qApp->installEventFilter(&watch);
    create(2);
    // Number of pictures drawn before Start; at least one must exist, and more must follow while
    // measuring.
    const std::size_t stopped = drawn.size();
    form->runHandler("StartStopbuttonClick");
    // Ten steps of 20 ms on the driven clock, each settled, while the measurement runs.
    for (int i = 0; i < 10; ++i) {
        clock.advance(20);
        settle();
    }
    form->runHandler("StartStopbuttonClick");
    // Removed before watch goes out of scope at the end of the test.
    qApp->removeEventFilter(&watch);
    ASSERT_GT(stopped, 0u);
    ASSERT_GT(drawn.size(), stopped) << "pictures while measuring";

    // The instruments' wavelengths: 300 nm at the first pixel of one, 500 + 0.25 x 2047 nm at the
    // last of the other; counts from 0 to 65535. Ticks come at least every quarter of each range,
    // from its first quarter to its last.
    const auto expectAcross = [](const std::vector<double> &ticks, double min, double max) {
        ASSERT_GE(ticks.size(), 4u) << testing::PrintToString(ticks);
        // For the bottom axis the quarter is (1011.75 - 300) / 4, about 177.9 nm, the widest gap
        // allowed between neighbouring ticks.
        const double quarter = (max - min) / 4;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_LE(ticks[i] - ticks[i - 1], quarter) << testing::PrintToString(ticks);
        EXPECT_LE(ticks.front(), min + quarter) << testing::PrintToString(ticks);
        EXPECT_GE(ticks.back(), max - quarter) << testing::PrintToString(ticks);
    };
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const QSize size = drawn[i].size;
        SCOPED_TRACE(QStringLiteral("picture %1, %2 x %3").arg(i).arg(size.width()).arg(size.height()).toStdString());
        expectAcross(drawn[i].bottom, 300, 500 + 0.25 * 2047);
        expectAcross(drawn[i].left, 0, 65535);
    }
}

TEST_F(MainWindow, AltClicksMarkTheLiveCurvesPeaksWithHatchedWidthsAndTheirTexts)
{
    create(2);
    core::Global &g = core::global;
    // Gaussians 60 pixels wide (FWHM 2 x 60 x sqrt(ln 2) = 99.9 pixels of 0.25 nm) at 450 nm on
    // channel 0 and 775 nm on channel 1.
    const double peaks[] = {450, 775};
    for (int ch = 0; ch < 2; ++ch) {
        for (int p = 0; p < 2048; ++p) {
            const double z = (p - 600.0 - 500 * ch) / 60.0;
            g.DisplayData[ch][p] = 9000 * std::exp(-z * z);
        }
        mainwindow::RefillChannelSeries(ch);
    }
    form->AutoscaleYaxis1Click();
    // The FWHM-in-graph option is turned on so the marks are drawn.
    core::MainUi().setChecked("DisplayFWHMinGraphafterselection1", true);
    settle();
    const QRect plot = chart().plotArea();
    for (int ch = 0; ch < 2; ++ch) {
        // Two curves: the dialog asks which one.
        dialogs.then("Width Half Max needs to be calculated", [ch](const platform::DialogRequest &request) {
            auto *peakform = qobject_cast<mainwindow::Tpeakform *>(request.form);
            ASSERT_NE(peakform, nullptr);
            peakform->RadioGroup1->setItemIndex(ch);
        });
        // The press lands 3 nm left of the peak, at the middle height of the plot.
        const QPoint at(chart().bottomAxis().calcPosition(peaks[ch] - 3), plot.center().y());
        QTest::mousePress(surface(), Qt::LeftButton, Qt::AltModifier, at);
        QTest::mouseRelease(surface(), Qt::LeftButton, Qt::AltModifier, at);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
    ASSERT_EQ(g.FwhmMarkCount, 2);
    EXPECT_DOUBLE_EQ(chart().bottomAxis().minimum(), 300) << "no zoom";
    settle();

    const QImage image = chart().toImage();
    auto near = [](QColor want) {
        return [want](QColor c) {
            return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60;
        };
    };
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(g.FwhmMarkSeries[k - 1], k);
        EXPECT_FLOAT_EQ(g.FwhmMarkWavelength[k - 1], static_cast<float>(peaks[k - 1])) << "the peak, not the press";
        int left = 0, right = 0;
        float fwhm = 0;
        ASSERT_TRUE(mainwindow::DrawFwhmMark(k, left, right, fwhm));
        // 2 x 60 x sqrt(ln 2) is about 99.9 pixels, and at 0.25 nm per pixel that gives 24.98 nm.
        EXPECT_NEAR(fwhm, 24.98, 0.05);
        // From 30 pixels below the plot's top down to its middle, the hatched band between left
        // and right must hold more yellow pixels than it has rows.
        const QRect hatched(QPoint(left, plot.top() + 30), QPoint(right - 1, plot.center().y()));
        EXPECT_GT(count(image, hatched, near(Qt::yellow)), hatched.height()) << k;
        // Mark k's text sits in the k-th row of 24 pixels from the plot's top, at the band's left
        // edge, in its curve's colour.
        const QRect text(left, plot.top() + 24 * (k - 1), 120, 24);
        EXPECT_GT(count(image, text, near(mainwindow::ChannelSeries(k - 1)->color())), 100) << k;
    }
}

TEST_F(MainWindow, ScansOfOneEventLoopTurnGiveOneRepaint)
{
    create(2);
    // The scan code reaches the window only through these hooks, so all three must be set.
    ASSERT_TRUE(core::hooks.RefillChannelSeries && core::hooks.RepaintChart && core::hooks.UpdateCursorStatus);
    settle();
    const int before = chart().replotCount();
    // The panel is blanked, so text there later proves the cursor status was drawn again.
    core::MainUi().setPanelText(core::StatusBarName(1), 2, QString());
    // The scan road's chart steps for eight scans in a row.
    for (int scan = 0; scan < 8; ++scan) {
        const int ch = scan % 2;
        core::hooks.RefillChannelSeries(static_cast<uint8_t>(ch));
        core::hooks.RepaintChart();
        core::hooks.UpdateCursorStatus();
    }
    // Eight refills and repaint requests within one turn cause no replot yet.
    EXPECT_EQ(chart().replotCount(), before);
    // The series data is refilled at once, all 2048 points.
    EXPECT_EQ(mainwindow::ChannelSeries(1)->count(), 2048);
    EXPECT_TRUE(core::MainUi().panelText(core::StatusBarName(1), 2).isEmpty()) << "cursor texts wait for the frame";
    settle();
    // One settle gives exactly one replot and the deferred cursor text.
    EXPECT_EQ(chart().replotCount(), before + 1);
    EXPECT_TRUE(core::MainUi().panelText(core::StatusBarName(1), 2).startsWith("Amplitude: "));
}

TEST_F(MainWindow, HelpCommandsOpenTheHelpFilesWithTheSystemsViewerOrSayWhatFailed)
{
    create();
    const QString help = core::global.ProgramDir + "Quintelle7USB2Help.CHM";  // another case of its name
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Messages are accepted automatically, so the failure message does not block the VBScript
    // handler.
    dialogs.acceptMessages(true);
    UrlCatcher catcher;
    // File URLs are routed to the catcher instead of the desktop, for the duration of the two
    // commands.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    form->menuItem("Contents1")->trigger();
    form->runHandler("VBScriptHelpClick");
    QDesktopServices::unsetUrlHandler("file");
    // Only the help file that exists is handed over; the missing vbscrip5.chm gives a message
    // naming its full path.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), help);
    EXPECT_EQ(dialogs.shown(),
              QStringList{"Cannot open \"" + core::global.ProgramDir + "vbscrip5.chm\": there is no such file."});

    testsupport::DesktopRecorder desktop(false);  // no program for it
    form->menuItem("Contents1")->trigger();
    // The recorder still sees the file being handed to the desktop; with no program for it, the
    // message says so.
    EXPECT_EQ(desktop.opened(), QStringList{help});
    EXPECT_EQ(dialogs.shown().last(), "Cannot open \"" + help + "\": no program of the desktop opens it.");
}

TEST_F(MainWindow, MeasureDensityKeepsTheFactorInKIni)
{
    core::Global &g = core::global;
    // ProgramDir points into the temporary directory, so k.ini is written there.
    g.ProgramDir = dir.path() + '/';
    auto kIni = [&] {
        QFile f(dir.file("k.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    // No file: 1 is proposed and written, also when the box is cancelled.
    dialogs.answer("D = k*Log10(1/R), enter k:", platform::mrCancel);
    mainwindow::MeasureDensity();
    EXPECT_TRUE(core::MainUi().checked("MeasureDensity1"));
    EXPECT_EQ(dialogs.requests().back().value, "1.000");
    EXPECT_EQ(dialogs.requests().back().caption, "Enter Slope adjustment factor");
    // The factor is written in this fixed exponent layout with a CR LF ending.
    EXPECT_EQ(kIni(), " 1.00000000000000E+0000\r\n");

    mainwindow::MeasureDensity();  // unchecked: nothing asked
    EXPECT_FALSE(core::MainUi().checked("MeasureDensity1"));

    // A decimal comma is accepted: "2,5" gives 2.5, stored both in the global factor and in k.ini.
    dialogs.answer("enter k", platform::mrOk, "2,5");
    mainwindow::MeasureDensity();
    EXPECT_DOUBLE_EQ(g.DensityFactor, 2.5);
    EXPECT_EQ(kIni(), " 2.50000000000000E+0000\r\n");

    // This call unchecks, so the next one asks again.
    mainwindow::MeasureDensity();
    dialogs.answer("enter k", platform::mrOk, "thick");
    mainwindow::MeasureDensity();
    EXPECT_EQ(dialogs.requests()[dialogs.requests().size() - 2].value, "2.500");
    // Text that is no number is refused with a message naming the full range, and the factor and
    // the file keep 2.5.
    EXPECT_TRUE(dialogs.shown().contains("thick is not a valid value (-1.7E+308 to 1.7E+308)."));
    EXPECT_DOUBLE_EQ(g.DensityFactor, 2.5);
    EXPECT_EQ(kIni(), " 2.50000000000000E+0000\r\n");
}

TEST_F(MainWindow, CorrectionCalibrationAndChannelCommandsRunFromTheirItems)
{
    create(1);
    // Each named handler must be connected in the window, whether or not its item is visible.
    for (const char *handler :
         {"CorrectforDynamicDark1Click", "SubtractSavedDark1Click", "btnSubtractDarkClick", "CheckonOverexposure1Click",
          "UseNonLinearityCorrection1Click", "EnableTemperatureCorrection1Click",
          "WavelengthCalibrationCoefficients1Click", "RestoreOriginalCalibration1Click",
          "StoreCalibrationinEEPROM1Click", "Channel1Click", "ChanbtnClick"})
        EXPECT_TRUE(form->connectedHandlers().contains(handler)) << handler;

    // OK of the calibration dialog computes every pixel's wavelength from the new polynomial.
    core::TWLForm calibration;
    dialogs.then("Wavelength Calibration", [&](const platform::DialogRequest &) {
        calibration.Edit5->setText("310");
        calibration.Edit5->setModified(true);
        calibration.okbtn->click();
    });
    form->menuItem("WavelengthCalibrationCoefficients1")->trigger();
    // Pixel 0 now reads 310 nm and pixel 4 reads 311 nm, so the new start takes effect while the
    // 0.25 nm per pixel is kept.
    EXPECT_EQ(core::global.WavelengthData[0][0], 310.0);
    EXPECT_EQ(core::global.WavelengthData[0][4], 311.0);
}

TEST_F(MainWindow, AboutAndStabilitySettingsRunFromTheirMenuItems)
{
    create(1);
    dialogs.answer("About Quintelle©");
    form->menuItem("About1")->trigger();
    dialogs.answer("Stability Settings", platform::mrCancel);
    form->runHandler("StabilitySettings1Click");  // its item is hidden
    EXPECT_EQ(dialogs.shown(), (QStringList{"About Quintelle©", "Stability Settings"}));
    // stable.ini exists in the program directory after the settings dialog, even though it was
    // cancelled.
    EXPECT_TRUE(QFile::exists(core::global.ProgramDir + "stable.ini"));
}

TEST_F(MainWindow, ChannelSetUpDialogsRunFromTheirItemsAndTheReferenceButtonShowsTheTile)
{
    create(2);
    mainwindow::TssForm smoothing;
    mainwindow::Tdriftform drift;
    mainwindow::Twst_editor editor;
    // answer returns the dialog script itself, so answers can be chained; here both dialogs are
    // cancelled in the order they appear.
    dialogs.answer("Smoothing and Spline", platform::mrCancel).answer("Correct for Drift", platform::mrCancel);
    form->menuItem("SmoothingandSpline1")->trigger();
    form->menuItem("bySpectrometerchannel1")->trigger();
    EXPECT_EQ(dialogs.shown(), (QStringList{"Smoothing and Spline", "Correct for Drift"}));

    // The reference button's picture, rendered at 20 x 20 for comparison.
    const auto picture = [this] { return button("refbtn")->icon().pixmap(20, 20).toImage(); };
    const QImage plain = picture();
    form->menuItem("Tile1")->trigger();
    ASSERT_TRUE(editor.isVisible());
    editor.OKButton->click();
    EXPECT_TRUE(form->menuItem("Tile1")->isChecked());
    // With the tile in use, the button shows toolbar icon 17 for refbtn instead of its plain
    // picture.
    EXPECT_EQ(picture(), mainwindow::ToolBarIcon("refbtn", 17).pixmap(20, 20).toImage());
    EXPECT_NE(picture(), plain);
}

TEST_F(MainWindow, EveryPaintShadesTheIntegralRangesAndUpdatesAVisiblePeakTracer)
{
    create(2);
    mainwindow::Tintegralform integrals;
    mainwindow::TLADForm tracer;
    // Channel 0 (300 nm + 0.25 nm per pixel) peaks at pixel 600, in its counts and on its curve.
    for (int p = 0; p < 2048; ++p)
        core::global.ScopeData[0][p] = core::global.DisplayData[0][p] = 9000 * std::exp(-std::pow((p - 600) / 60.0, 2));
    mainwindow::RefillChannelSeries(0);
    dialogs.then("Integral Range", [&](const platform::DialogRequest &) {
        // The dialog is filled when it opens: range 0 checked, from 400 to 500 nm.
        integrals.CheckBoxes[0]->setChecked(true);
        integrals.EditFroms[0]->setText("400");
        integrals.EditTos[0]->setText("500");
    });
    form->menuItem("Integrals1")->trigger();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    form->runHandler("PeakTracer1Click");  // its item is hidden
    ASSERT_TRUE(tracer.isVisible());
    // A replot is requested and settled, so shading and tracer are drawn by a paint that happens
    // after both were set up.
    chart().requestReplot();
    settle();

    const QImage image = chart().toImage();
    const QRect plot = chart().plotArea();
    const auto green = [](QColor c) { return c.red() < 60 && std::abs(c.green() - 128) < 40 && c.blue() < 60; };
    const int left = chart().bottomAxis().calcPosition(400), right = chart().bottomAxis().calcPosition(500);
    // Green shading must lie between 400 and 500 nm, a few pixels in from each edge, and none must
    // lie right of 500 nm.
    EXPECT_GT(count(image, QRect(QPoint(left + 2, plot.top() + 30), QPoint(right - 3, plot.top() + 80)), green), 100);
    EXPECT_EQ(count(image, QRect(QPoint(right + 3, plot.top() + 30), QPoint(plot.right(), plot.top() + 80)), green), 0);
    // The tracer reads the peak: 9000 counts at pixel 600, which is 300 + 0.25 x 600 = 450 nm.
    EXPECT_EQ(tracer.edtIntensity->text(), "9000.0");
    EXPECT_EQ(tracer.edtPeakWav->text(), "450.00");
}

#include "mainwindow_test.moc"

TEST_F(MainWindow, AdcMenuSwitchesEveryDeviceBetween16And14BitsAndUndoesTheZoom)
{
    create(2);
    core::Global &g = core::global;
    ASSERT_TRUE(core::MainUi().visible("Use16bitADCin14bitmode1"));
    ASSERT_FALSE(core::MainUi().checked("Use16bitADCin14bitmode1"));
    ASSERT_EQ(g.MaxCounts, 65536);
    for (int ch = 0; ch < 2; ++ch) {
        // Only pixels 10 to 20 are measured; all scope data is set to 4000, so the scaling shows
        // exactly on those pixels.
        g.MeasConfigs[ch].StartPixel = 10;
        g.MeasConfigs[ch].StopPixel = 20;
        std::fill(g.ScopeData[ch].begin(), g.ScopeData[ch].end(), 4000.0);
    }
    struct Step {
        bool checked;
        const char *adcCall;
        double inRange;
        int maxCounts;
        double axisMaximum;
    };
    // Switching to 14-bit divides measured counts by 4 (65536 / 16384), so 4000 becomes 1000;
    // switching back multiplies by 4, to 4000. Each step lists the argument sent to every
    // instrument and the expected count ceiling and axis maximum.
    const Step steps[] = {{true, "0", 1000.0, 16384, 16500.0}, {false, "1", 4000.0, 65536, 66000.0}};
    for (const Step &s : steps) {
        // The left axis is zoomed before each toggle, so the toggle has a zoom to undo.
        chart().leftAxis().setMinMax(0, 100);  // zoomed in
        // The call log is cleared, so only this toggle's instrument calls are compared.
        virt::ClearCallLog();
        form->menuItem("Use16bitADCin14bitmode1")->trigger();
        EXPECT_EQ(core::MainUi().checked("Use16bitADCin14bitmode1"), s.checked);
        // One call per instrument, WIN0 then WIN1, each with the same argument.
        EXPECT_EQ(virt::CallLog().filter("QVX_UseHighResAdc"),
                  (QStringList{QStringLiteral("QVX_UseHighResAdc(%1,%2)").arg(virt::Handle("WIN0")).arg(s.adcCall),
                               QStringLiteral("QVX_UseHighResAdc(%1,%2)").arg(virt::Handle("WIN1")).arg(s.adcCall)}));
        EXPECT_EQ(virt::HighResAdcOn("WIN1"), !s.checked);
        EXPECT_EQ(g.HighResAdc, !s.checked);
        EXPECT_EQ(g.HighResAdcActive[0], !s.checked);
        EXPECT_EQ(g.ScopeData[1][10], s.inRange);
        EXPECT_EQ(g.ScopeData[1][20], s.inRange);
        EXPECT_EQ(g.ScopeData[1][21], 4000.0) << "outside the measured pixels";
        EXPECT_EQ(g.MaxCounts, s.maxCounts);
        EXPECT_EQ(g.YAxisMax[0], s.axisMaximum);
        EXPECT_EQ(chart().leftAxis().maximum(), s.axisMaximum) << "the zoom is undone";
    }
}

TEST_F(MainWindow, SavedGraphsThePopupAndTheHoverHintWorkFromTheWindow)
{
    create(1);
    core::Global &g = core::global;
    QDir(dir.path()).mkdir("Data");
    g.DataDir = dir.path() + "/Data/";
    // The comments dialog is suppressed, so the save runs without asking.
    core::MainUi().setChecked("SuppressSaveCommentsDialog1", true);
    for (int p = 0; p < 2048; ++p)
        g.ScopeData[0][p] = 3000;
    files::SaveSpectrumFile(g.DataDir + "A0001.ROH", 0);
    dialogs.answerFiles("Select one or more graphic files to open", {g.DataDir + "A0001.ROH"});
    form->menuItem("DisplaySavedGraph1")->trigger();
    settle();
    EXPECT_TRUE(form->menuItem("DisplaySavedGraph1")->isChecked());
    ASSERT_EQ(chart().titleLines().size(), 1);
    // One title line per displayed file, numbered from 01 with its amplitude.
    EXPECT_TRUE(chart().titleLines()[0].startsWith("01: amp="));
    platform::ChartSeries &graph = *mainwindow::DisplaySeries(0);
    ASSERT_TRUE(graph.visible());
    // The cursor's drawing rewrites the title amplitudes; an unchanged title asks for no repaint.
    button("cronoffbtn")->click();
    settle();
    // Turning the cursor on and off again leaves no replot pending.
    EXPECT_FALSE(chart().replotPending());
    button("cronoffbtn")->click();
    settle();

    // A right click on the graph's curve opens the popup for it.
    const int i = graph.firstVisibleIndex() + 100;
    const QPoint onCurve(graph.calcXPos(i), graph.calcYPos(i));
    form->Chart1ClickSeries(&graph, i, Qt::RightButton, {}, onCurve);
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    // The popup captions name the clicked file and switch to editing its comment.
    EXPECT_EQ(form->menuItem("mDeActivate")->text(), "&DeActivate A0001.ROH");
    EXPECT_EQ(form->menuItem("SaveSpectrum1")->text(), "E&dit Comment");
    form->PopupMenu1->hide();

    // Over a curve: the hand and the curve's title, gone 500 ms later.
    form->Chart1MouseMove({}, onCurve);
    EXPECT_EQ(chart().cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(chart().toolTip(), "A0001.ROH");
    // At 499 ms the hint is still there; at 500 ms it is gone.
    clock.advance(499);
    EXPECT_EQ(chart().toolTip(), "A0001.ROH");
    clock.advance(1);
    EXPECT_EQ(chart().toolTip(), QString());
    // Away from any curve the cursor is the plain arrow again.
    form->Chart1MouseMove({}, chart().plotArea().topLeft() + QPoint(3, 3));
    EXPECT_EQ(chart().cursor().shape(), Qt::ArrowCursor);

    // Start with files of another mode than the measurement's clears them.
    g.FileMode = core::ModeIrradiance;
    form->runHandler("StartStopbuttonClick");
    EXPECT_FALSE(form->menuItem("DisplaySavedGraph1")->isChecked());
    EXPECT_TRUE(chart().titleLines().isEmpty());
    EXPECT_FALSE(graph.visible()) << "no curve stays for a cleared slot";
    // The second Start/Stop stops the measurement the first one started.
    form->runHandler("StartStopbuttonClick");
}

} // namespace mainwindow_test
