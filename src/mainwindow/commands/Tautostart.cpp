/*
 * Creates an empty dialog titled "autostart". The first instance becomes the global autostart and
 * is cleared again when destroyed.
 */
#include "mainwindow/commands/Tautostart.h"

namespace mainwindow {

Tautostart *autostart = nullptr;

Tautostart::Tautostart(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("autostart"));
    setWindowTitle(QStringLiteral("autostart"));
    if (!autostart)
        autostart = this;
}

Tautostart::~Tautostart()
{
    if (autostart == this)
        autostart = nullptr;
}

} // namespace mainwindow
