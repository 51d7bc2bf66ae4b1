#pragma once
// The "Display" group of an irradiance time function: the time shown ("Display Last" and its
// unit) and the Y-axis limits, beside the X- and Y-axis choices of the form that holds it.
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace irradiance {

// A control of the group: the form's pointer it is made into, and its object name.
template <typename Control>
struct IrrDisplayControl {
    Control *&made;
    const char *name;
};

struct IrrDisplayControls {
    IrrDisplayControl<QLineEdit> displayTime;
    IrrDisplayControl<QRadioButton> seconds;
    IrrDisplayControl<QRadioButton> minutes;
    IrrDisplayControl<QRadioButton> hours;
    IrrDisplayControl<QLineEdit> yMin;
    IrrDisplayControl<QLineEdit> yMax;
};

// The group "irrdisplaygroup" in parent: xChoice left of the time shown and its unit, yChoice
// left of the Y-axis limits (each taken into the group); its controls go into the form's pointers.
QGroupBox *MakeIrrDisplayGroup(QWidget *parent, QWidget *xChoice, QWidget *yChoice, const IrrDisplayControls &controls);

} // namespace irradiance
