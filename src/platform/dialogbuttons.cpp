#include "platform/dialogbuttons.h"

#include "platform/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace platform {

QPushButton *CloseButton(QDialog *dialog, const QString &caption, int result)
{
    auto *button = new QPushButton(caption, dialog);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] {
        if (result == mrOk)
            OkClick(dialog);  // the form's check may refuse
        else
            dialog->done(result);
    });
    return button;
}

QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace platform
