#include "platform/tabcontrol.h"

#include "platform/application.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>

namespace platform {

class TabStripBar : public QTabBar {
public:
    explicit TabStripBar(QWidget *parent) : QTabBar(parent)
    {
        // A click on a tab takes the focus, as the system's tab controls do.
        setFocusPolicy(Qt::StrongFocus);
        setExpanding(false);
        setMouseTracking(true);
    }

    std::function<void(const QPoint &pos)> moved;
    // Draws a tab's caption; false: the style draws it.
    std::function<bool(QPainter &painter, int index, const QRect &rect, bool active)> drawCaption;

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (moved)
            moved(event->position().toPoint());
        QTabBar::mouseMoveEvent(event);
    }
};

namespace {

// The application's style, with the captions of one strip's tabs left to the strip's owner.
class TabCaptionStyle : public QProxyStyle {
public:
    TabCaptionStyle(TabStripBar *bar, QObject *owner)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_bar(bar)
    {
        setParent(owner);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
        if (element == CE_TabBarTabLabel && tab && widget == m_bar && m_bar->drawCaption) {
            const int index = tab->tabIndex >= 0 ? tab->tabIndex : m_bar->tabAt(tab->rect.center());
            painter->save();
            const bool drawn =
                m_bar->drawCaption(*painter, index, tab->rect, tab->state.testFlag(State_Selected));
            painter->restore();
            if (drawn)
                return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    TabStripBar *m_bar;
};

// Eats the mouse press on its way to the control that took the focus, once: a refused leave
// must not also click there. Gone at the next turn of the event loop whatever comes.
class RefusedPressEater : public QObject {
public:
    explicit RefusedPressEater(QObject *application) : QObject(application)
    {
        application->installEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!receiver->isWidgetType()
            || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
            return false;
        parent()->removeEventFilter(this);
        event->accept();
        return true;
    }
};

} // namespace

TabStrip::TabStrip(QWidget *body, QWidget *parent) : QWidget(parent), m_bar(new TabStripBar(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(body, 1);
    setFocusProxy(m_bar);
    connect(m_bar, &QTabBar::currentChanged, this, &TabStrip::barChanged);
}

int TabStrip::count() const
{
    return m_bar->count();
}

QString TabStrip::tabText(int index) const
{
    return m_bar->tabText(index);
}

QColor TabStrip::tabTextColor(int index) const
{
    return m_bar->tabTextColor(index);
}

void TabStrip::setTabTextColor(int index, const QColor &color)
{
    m_bar->setTabTextColor(index, color);
}

void TabStrip::appendTab(const QString &caption)
{
    {
        QScopedValueRollback quiet(m_quiet, true);
        m_bar->addTab(caption);
    }
    m_index = m_bar->currentIndex();
}

void TabStrip::setTabIndex(int index)
{
    if (index >= 0 && index < count())
        moveTo(index);
}

bool TabStrip::selectTab(int index)
{
    if (index >= 0 && index < count())
        m_bar->setCurrentIndex(index);
    return index == m_index;
}

void TabStrip::barChanged(int target)
{
    if (m_quiet)
        return;
    const int current = m_index;
    // The strip shows the current tab until the change is allowed.
    setBarQuietly(current);
    // What the owner's events throw is reported here, before it would cross Qt's frames; it
    // refuses the change.
    bool allowed = !OnChanging;
    if (OnChanging)
        RunHandler([&] {
            bool allowChange = true;
            OnChanging(current, target, allowChange);
            allowed = allowChange;
        });
    if (!allowed)
        return;
    moveTo(target);
    if (OnChange)
        RunHandler(OnChange);
}

void TabStrip::setBarQuietly(int index)
{
    QScopedValueRollback quiet(m_quiet, true);
    m_bar->setCurrentIndex(index);
}

void TabStrip::moveTo(int index)
{
    setBarQuietly(index);
    m_index = index;
    showTab(index);
}

void TabStrip::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab from the strip or any control in the body, round the tabs.
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tabKey || !event->modifiers().testFlag(Qt::ControlModifier) || count() < 2) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool back = event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier);
    selectTab((m_index + (back ? count() - 1 : 1)) % count());
}

TabControl::TabControl(QWidget *parent) : TabControl(new QFrame, parent) {}

TabControl::TabControl(QFrame *area, QWidget *parent) : TabStrip(area, parent), m_area(area)
{
    m_area->setFrameShape(QFrame::StyledPanel);
    connect(qApp, &QApplication::focusChanged, this, &TabControl::focusMoved);
}

TabControl::~TabControl()
{
    // Deleting the children moves the focus when this part of the control is gone already.
    disconnect(qApp, nullptr, this, nullptr);
}

void TabControl::addTab(const QString &caption)
{
    appendTab(caption);
}

QWidget *TabControl::area() const
{
    return m_area;
}

void TabControl::focusMoved(QWidget *old, QWidget *now)
{
    if (!OnExit || !old || !now || now->window() != window())
        return;
    const auto inside = [this](const QWidget *w) { return w == this || isAncestorOf(w); };
    // A control hidden or disabled under the focus is no leave: the user moved nothing.
    if (!inside(old) || inside(now) || !old->isVisible() || !old->isEnabled())
        return;
    // Read before the check: it may show a message, and the button is up when that is closed.
    const bool pressed = QGuiApplication::mouseButtons() != Qt::NoButton;
    bool allowed = false; // also when the check throws (reported here, as in barChanged)
    RunHandler([&] {
        bool allowExit = true;
        OnExit(allowExit);
        allowed = allowExit;
    });
    if (allowed)
        return;
    bar()->setFocus(Qt::OtherFocusReason);
    if (pressed)
        new RefusedPressEater(qApp);
}

PageControl::PageControl(QWidget *parent) : PageControl(new QStackedWidget, parent) {}

PageControl::PageControl(QStackedWidget *pages, QWidget *parent) : TabStrip(pages, parent), m_pages(pages)
{
    m_pages->setFrameShape(QFrame::StyledPanel);
    bar()->moved = [this](const QPoint &pos) {
        if (OnMouseMove)
            RunHandler([&] { OnMouseMove(bar()->mapTo(this, pos)); });
    };
    bar()->drawCaption = [this](QPainter &painter, int index, const QRect &rect, bool active) {
        if (!OnDrawTab)
            return false;
        RunHandler([&] { OnDrawTab(painter, index, rect, active); });
        return true;
    };
    bar()->setStyle(new TabCaptionStyle(bar(), this));
}

QWidget *PageControl::addPage(const QString &caption)
{
    auto *page = new QWidget;
    m_pages->addWidget(page);
    appendTab(caption);
    return page;
}

QWidget *PageControl::page(int index) const
{
    return m_pages->widget(index);
}

int PageControl::indexOfTabAt(const QPoint &pos) const
{
    return bar()->tabAt(bar()->mapFrom(this, pos));
}

void PageControl::showTab(int index)
{
    m_pages->setCurrentIndex(index);
}

} // namespace platform
