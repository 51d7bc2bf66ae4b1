/*
 * Holds the main window's state by component name: a hash of UiElement, plus status bar panel
 * texts and widths kept in separate hashes keyed by bar name. A lookup that misses a name goes
 * through known(), which reports names never laid down by define() to one process-wide handler.
 * Reads of such names get a shared default element, and writes to them do nothing. Setters emit
 * changed() only when a field really differs, while panel changes skip changed() and go to the
 * watchers registered for that bar. MainUi() hands out one static model, and the main window
 * handle is a plain global pointer.
 */
#include "state/windowmodel.h"

#include <algorithm>
#include <array>

namespace core {

namespace {

// The handler lives in a function-local static, so setUnknownNameHandler replaces it for every
// model; an empty handler silences the reports, because known() tests it before calling.
WindowModel::UnknownNameHandler &unknownNameHandler()
{
    static WindowModel::UnknownNameHandler handler = [](const QString &name) {
        qWarning("The window has no element \"%s\"", qUtf8Printable(name));
    };
    return handler;
}

} // namespace

void WindowModel::setUnknownNameHandler(UnknownNameHandler handler)
{
    unknownNameHandler() = std::move(handler);
}

// element() and edit() call this only after their own lookup misses, so each failed lookup is
// reported once.
bool WindowModel::known(const QString &name) const
{
    if (m_elements.contains(name))
        return true;
    if (unknownNameHandler())
        unknownNameHandler()(name);
    return false;
}

const UiElement &WindowModel::element(const QString &name) const
{
    // One default element shared by all misses; the reference returned for an unknown name stays
    // valid for the program's life.
    static const UiElement defaults;
    const auto it = m_elements.constFind(name);
    if (it != m_elements.constEnd())
        return *it;
    known(name);
    return defaults;
}

UiElement *WindowModel::edit(const QString &name)
{
    const auto it = m_elements.find(name);
    if (it != m_elements.end())
        return &*it;
    known(name);
    return nullptr;
}

// Writes through a pointer to member; an unknown name or an unchanged value returns before
// changed() is emitted, so listeners see only real changes.
template <typename T>
void WindowModel::assign(const QString &name, T UiElement::*field, const T &value)
{
    UiElement *e = edit(name);
    if (!e || e->*field == value)
        return;
    e->*field = value;
    emit changed(name);
}

void WindowModel::setVisible(const QString &name, bool on) { assign(name, &UiElement::visible, on); }
void WindowModel::setEnabled(const QString &name, bool on) { assign(name, &UiElement::enabled, on); }
void WindowModel::setChecked(const QString &name, bool on) { assign(name, &UiElement::checked, on); }

// For an unknown name checked() reads the default false, so this returns true although nothing is
// stored.
bool WindowModel::toggleChecked(const QString &name)
{
    const bool on = !checked(name);
    setChecked(name, on);
    return on;
}

void WindowModel::setCaption(const QString &name, const QString &c) { assign(name, &UiElement::caption, c); }
void WindowModel::setText(const QString &name, const QString &t) { assign(name, &UiElement::text, t); }
void WindowModel::setHint(const QString &name, const QString &h) { assign(name, &UiElement::hint, h); }
void WindowModel::setColor(const QString &name, const QColor &c) { assign(name, &UiElement::color, c); }
void WindowModel::setImage(const QString &name, int image) { assign(name, &UiElement::image, image); }

// Unlike the setters, this replaces any existing element and emits changed() even when nothing
// differs.
void WindowModel::define(const QString &name, const UiElement &element)
{
    m_elements.insert(name, element);
    emit changed(name);
}

QString WindowModel::panelText(const QString &bar, int panel) const
{
    if (!known(bar))
        return {};
    const QStringList panels = m_panels.value(bar);
    return panel >= 0 && panel < panels.size() ? panels[panel] : QString();
}

void WindowModel::setPanelText(const QString &bar, int panel, const QString &text)
{
    if (panel < 0 || !known(bar))
        return;
    // The list grows with empty strings up to the index: setting panel 5 first leaves panels 0 to
    // 4 empty.
    QStringList &panels = m_panels[bar];
    while (panels.size() <= panel)
        panels.append(QString());
    QString &slot = panels[panel];
    if (slot == text)
        return;
    // Panels change with every scan: the text is copied into the panel's own storage, which is
    // kept, rather than shared with the caller's.
    if (slot.isDetached() && slot.capacity() >= text.size()) {
        slot.resize(text.size());
        std::copy(text.cbegin(), text.cend(), slot.begin());
    } else {
        // A fresh buffer of at least 32 characters, so later short texts can be copied in place
        // without a new allocation.
        QString own;
        own.reserve(std::max<qsizetype>(text.size(), 32));
        own.append(text);
        slot = std::move(own);
    }
    panelChanged(bar, panel);
}

int WindowModel::panelWidth(const QString &bar, int panel) const
{
    if (!known(bar))
        return 0;
    const QList<int> widths = m_panelWidths.value(bar);
    return panel >= 0 && panel < widths.size() ? widths[panel] : 0;
}

void WindowModel::setPanelWidth(const QString &bar, int panel, int width)
{
    if (panel < 0 || !known(bar))
        return;
    QList<int> &widths = m_panelWidths[bar];
    while (widths.size() <= panel)
        widths.append(0);
    if (widths[panel] == width)
        return;
    widths[panel] = width;
    panelChanged(bar, -1);  // the panels after it move
}

void WindowModel::watchPanels(const QString &bar, QObject *watcher, std::function<void(int panel)> watch)
{
    m_panelWatchers[bar].append({watcher, std::move(watch)});
    // bar is captured by value so the destroyed watcher is removed from the right bar; with this
    // model as the context object, the connection ends when the model goes.
    connect(watcher, &QObject::destroyed, this, [this, bar, watcher] { unwatchPanels(bar, watcher); });
}

void WindowModel::unwatchPanels(const QString &bar, QObject *watcher)
{
    const auto it = m_panelWatchers.find(bar);
    if (it == m_panelWatchers.end())
        return;
    it->removeIf([watcher](const PanelWatcher &w) { return w.watcher == watcher; });
    // Dropping the bar's entry once its last watcher is gone lets panelChanged return early for
    // that bar.
    if (it->isEmpty())
        m_panelWatchers.erase(it);
}

void WindowModel::panelChanged(const QString &bar, int panel) const
{
    const auto it = m_panelWatchers.constFind(bar);
    if (it == m_panelWatchers.constEnd())
        return;
    for (const PanelWatcher &w : *it)
        w.watch(panel);
}

WindowModel &MainUi()
{
    static WindowModel model;
    return model;
}

const QString &StatusBarName(int channel)
{
    static const std::array<QString, 8> names = [] {
        std::array<QString, 8> n;
        n[0] = QStringLiteral("StatusBarMaster");
        for (int i = 1; i < 8; ++i)
            n[static_cast<std::size_t>(i)] = QStringLiteral("StatusBarSlave%1").arg(i);
        return n;
    }();
    static const QString none;
    // Channels outside 0 to 7 get an empty name, which known() then reports as unknown.
    return channel >= 0 && channel < 8 ? names[static_cast<std::size_t>(channel)] : none;
}

QObject *g_mainWindow = nullptr;

QObject *MainWindowHandle()
{
    return g_mainWindow;
}

void SetMainWindowHandle(QObject *window)
{
    g_mainWindow = window;
}

} // namespace core
