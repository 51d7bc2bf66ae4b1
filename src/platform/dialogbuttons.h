#pragma once
// Buttons that close a dialog with a modal result, in a row at the dialog's right.
#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QObject;
class QPushButton;

namespace platform {

// A button of the dialog that closes it with result (a ModalResult of dialogs.h); with mrOk only
// when the dialog's check passes (OkClick).
QPushButton *CloseButton(QDialog *dialog, const QString &caption, int result);
// The buttons side by side at the right.
QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons);

// Enter and the buttons of every form (a QDialog; the buttons of a QDialogButtonBox, those of the
// message, input, file and print dialogs, keep the box's own ways):
// - A form declares its default button with QPushButton::setDefault(true) when it makes it; Enter
//   in an edit presses that button and no other. Whenever a form is shown its other push buttons
//   are made not auto-default, so that none becomes the default by itself. A form without one
//   does nothing on Enter but what its edit does.
// - Enter on a push button that has the keyboard focus presses that button.
// Escape closes a form as its close box does, through the form's close handler; both reject it,
// which ShowModal gives as mrCancel. The application object installs the filter once.
void InstallFormKeys(QObject *application);

} // namespace platform
