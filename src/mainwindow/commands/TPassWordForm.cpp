/*
 * Builds a login dialog with a user name edit, a masked password edit, and OK and Abort buttons
 * that close it with the results mrOk and mrAbort. The widgets are stacked as a prompt, a two-row
 * form and a button row. The first instance becomes PassWordForm until it is destroyed.
 */
#include "mainwindow/commands/TPassWordForm.h"

#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mainwindow {

TPassWordForm *PassWordForm = nullptr;

TPassWordForm::TPassWordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PassWordForm"));
    setWindowTitle(QStringLiteral("User name and Password "));
    // The close button hint is left out, so the title bar shows only the title and the minimise
    // and maximise buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);

    // Created without a parent; adding them to the layout under this dialog reparents them.
    EditName = new QLineEdit;
    EditName->setObjectName(QStringLiteral("EditName"));
    EditPassword = new QLineEdit;
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    OKbtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    Cancelbtn = platform::CloseButton(this, QStringLiteral("Abort"), platform::mrAbort);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("User name:"), EditName);
    fields->addRow(QStringLiteral("Password:"), EditPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please enter a valid user name and password to start Quintelle")));
    layout->addLayout(fields);
    layout->addLayout(platform::ButtonRow({OKbtn, Cancelbtn}));
    // Only the first instance is registered; the destructor clears the pointer only for that
    // instance.
    if (!PassWordForm)
        PassWordForm = this;
}

TPassWordForm::~TPassWordForm()
{
    if (PassWordForm == this)
        PassWordForm = nullptr;
}

} // namespace mainwindow
