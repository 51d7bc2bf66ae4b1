#pragma once
#include <QString>

namespace mainwindow {

// What a file dialog shared by the commands shows; the commands open it through the dialog seam.
struct FileDialogDef {
    QString title;
    QString filter;
    QString defaultExt;
    int filterIndex = 1;
    bool multiSelect = false;
};

} // namespace mainwindow
