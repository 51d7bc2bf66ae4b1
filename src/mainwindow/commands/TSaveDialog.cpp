/*
 * Builds the fixed-size "Save Parameters" dialog. It has three 60-pixel edits, preset to 10, 60
 * and 5: the delay before the first scan, the delay between scans, and the number of scans. Below
 * them are a fast-as-possible check box and OK and Cancel buttons, which close with mrOk and
 * mrCancel. Ticking the box forces the between-scan delay to "0" and locks it. The first instance
 * becomes SaveDialog until it is destroyed.
 */
#include "mainwindow/commands/TSaveDialog.h"

#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mainwindow {

TSaveDialog *SaveDialog = nullptr;

TSaveDialog::TSaveDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveDialog"));
    setWindowTitle(QStringLiteral("Save Parameters"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto edit = [](const char *name, const char *text) {
        auto *e = new QLineEdit(QLatin1String(text));
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(60);
        return e;
    };
    firstscan = edit("firstscan", "10");
    betweenscan = edit("betweenscan", "60");
    Number = edit("Number", "5");
    AFAPcheckbox = new QCheckBox(QStringLiteral("Save As Fast As Possible (no screen updates)"));
    AFAPcheckbox->setObjectName(QStringLiteral("AFAPcheckbox"));
    // clicked fires only on user clicks, not on setChecked, so a tick set from code leaves
    // betweenscan as it is.
    connect(AFAPcheckbox, &QCheckBox::clicked, this, &TSaveDialog::AFAPcheckboxClick);
    OKBtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    CancelBtn = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Time delay before first scan:")), 0, 0);
    grid->addWidget(firstscan, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("seconds")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Time delay between scans:")), 1, 0);
    grid->addWidget(betweenscan, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("seconds")), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Number of scans to save:")), 2, 0);
    grid->addWidget(Number, 2, 1);
    // The check box spans all three columns of row 3.
    grid->addWidget(AFAPcheckbox, 3, 0, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(platform::ButtonRow({OKBtn, CancelBtn}));
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!SaveDialog)
        SaveDialog = this;
}

TSaveDialog::~TSaveDialog()
{
    if (SaveDialog == this)
        SaveDialog = nullptr;
}

void TSaveDialog::AFAPcheckboxClick()
{
    if (AFAPcheckbox->isChecked()) {
        betweenscan->setText(QStringLiteral("0"));
        betweenscan->setEnabled(false);
    } else {
        // Unticking re-enables the edit but keeps the "0"; the earlier delay is not restored.
        betweenscan->setEnabled(true);
    }
}

} // namespace mainwindow
