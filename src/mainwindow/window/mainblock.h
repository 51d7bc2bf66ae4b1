#pragma once
// The main block: creates every form once, the main window first, and runs the message loop.
#include "state/hooks.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace mainwindow {

struct FormEntry {
    QString className;
    std::function<void()> create; // creates the form and stores its global instance
};

// The forms of the program in creation order.
std::vector<FormEntry> FormList();

// The applications above the main window hand their forms to the main block, which creates each
// at its class name's place in the list (a form nobody registered is left out), and a start that
// runs once every form exists: the hooks it installs are kept until the forms are freed.
using FormFactory = std::function<std::unique_ptr<QWidget>()>;
// The factory of a form made by its default constructor.
template <typename Form>
FormFactory FactoryOf()
{
    return [] { return std::make_unique<Form>(); };
}
void RegisterForm(const QString &className, FormFactory create);
void RegisterApplicationStart(std::function<core::HookRegistration()> start);

// Creates the forms of FormList in order; the settings files reset meanwhile are named in one
// message at the end.
void CreateForms();
// Frees the forms in reverse creation order.
void FreeForms();

// The whole program after the application object exists: creates the forms, runs the message
// loop until the main window is closed (not at all when it was closed during creation), frees
// the forms. Returns the exit code.
int RunProgram();

} // namespace mainwindow
