#pragma once
// The run sweep's per-instrument settings: what a user types for each instrument into the tables
// and forms that hold a row (a line, a list item) per instrument, and what each instrument holds
// of them afterwards, read from the driver or the program's state of its channel. Most values
// tell whose they are (each instrument's come from a set of its own), so that one reaching
// another instrument shows.
#include "runsweep_player.h"

#include <QString>
#include <vector>

class QWidget;

namespace runsweep {

// The forms a step holds open across a device change.
enum class HeldForm { Pwm, Strobe, Merge, Hardware, Integrals, PerChannel, Oxygen, Libs, FunctionEntry };
constexpr int kHeldFormCount = 9;
// The forms of the first widening, and all of them.
constexpr int kFirstHeldForms = 8;
int heldFormCount();
QString heldFormName(HeldForm form);
// The main menu item that opens it and its handler (the per-channel table: its button's name).
const char *heldFormItem(HeldForm form);
const char *heldFormHandler(HeldForm form);
// Whether the form shows the devices anew at a device change (what was typed is then gone).
bool rebuiltAtDeviceChange(HeldForm form);

enum class Setting {
    PwmDuty,
    PwmHertz,
    Flashes,
    MergeGroup,
    Name,
    Integral,      // the integral ranges (numbered from 1) on the instrument's curve typed for it
    TimeAverages,  // the per-channel table's integration time and averages
    OxygenK,
    LibsDelay,     // the fixed integration delay, the first channel's
    Function,      // the history functions (F3 on) integrating the instrument's channel, typed for it
};
QString settingName(Setting setting);
std::vector<Setting> settingsOf(HeldForm form);
// Typed for one instrument only, and reaching an instrument by no other road: a value of this
// kind held by another instrument went astray, whenever it is seen.
bool tellsItsInstrument(Setting setting);

struct Typed {
    Setting setting;
    QString serial;
    QString value;
};
// Types into the open form what the step gives each instrument, row by row as the form names its
// instruments (the Oxygen form: one instrument's line); answers what was typed.
std::vector<Typed> typeForInstruments(HeldForm form, QWidget *shown, const Step &s);

// What the instrument on channel ch holds of the setting now; empty when it holds nothing of it
// (LibsDelay: an instrument on another channel than the first).
QString settingOf(Setting setting, int ch, const QString &serial);

// The integral ranges and history functions typed for an instrument tell it by their factor.
int integralOwner(double factor);  // the instrument's index, -1 when none typed it
// Whether the setting's value lists what the instrument holds of it (integral ranges, functions).
bool listsValues(Setting setting);

} // namespace runsweep
