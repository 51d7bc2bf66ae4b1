/*
 * Login dialog with a user name field and a masked password field; OK ends it with mrOk and Abort
 * with mrAbort. The first instance built registers itself as PassWordForm and unregisters when
 * destroyed.
 */
#include "mainwindow/TPassWordForm.h"

#include "platform/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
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
    // CustomizeWindowHint with only the title and min/max hints gives a frame without a close
    // button, leaving the two buttons as the way to end the dialog.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);

    // Widgets are created without a parent; the layout installed on this dialog reparents them to
    // it.
    EditName = new QLineEdit;
    EditName->setObjectName(QStringLiteral("EditName"));
    EditPassword = new QLineEdit;
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    OKbtn = new QPushButton(QStringLiteral("OK"));
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    Cancelbtn = new QPushButton(QStringLiteral("Abort"));
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    connect(OKbtn, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(Cancelbtn, &QPushButton::clicked, this, [this] { done(platform::mrAbort); });

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("User name:"), EditName);
    fields->addRow(QStringLiteral("Password:"), EditPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    buttons->addWidget(Cancelbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please enter a valid user name and password to start Quintelle")));
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Only the first instance registers; the destructor clears the pointer only if it still names
    // this one.
    if (!PassWordForm)
        PassWordForm = this;
}

TPassWordForm::~TPassWordForm()
{
    if (PassWordForm == this)
        PassWordForm = nullptr;
}

} // namespace mainwindow
