/*
 * Builds the "Display" group box on a grid: xChoice spans both rows at the left, the time edit
 * sits over the Seconds, Minutes and Hours radios, and yChoice sits beside the labelled Y min and
 * Y max edits. Every control is parented to the group. Each named control is named and written
 * back into the form's pointer by make, so the form can reach it once the call returns.
 */
#include "irradiance/irrdisplaygroup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace irradiance {

namespace {

// The control is passed const, but made is a reference to the form's pointer, so this assignment
// still fills the form's member.
template <typename Control>
Control *make(const IrrDisplayControl<Control> &control, Control *made)
{
    made->setObjectName(QString::fromLatin1(control.name));
    control.made = made;
    return made;
}

} // namespace

QGroupBox *MakeIrrDisplayGroup(QWidget *parent, QWidget *xChoice, QWidget *yChoice, const IrrDisplayControls &controls)
{
    auto *group = new QGroupBox(QStringLiteral("Display"), parent);
    group->setObjectName(QStringLiteral("irrdisplaygroup"));
    auto *display = new QGridLayout(group);
    display->addWidget(xChoice, 0, 0, 2, 1);
    display->addWidget(make(controls.displayTime, new QLineEdit(group)), 0, 1, 1, 3);
    display->addWidget(make(controls.seconds, new QRadioButton(QStringLiteral("Seconds"), group)), 1, 1);
    display->addWidget(make(controls.minutes, new QRadioButton(QStringLiteral("Minutes"), group)), 1, 2);
    display->addWidget(make(controls.hours, new QRadioButton(QStringLiteral("Hours"), group)), 1, 3);
    display->addWidget(yChoice, 0, 4, 2, 1);
    display->addWidget(new QLabel(QStringLiteral("Y min"), group), 0, 5);
    display->addWidget(make(controls.yMin, new QLineEdit(group)), 0, 6);
    display->addWidget(new QLabel(QStringLiteral("Y max"), group), 1, 5);
    display->addWidget(make(controls.yMax, new QLineEdit(group)), 1, 6);
    return group;
}

} // namespace irradiance
