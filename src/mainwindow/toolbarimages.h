#pragma once
// The pictures of the tool bar's image buttons.
#include <QIcon>
#include <QString>

namespace mainwindow {

// The picture of the tool button `name`: the desktop icon theme's where the theme has one for
// the command, else one of our own drawn on 20 x 20 pixels. Null for a name without a picture.
QIcon ToolBarIcon(const QString &name);

} // namespace mainwindow
