/*
 * Drives the tab controls the way a user would. Clicks, wheel notches and key presses go through
 * QTest to the QTabBar found inside the control, while the OnChanging, OnChange, OnExit,
 * OnMouseMove and OnDrawTab handlers record what they were asked. TabForm builds a window whose
 * shared area holds two edits, with an OK button below, so the focus can move inside the control
 * and out of it. Each check reads both the control's tabIndex and the strip's currentIndex, so a
 * refused change must leave both on the old tab. ScriptedDialogs answers the message that a
 * throwing handler raises.
 */
#include "platform/tabcontrol.h"

#include "pixels.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace tabcontrol_test {

using platform::PageControl;
using platform::TabControl;
using platform::TabStrip;

QTabBar *strip(const TabStrip &control)
{
    // findChild returns the first QTabBar below the control, so this relies on the control holding
    // a single strip.
    return control.findChild<QTabBar *>();
}

void clickTab(const TabStrip &control, int index)
{
    // The centre of the tab's rectangle is in the strip's own coordinates, so the press lands on
    // that tab whatever size the style gives the tabs.
    QTest::mouseClick(strip(control), Qt::LeftButton, {}, strip(control)->tabRect(index).center());
}

// One notch of the wheel over the strip, towards the user: the next tab.
void wheelTowards(const TabStrip &control)
{
    QTabBar *bar = strip(control);
    const QPointF at = bar->tabRect(0).center();
    QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so the control has answered by the time this
    // returns.
    QApplication::sendEvent(bar, &wheel);
}

// A form with a function tab strip: two edits in the shared area, OK below it.
struct TabForm {
    // Three tabs, F1 to F3, leave index 0 current. The edits go into tabs->area(), the part shared
    // by all tabs, and OK sits outside the control. The window is shown and activated so that
    // focus changes and key clicks reach the widgets.
    TabForm()
    {
        auto *layout = new QVBoxLayout(&window);
        tabs = new TabControl;
        for (const char *caption : {"F1", "F2", "F3"})
            tabs->addTab(caption);
        auto *area = new QVBoxLayout(tabs->area());
        edit1 = new QLineEdit;
        edit2 = new QLineEdit;
        area->addWidget(edit1);
        area->addWidget(edit2);
        ok = new QPushButton("OK");
        layout->addWidget(tabs);
        layout->addWidget(ok);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QWidget window;
    TabControl *tabs;
    QLineEdit *edit1;
    QLineEdit *edit2;
    QPushButton *ok;
};

// One call of OnChanging: the tab it moves from and to, with what tabIndex() and the strip read
// during the call. The defaulted == lets EXPECT_EQ compare whole vectors of these.
struct Asked {
    int current, target;
    int tabIndex, shown; // the control's and the strip's tab while asked
    bool operator==(const Asked &) const = default;
};

// gtest finds this by argument lookup and uses it to print Asked values in failure messages.
void PrintTo(const Asked &a, std::ostream *os)
{
    *os << a.current << " -> " << a.target << " (tabIndex " << a.tabIndex << ", strip " << a.shown << ")";
}

TEST(TabControl, EveryWayOfChangingTheTabAsksFirstAndARefusalChangesNothing)
{
    TabForm form;
    std::vector<Asked> asked;
    bool allow = false;
    std::vector<int> changed;
    // Records each question with both indexes as read inside the call, which must still show the
    // old tab, then answers with the current value of allow.
    form.tabs->OnChanging = [&](int current, int target, bool &allowChange) {
        EXPECT_TRUE(allowChange) << "comes in allowed";
        asked.push_back({current, target, form.tabs->tabIndex(), strip(*form.tabs)->currentIndex()});
        allowChange = allow;
    };
    // OnChange reads tabIndex(), so each entry shows the tab in force once the change is made.
    form.tabs->OnChange = [&] { changed.push_back(form.tabs->tabIndex()); };

    struct Way {
        const char *name;
        std::function<void()> act;
        int target; // from the first of three tabs
    };
    // Each way starts on tab 0 of three. The keyboard ways first put the focus on the strip or on
    // an edit in the area, because the keys go to QApplication::focusWidget().
    const Way ways[] = {
        {"click on the third tab", [&] { clickTab(*form.tabs, 2); }, 2},
        {"wheel over the strip", [&] { wheelTowards(*form.tabs); }, 1},
        {"Right on the strip",
         [&] {
             form.tabs->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
         },
         1},
        {"Ctrl+Tab in the area",
         [&] {
             form.edit2->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
         },
         1},
        {"Ctrl+Shift+Tab in the area, round to the last",
         [&] {
             // From the first tab, Ctrl+Shift+Tab wraps round, so the target is 2, the last of
             // three.
             form.edit1->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                             Qt::ControlModifier | Qt::ShiftModifier);
         },
         2},
        {"selectTab", [&] { form.tabs->selectTab(2); }, 2},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // setTabIndex never asks, as the end of this test shows, so resetting to 0 adds nothing to
        // asked or changed.
        form.tabs->setTabIndex(0);
        asked.clear();
        changed.clear();

        allow = false;
        way.act();
        // Refused: exactly one question, from 0 to the target, with both indexes reading 0 at the
        // time. Afterwards neither the control nor the strip has moved, and OnChange did not fire.
        EXPECT_EQ(asked, (std::vector<Asked>{{0, way.target, 0, 0}}));
        EXPECT_EQ(form.tabs->tabIndex(), 0);
        EXPECT_EQ(strip(*form.tabs)->currentIndex(), 0);
        EXPECT_TRUE(changed.empty());

        allow = true;
        // The same act, now allowed, asks an identical second question. The change then lands on
        // both indexes, and OnChange fires once with the new tab.
        way.act();
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked.back(), (Asked{0, way.target, 0, 0}));
        EXPECT_EQ(form.tabs->tabIndex(), way.target);
        EXPECT_EQ(strip(*form.tabs)->currentIndex(), way.target);
        EXPECT_EQ(changed, std::vector<int>{way.target});
    }

    asked.clear();
    changed.clear();
    form.tabs->setTabIndex(1);
    form.tabs->setTabIndex(7); // no such tab
    EXPECT_EQ(form.tabs->tabIndex(), 1);
    EXPECT_EQ(strip(*form.tabs)->currentIndex(), 1);
    EXPECT_TRUE(asked.empty() && changed.empty()) << "code sets the tab without asking";
    // selectTab returns whether the tab ends up current: true for the tab already current and
    // false for -1, neither of which asks.
    EXPECT_TRUE(form.tabs->selectTab(1)) << "already current";
    EXPECT_FALSE(form.tabs->selectTab(-1));
    EXPECT_TRUE(asked.empty() && changed.empty());
}

