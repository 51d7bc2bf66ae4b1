#pragma once
// The main block: creates every form once, the main window first, and runs the message loop.
#include <QString>
#include <functional>
#include <vector>

namespace mainwindow {

struct FormEntry {
    QString className;
    std::function<void()> create; // creates the form and stores its global instance
};

// The forms of the program in creation order.
std::vector<FormEntry> FormList();

// Creates the forms of FormList in order.
void CreateForms();
// Frees the forms in reverse creation order.
void FreeForms();

// The whole program after the application object exists: creates the forms, runs the message
// loop until the main window is closed (not at all when it was closed during creation), frees
// the forms. Returns the exit code.
int RunProgram();

} // namespace mainwindow
