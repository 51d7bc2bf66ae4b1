#pragma once
// The main window's menus, tool bar, data panel and status bars as data: what each element is
// called, its caption, where it sits and how it starts. The main window builds its widgets from
// these tables and InitMainUi() lays the same starting state into MainUi(), so that the core
// reads and changes the elements by name without a widget.
#include <QString>
#include <QStringList>
#include <vector>

namespace mainwindow {

struct MenuItemDef {
    QString name;        // component name, the key in MainUi()
    QString parent;      // name of the parent item; empty on the menu bar (or the popup's top)
    QString caption;     // with '&' before the accelerator letter; "-" for a separator
    QString shortcut;    // key sequence text such as "Ctrl+S"; empty when none
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    int radioGroup = 0;  // 0: not a radio item
    QString handler;     // click handler; empty for submenus and separators
    bool separator = false;
    bool submenu = false; // has items of its own
};

// Every item of the main menu bar in menu order: a parent always comes before its items and the
// items of one parent keep their order.
const std::vector<MenuItemDef> &MainMenuTree();
// The chart's popup menu, in the same form.
const std::vector<MenuItemDef> &ChartPopupMenuTree();

enum class ControlKind {
    ToolButton,   // tool bar button showing an image and a hint
    CheckButton,  // tool bar button that stays down; radioGroup > 0 joins a group of them
    SpeedButton,  // button with a caption
    Separator,
    Label,
    Edit,
    CheckBox,
    Button,
};

struct ControlDef {
    QString name;
    ControlKind kind = ControlKind::ToolButton;
    QString caption;
    QString hint;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    int radioGroup = 0;
    int width = 0;         // pixels; 0 for the default size
    QStringList handlers;  // event handlers, click (or exit) first
};

// Tool bar, left to right.
const std::vector<ControlDef> &ToolBarControls();
// Data panel under the tool bar, left to right.
const std::vector<ControlDef> &DataPanelControls();

// Window geometry of the resource.
constexpr int MainWindowWidth = 989;
constexpr int MainWindowHeight = 703;
constexpr int ToolBarHeight = 28;
constexpr int ToolButtonWidth = 27;
constexpr int ToolButtonHeight = 26;
constexpr int ToolImageSize = 20;
constexpr int DataPanelHeight = 29;
constexpr int DataPanelFontPoints = 8;  // labels of the data panel, in Arial

// Status bars: one per channel, eleven panels each.
constexpr int StatusPanelCount = 11;
constexpr int SaturationPanel = 5;  // drawn by the program; its text is never displayed

struct StatusPanelDef {
    QString text;
    int width = 0;
};

// The resource panels of the status bar of a channel (0 = "StatusBarMaster").
std::vector<StatusPanelDef> StatusBarPanels(int channel);

// Lays the starting state of every menu item, tool bar and data panel control and status bar
// into MainUi(), replacing what was there for those names.
void InitMainUi();

} // namespace mainwindow
