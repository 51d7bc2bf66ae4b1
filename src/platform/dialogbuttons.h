#pragma once
// Buttons that close a dialog with a modal result, in a row at the dialog's right.
#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace platform {

// A button of the dialog that closes it with result (a ModalResult of dialogs.h); with mrOk only
// when the dialog's check passes (OkClick).
QPushButton *CloseButton(QDialog *dialog, const QString &caption, int result);
// The buttons side by side at the right.
QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons);

} // namespace platform
