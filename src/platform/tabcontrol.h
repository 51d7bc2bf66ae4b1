#pragma once
// Tab controls whose changes the owner may refuse. Every change of tab by the user (a click, the
// wheel, the arrow keys on the strip, Ctrl+Tab and Ctrl+Shift+Tab anywhere in the control) and by
// selectTab asks OnChanging first; while it is asked the strip still shows the current tab.
//
// - TabControl: one strip over one shared area, whose controls show the data of the current
//   tab; and the leave check OnExit.
// - PageControl: one page for each tab; the tab under the mouse, and tab captions drawn by the
//   owner.
//
// Events are plain std::function members, called synchronously on the GUI thread; an empty one
// is not called. What an event throws is reported in the standard error box, as at a handler's
// boundary, and refuses for OnChanging and OnExit:
// - OnChanging(current, target, allowChange): asked before a change; allowChange comes in true
//   and tabIndex() is still current. Refused, nothing changes.
// - OnChange(): after an allowed change; the target is current and its page shown.
// - TabControl::OnExit(allowExit): the focus moved from the control or its area to another
//   control of the same window. Refused, the focus goes back to the tab strip and the mouse press
//   that moved it goes no further.
// - PageControl::OnMouseMove(pos): the mouse moved over the strip; pos in the control's
//   coordinates (indexOfTabAt(pos) is the tab under it).
// - PageControl::OnDrawTab(painter, index, rect, active): draws the caption of a tab; while it
//   is set the strip draws only the tabs' shapes. rect is the tab in the painter's coordinates;
//   active: the current tab.
#include <QColor>
#include <QWidget>
#include <functional>

class QFrame;
class QStackedWidget;

namespace platform {

class TabStripBar;

// What both controls share: the strip over a body, and its refusable changes.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    int count() const;
    QString tabText(int index) const;
    // The colour of a tab's caption; an invalid colour gives back the style's own.
    QColor tabTextColor(int index) const;
    void setTabTextColor(int index, const QColor &color);

    // The current tab, -1 while there is none.
    int tabIndex() const { return m_index; }
    // Makes a tab current as code does: nothing is asked or reported. Ignored outside the tabs.
    void setTabIndex(int index);
    // Changes the tab as the user does: asks OnChanging, reports OnChange. False when the tab
    // is not current afterwards.
    bool selectTab(int index);

    std::function<void(int current, int target, bool &allowChange)> OnChanging;
    std::function<void()> OnChange;

protected:
    TabStrip(QWidget *body, QWidget *parent);
    void appendTab(const QString &caption);
    TabStripBar *bar() const { return m_bar; }
    // Shows the tab's page, if the body has pages.
    virtual void showTab(int index) {}
    void keyPressEvent(QKeyEvent *event) override;

private:
    void barChanged(int target);
    void setBarQuietly(int index);
    void moveTo(int index);

    TabStripBar *m_bar;
    int m_index = -1;
    bool m_quiet = false;
};

class TabControl : public TabStrip {
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);
    ~TabControl() override;

    void addTab(const QString &caption);
    // The area below the strip, shared by every tab: the owner lays its controls out in it.
    QWidget *area() const;

    std::function<void(bool &allowExit)> OnExit;

private:
    TabControl(QFrame *area, QWidget *parent);
    void focusMoved(QWidget *old, QWidget *now);

    QFrame *m_area;
};

class PageControl : public TabStrip {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    // A new empty page with its tab: the owner lays its controls out in it.
    QWidget *addPage(const QString &caption);
    QWidget *page(int index) const;
    // The tab at pos (the control's coordinates), -1 where there is none.
    int indexOfTabAt(const QPoint &pos) const;

    std::function<void(const QPoint &pos)> OnMouseMove;
    std::function<void(QPainter &painter, int index, const QRect &rect, bool active)> OnDrawTab;

protected:
    void showTab(int index) override;

private:
    PageControl(QStackedWidget *pages, QWidget *parent);

    QStackedWidget *m_pages;
};

} // namespace platform
