#pragma once
// Small pieces of the colour forms built in code.
#include <QLabel>
#include <QString>

namespace colour {

// The widget with its component name.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A sunken panel that shows a colour in its background.
inline QLabel *colourPanel(QWidget *parent, const char *name)
{
    QLabel *p = named(new QLabel(parent), name);
    p->setAutoFillBackground(true);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    p->setMinimumSize(60, 40);
    return p;
}

} // namespace colour
