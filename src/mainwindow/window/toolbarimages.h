#pragma once
// The pictures of the tool bar's image buttons.
#include <QIcon>
#include <QString>

namespace mainwindow {

// The picture of the tool button `name`: the desktop icon theme's where the theme has one for
// the command, else one of our own drawn on 20 x 20 pixels. Null for a name without a picture.
// image chooses one of the button's other pictures (refbtn 17: the white tile); a number the
// button has no picture for gives its own.
QIcon ToolBarIcon(const QString &name, int image = 0);

} // namespace mainwindow
