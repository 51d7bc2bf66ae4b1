/*
 * A Find dialog with a search text and three options that options() collects. OK and Cancel close
 * it with mrOk and mrCancel, and Help opens Tfindhlp modally. The caller reads findtext and
 * options() after the modal call returns mrOk, as the grid's Find button does. The Direction and
 * Where groups are built with their first item chosen, then hidden and left out of the layout.
 */
#include "colour/Tfinddlg.h"

#include "colour/Tfindhlp.h"
#include "colour/formparts.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace colour {

// Set by the first instance constructed and cleared only by that instance's destructor.
Tfinddlg *finddlg = nullptr;

Tfinddlg::Tfinddlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("finddlg"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    findtext = named(new QLineEdit(this), "findtext");
    chkcase = named(new QCheckBox(QStringLiteral("Case sensitive"), this), "chkcase");
    chkfull = named(new QCheckBox(QStringLiteral("Whole words only"), this), "chkfull");
    chkregular = named(new QCheckBox(QStringLiteral("Regular expressions"), this), "chkregular");
    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    Button3 = named(new QPushButton(QStringLiteral("Help"), this), "Button3");
    // Being the default button, OK answers Enter.
    Button1->setDefault(true);
    dir = named(new platform::RadioGroup(QStringLiteral("Direction"), this), "dir");
    dir->addItem(QStringLiteral("Top - down"));
    dir->addItem(QStringLiteral("Left - right"));
    dir->setItemIndex(0);
    dir->hide();
    where = named(new platform::RadioGroup(QStringLiteral("Where"), this), "where");
    for (const char *item : {"In entire grid", "In current column", "In current row"})
        where->addItem(QLatin1String(item));
    where->setItemIndex(0);
    where->hide();

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Text to find :"), this), 0, 0);
    layout->addWidget(findtext, 0, 1, 1, 2);
    layout->addWidget(chkcase, 1, 0, 1, 3);
    layout->addWidget(chkfull, 2, 0, 1, 3);
    layout->addWidget(chkregular, 3, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    layout->addLayout(buttons, 4, 0, 1, 3);

    // The result codes are what ShowModal returns to the caller.
    connect(Button1, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(Button3, &QPushButton::clicked, this, &Tfinddlg::Button3Click);
    if (!finddlg)
        finddlg = this;
}

Tfinddlg::~Tfinddlg()
{
    if (finddlg == this)
        finddlg = nullptr;
}

FindOptions Tfinddlg::options() const
{
    // The order case, whole words, regular expressions must match the field order of FindOptions.
    return {chkcase->isChecked(), chkfull->isChecked(), chkregular->isChecked()};
}

void Tfinddlg::Button3Click()
{
    // The help dialog is shown modally and destroyed when this method returns.
    auto help = std::make_unique<Tfindhlp>(this);
    platform::ShowModal(help.get());
}

} // namespace colour
