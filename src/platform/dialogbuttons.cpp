#include "platform/dialogbuttons.h"

#include "platform/dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace platform {

namespace {

// A button of a form of the program, not of a standard dialog's button box.
bool isFormButton(const QPushButton &button)
{
    if (!qobject_cast<const QDialog *>(button.window()))
        return false;
    for (const QWidget *w = button.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QDialogButtonBox *>(w))
            return false;
    return true;
}

// A form of the program, not one of the standard dialogs, which keep their own Escape.
bool isForm(const QObject *watched)
{
    const auto *dialog = qobject_cast<const QDialog *>(watched);
    return dialog && dialog->isWindow() && !qobject_cast<const QMessageBox *>(dialog) &&
           !qobject_cast<const QFileDialog *>(dialog) && !qobject_cast<const QInputDialog *>(dialog) &&
           !qobject_cast<const QColorDialog *>(dialog) && !qobject_cast<const QPrintDialog *>(dialog);
}

bool isEnter(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier);
}

class FormKeys : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Sent before the form would make its first auto-default button the default.
            if (auto *form = qobject_cast<QDialog *>(watched); form && form->isWindow())
                for (QPushButton *button : form->findChildren<QPushButton *>())
                    if (!button->isDefault() && isFormButton(*button))
                        button->setAutoDefault(false);
        } else if (event->type() == QEvent::KeyPress) {
            // Escape that no control took closes the form as its close box does, through the
            // form's close handler (which may keep it open).
            const auto &key = *static_cast<QKeyEvent *>(event);
            if (key.matches(QKeySequence::Cancel) && isForm(watched)) {
                static_cast<QWidget *>(watched)->close();
                return true;
            }
            // A button that is neither default nor auto-default would pass Enter on to the form's
            // default button.
            auto *button = qobject_cast<QPushButton *>(watched);
            if (button && isEnter(*static_cast<QKeyEvent *>(event)) && !button->isDefault() && !button->autoDefault() &&
                button->isEnabled() && isFormButton(*button)) {
                button->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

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

void InstallFormKeys(QObject *application)
{
    application->installEventFilter(new FormKeys(application));
}

} // namespace platform
