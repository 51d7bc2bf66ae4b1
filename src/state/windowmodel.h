#pragma once
// What the core reads and sets of the main window (menu check marks and visibility, button
// captions, edit texts), held by component name so that the scan road and the commands run and
// are tested without a widget. The main window binds its widgets to it.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace core {

struct UiElement {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    QString caption;   // menu item or button caption
    QString text;      // edit text
    QString hint;      // tool tip; empty = the one the window was built with
    QColor color;      // edit or panel colour; invalid = default
    int image = 0;     // tool button picture by number; 0 = the one the window was built with
};

class WindowModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The element of that name. Only elements laid down with define() exist: any other name is
    // reported to the unknown-name handler, reads as the defaults above and changes nothing.
    const UiElement &element(const QString &name) const;
    bool contains(const QString &name) const { return m_elements.contains(name); }

    bool visible(const QString &name) const { return element(name).visible; }
    bool enabled(const QString &name) const { return element(name).enabled; }
    bool checked(const QString &name) const { return element(name).checked; }
    QString caption(const QString &name) const { return element(name).caption; }
    QString text(const QString &name) const { return element(name).text; }

    void setVisible(const QString &name, bool on);
    void setEnabled(const QString &name, bool on);
    void setChecked(const QString &name, bool on);
    // Flips the check mark; returns the new state.
    bool toggleChecked(const QString &name);
    void setCaption(const QString &name, const QString &caption);
    void setText(const QString &name, const QString &text);
    void setHint(const QString &name, const QString &hint);
    void setColor(const QString &name, const QColor &color);
    void setImage(const QString &name, int image);
    // Sets a whole element at once (used to lay down the initial state of the window).
    void define(const QString &name, const UiElement &element);

    // Status bar panels: bar is the status bar's name, panel its index from 0. A change of a
    // panel's text or width goes to the bar's own watcher only, not through changed().
    QString panelText(const QString &bar, int panel) const;
    void setPanelText(const QString &bar, int panel, const QString &text);
    // Panel width in pixels; 0 until set.
    int panelWidth(const QString &bar, int panel) const;
    void setPanelWidth(const QString &bar, int panel, int width);

    // Calls watch with the panel of that bar whose text changed (-1: a width, which moves the
    // panels after it), until the watcher goes (or unwatchPanels).
    void watchPanels(const QString &bar, QObject *watcher, std::function<void(int panel)> watch);
    void unwatchPanels(const QString &bar, QObject *watcher);

    // Width of the main window in pixels (panels sized "as wide as the window" take it).
    int windowWidth() const { return m_windowWidth; }
    void setWindowWidth(int width) { m_windowWidth = width; }

    QStringList names() const { return m_elements.keys(); }

    // Receives every name that no element was defined for; by default a logged warning.
    using UnknownNameHandler = std::function<void(const QString &name)>;
    static void setUnknownNameHandler(UnknownNameHandler handler);
    void clear()
    {
        m_elements.clear();
        m_panels.clear();
        m_panelWidths.clear();
    }

signals:
    void changed(const QString &name);

private:
    UiElement *edit(const QString &name);
    bool known(const QString &name) const;
    template <typename T>
    void assign(const QString &name, T UiElement::*field, const T &value);

    QHash<QString, UiElement> m_elements;
    QHash<QString, QStringList> m_panels;
    QHash<QString, QList<int>> m_panelWidths;
    struct PanelWatcher {
        QObject *watcher;
        std::function<void(int)> watch;
    };
    QHash<QString, QList<PanelWatcher>> m_panelWatchers;
    void panelChanged(const QString &bar, int panel) const;
    int m_windowWidth = 989;
};

// "StatusBarMaster" for channel 0, "StatusBarSlave1".."StatusBarSlave7" for channels 1..7.
const QString &StatusBarName(int channel);
// Panels of a channel's status bar, by index.
constexpr int NamePanel = 0;
constexpr int ScanCountPanel = 8;
constexpr int TriggerPanel = 9;

// The main window's model.
WindowModel &MainUi();

// The main window as the target of driver messages (scan ready, device change).
QObject *MainWindowHandle();
void SetMainWindowHandle(QObject *window);

} // namespace core