TEST(TabControl, ChangingThatThrowsLeavesTheTab)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.answer("not a valid integer");
    TabForm form;
    // A throwing OnChanging counts as a refusal. The scripted dialog's answer matches the
    // exception text, and the tab stays on 0 with no OnChange.
    form.tabs->OnChanging = [](int, int, bool &) { throw std::runtime_error("'1.5' is not a valid integer value"); };
    bool changed = false;
    form.tabs->OnChange = [&] { changed = true; };
    clickTab(*form.tabs, 1);
    EXPECT_EQ(dialogs.unanswered(), 0u) << "reported at the handler's boundary";
    EXPECT_EQ(form.tabs->tabIndex(), 0);
    EXPECT_EQ(strip(*form.tabs)->currentIndex(), 0);
    EXPECT_FALSE(changed);
}

TEST(TabControl, ALeaveRefusedPutsTheFocusBackOnTheStrip)
{
    testsupport::ScriptedDialogs dialogs;
    TabForm form;
    int checks = 0;
    bool allow = false;
    // OnExit is asked only when the focus leaves the control and its area for somewhere else. A
    // refusal puts the focus on the strip, not back on the edit that had it.
    form.tabs->OnExit = [&](bool &allowExit) {
        EXPECT_TRUE(allowExit) << "comes in allowed";
        ++checks;
        allowExit = allow;
    };
    QSignalSpy okClicked(form.ok, &QPushButton::clicked);

    form.edit1->setFocus();
    QTest::keyClick(form.edit1, Qt::Key_Tab);
    EXPECT_TRUE(form.edit2->hasFocus());
    clickTab(*form.tabs, 1);
    EXPECT_TRUE(form.tabs->hasFocus());
    EXPECT_EQ(checks, 0) << "moves within the control and its area are no leave";

    form.edit2->setFocus();
    QTest::keyClick(form.edit2, Qt::Key_Tab);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(form.tabs->hasFocus()) << "Tab towards OK, refused";

    form.edit2->setFocus();
    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(form.tabs->hasFocus()) << "a click on OK, refused";
    EXPECT_EQ(okClicked.count(), 0) << "the refused press does not click";
    // Drains pending events before the next step, so nothing queued by this click spills into it.
    QCoreApplication::processEvents();

    allow = true;
    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(form.ok->hasFocus());
    EXPECT_EQ(okClicked.count(), 1);
    QCoreApplication::processEvents();

    // The refusal is on again, and the hide below must still not ask.
    allow = false;
    form.edit2->setFocus();
    form.edit2->hide();
    EXPECT_FALSE(form.tabs->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(checks, 3) << "the focused control went away: the user left nothing";
    form.edit2->show();

    form.edit1->setFocus();
    // A throwing OnExit is reported through the scripted dialog and treated as a refusal, so OK is
    // not clicked and okClicked stays at 1.
    form.tabs->OnExit = [&](bool &) {
        ++checks;
        throw std::runtime_error("'1.5' is not a valid integer value");
    };
    dialogs.answer("not a valid integer");
    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(dialogs.unanswered(), 0u) << "reported at the handler's boundary";
    EXPECT_TRUE(form.tabs->hasFocus()) << "a check that throws refuses";
    EXPECT_EQ(okClicked.count(), 1);
    QCoreApplication::processEvents();

    // Its controls going move the focus out: the control is no longer there to check.
    form.edit1->setFocus();
    // form.tabs and both edits are gone after this, and the form is not used again.
    delete form.tabs;
    EXPECT_EQ(checks, 4);
}

TEST(PageControl, PagesFollowAllowedChangesAndTheTabUnderTheMouseIsKnown)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pages = new PageControl;
    layout->addWidget(pages);
    std::vector<QLineEdit *> edits;
    for (const char *caption : {"Calibration", "Irradiance Chart", "Irradiance Time Series", "Auto Adjust"})
        edits.push_back(new QLineEdit(pages->addPage(caption)));
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(2), "Irradiance Time Series");

    // The tab under the mouse refuses: the third is locked.
    int hot = -1;
    // indexOfTabAt takes positions in the control's coordinates, as the loop at the end checks, so
    // hot follows the tab under the pointer.
    pages->OnMouseMove = [&](const QPoint &pos) { hot = pages->indexOfTabAt(pos); };
    // Two conditions: a click relies on hot being 2, while Ctrl+Tab from tab 1 is refused through
    // its target, 2.
    pages->OnChanging = [&](int, int target, bool &allowChange) { allowChange = hot != 2 && target != 2; };
    int changes = 0;
    pages->OnChange = [&] { ++changes; };
    // Returns the index of the only visible page, -1 if none is visible and -2 if more than one
    // is, so a result of i proves that exactly page i shows.
    const auto shown = [&] {
        int index = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->page(i)->isVisible())
                index = index == -1 ? i : -2;
        return index;
    };
    EXPECT_EQ(shown(), 0);

    QTabBar *bar = strip(*pages);
    // Moving the pointer first sets hot to 2, so the OnChanging of the following click sees it.
    QTest::mouseMove(bar, bar->tabRect(2).center());
    EXPECT_EQ(hot, 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(pages->tabIndex(), 0);
    EXPECT_EQ(shown(), 0);

    QTest::mouseMove(bar, bar->tabRect(1).center());
    EXPECT_EQ(hot, 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(pages->tabIndex(), 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(changes, 1);

    edits[1]->setFocus();
    QTest::keyClick(edits[1], Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->tabIndex(), 1) << "the keyboard towards the locked tab, refused";
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(changes, 1);

    // setTabIndex does not ask, so it reaches tab 3 past the locked one and shows page 3, yet
    // changes stays at 1.
    pages->setTabIndex(3);
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(changes, 1);

    // Tab positions in the control's coordinates, and none over the page.
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(pages->indexOfTabAt(bar->mapTo(pages, bar->tabRect(i).center())), i);
    // Point (5, 5) inside page 3, mapped to the control, lies below the strip and finds no tab.
    EXPECT_EQ(pages->indexOfTabAt(pages->page(3)->mapTo(pages, QPoint(5, 5))), -1);
}

// The style's own drawing leaves dark caption pixels in every tab. Once OnDrawTab is set, the
// control calls it for each tab in place of the caption, passing the tab rectangle in strip
// coordinates and whether the tab is current.
TEST(PageControl, TheOwnerDrawsTheTabCaptions)
{
    PageControl pages;
    for (const char *caption : {"Calibration", "Irradiance Chart", "Irradiance Time Series"})
        pages.addPage(caption);
    pages.setTabIndex(1);
    pages.resize(500, 200);
    pages.show();
    QTabBar *bar = strip(pages);
    // Lightness runs 0 to 255. Below 60 counts as caption ink, and more than 10 such pixels in a
    // tab means text was drawn.
    const auto dark = [](QColor c) { return c.lightness() < 60; };
    const QImage styled = bar->grab().toImage();
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(testsupport::CountPixels(styled, bar->tabRect(i), dark), 10) << "the style's caption " << i;

    struct Drawn {
        int index;
        QRect rect;
        bool active;
        bool operator==(const Drawn &) const = default;
    };
    std::vector<Drawn> drawn;
    pages.OnDrawTab = [&](QPainter &painter, int index, const QRect &rect, bool active) {
        drawn.push_back({index, rect, active});
        if (index == 2)
            painter.fillRect(rect.x() + 4, rect.y() + 2, 10, 6, Qt::red);
    };
    // grab() repaints the strip, and that repaint is what calls OnDrawTab.
    const QImage owned = bar->grab().toImage();
    // Sorting by index keeps the comparison independent of the order in which the tabs were
    // painted.
    std::sort(drawn.begin(), drawn.end(), [](const Drawn &a, const Drawn &b) { return a.index < b.index; });
    EXPECT_EQ(drawn, (std::vector<Drawn>{{0, bar->tabRect(0), false},
                                         {1, bar->tabRect(1), true},
                                         {2, bar->tabRect(2), false}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(testsupport::CountPixels(owned, bar->tabRect(i), dark), 0) << "no caption of the style " << i;
    const QRect red(bar->tabRect(2).topLeft() + QPoint(4, 2), QSize(10, 6));
    // 10 by 6 is 60 pixels, all red at the tab's top left plus (4, 2). So the painter works in the
    // strip's coordinates, and nothing covers the fill afterwards.
    EXPECT_EQ(testsupport::CountPixels(owned, red, [](QColor c) { return c == Qt::red; }), 60);
}

} // namespace tabcontrol_test
