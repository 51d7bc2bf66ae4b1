#pragma once
// Small pieces of the colour forms built in code.
#include <QString>

namespace colour {

// The widget with its component name.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace colour
