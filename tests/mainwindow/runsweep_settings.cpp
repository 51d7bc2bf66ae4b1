/*
 * Types the sweep's values into whichever held form is open and reads back what each instrument
 * holds afterwards. `typeForInstruments` fills only the rows, lines or tabs whose channel's serial
 * matches one of the sweep's instrument indices 0..2. It returns a `Typed` record of each value
 * entered. `settingOf` reads the same setting from the virtual driver or the global state of a
 * channel, in the same text form, so the two can be compared per serial. Values are built from the
 * instrument index and the step's fields, so a value seen on the wrong instrument stands out. The
 * name, item and handler tables are indexed by `HeldForm` and must keep its enumerator order.
 */
#include "runsweep_settings.h"

#include "core/acquisition/TfrmMerge.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "history/THisFuncForm.h"
#include "history/TOxForm.h"
#include "mainwindow/tools/Tintegralform.h"
#include "modes/TfrmKR4107LIBS.h"
#include "platform/application.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

namespace runsweep {

namespace virt = platform::virt;
using core::global;

namespace {

// Only indices 0, 1 and 2 are tried; a serial matching none of their `serialNumber` values gives
// -1, which every caller treats as "not one of the sweep's instruments" and skips.
int instrumentIndex(const QString &serial)
{
    for (int i = 0; i < 3; ++i)
        if (serialNumber(i) == serial)
            return i;
    return -1;
}

// The instrument on the channel as the form was filled: its row names it.
QString instrumentAt(int ch)
{
    // An out-of-range channel gives an empty string, the same as a channel with no device, so
    // `instrumentsListed` stops there as well.
    if (ch < 0 || ch >= core::ChannelCount())
        return {};
    return platform::FixedText(global.DeviceIdentities[static_cast<std::size_t>(ch)].SerialNumber);
}

// Counts channels from 0 up to the first one with an empty serial, so a device listed after a gap
// is not counted.
int instrumentsListed()
{
    int instruments = 0;
    while (!instrumentAt(instruments).isEmpty())
        ++instruments;
    return instruments;
}

// Each grid row of a channel that names one of the sweep's instruments: its row, instrument and
// that instrument's index.
template <typename Each>
void forEachRow(const platform::Grid &grid, Each each)
{
    // Row 0 is the grid's header, so row r shows channel r - 1; rows whose serial is not a sweep
    // instrument are passed over without a call.
    for (int row = 1; row < grid.rowCount(); ++row) {
        const QString serial = instrumentAt(row - 1);
        if (const int i = instrumentIndex(serial); i >= 0)
            each(row, serial, i);
    }
}

// Each instrument's own, none of them the default K (0.013) a channel without values holds.
QString oxygenK(int instrument, const Step &s)
{
    // Example: instrument 1 with s.c = 7 gives 0.0211 + 0.001 + 0.0001 * 2 = 0.0223, written
    // "0.02230"; five decimals, as `settingOf` reads `OxK` back.
    return QString::number(0.0211 + 0.001 * instrument + 0.0001 * (s.c % 5), 'f', 5);
}

QString libsDelay(int instrument)
{
    // Example: instrument 2 gives 3.12, written "3.12"; two decimals, as `settingOf` formats
    // `FixedIntDelay[0]`.
    return QString::number(3.1 + 0.01 * instrument, 'f', 2);
}

} // namespace

QString heldFormName(HeldForm form)
{
    // Indexed by the enumerator's value, so the entries must stay in `HeldForm` order, nine in
    // all.
    static const char *const kNames[kHeldFormCount] = {"the PWM table",       "the strobe table",
                                                       "the merge groups",    "Setup Hardware",
                                                       "Integral Range",      "the per-channel table",
                                                       "the Oxygen settings", "the LIBS settings",
                                                       "Function Entry"};
    return QLatin1String(kNames[static_cast<int>(form)]);
}

const char *heldFormItem(HeldForm form)
{
    // Same order as `kNames`; the per-channel table's entry is a button's name rather than a menu
    // item's.
    static const char *const kItems[kHeldFormCount] = {"N1kHzenableDO21", "Strobeenable1", "MergeChannelSettings1",
                                                       "Hardware1",       "Integrals1",    "btnDCP",
                                                       "OxSettings",      "Settings2",     "FunctionEntry1"};
    return kItems[static_cast<int>(form)];
}

const char *heldFormHandler(HeldForm form)
{
    static const char *const kHandlers[kHeldFormCount] = {
        "N1kHzenableDO21Click", "Strobeenable1Click", "MergeChannelSettings1Click", "Hardware1Click",
        "Integrals1Click",      "btnDCPClick",        "OxSettingsClick",            "Settings2Click",
        "FunctionEntry1Click"};
    return kHandlers[static_cast<int>(form)];
}

int heldFormCount()
{
    // Without the function-entry widening only the first eight forms are held, which leaves out
    // `FunctionEntry`, the last enumerator.
    return wide(WideFunctionEntry) ? kHeldFormCount : kFirstHeldForms;
}

bool rebuiltAtDeviceChange(HeldForm form)
{
    // Only the hardware table shows the devices anew at a device change, so only its typed names
    // are lost there.
    return form == HeldForm::Hardware;
}

QString settingName(Setting setting)
{
    // Sized by its initializer (ten names) and indexed by the enumerator's value, so it must
    // follow `Setting`'s order.
    static const char *const kNames[] = {"the PWM duty cycle", "the PWM frequency", "the strobe flashes",
                                         "the merge group",    "the name",          "the integral range",
                                         "the integration time and averages", "the oxygen K",
                                         "the LIBS integration delay", "the history functions"};
    return QLatin1String(kNames[static_cast<int>(setting)]);
}

std::vector<Setting> settingsOf(HeldForm form)
{
    // Each form lists the settings its typed values reach; a value outside the enumerators falls
    // through to the empty list after the switch.
    switch (form) {
    case HeldForm::Pwm: return {Setting::PwmDuty, Setting::PwmHertz};
    case HeldForm::Strobe: return {Setting::Flashes};
    case HeldForm::Merge: return {Setting::MergeGroup};
    case HeldForm::Hardware: return {Setting::Name};
    case HeldForm::Integrals: return {Setting::Integral};
    case HeldForm::PerChannel: return {Setting::TimeAverages};
    case HeldForm::Oxygen: return {Setting::OxygenK};
    case HeldForm::Libs: return {Setting::LibsDelay};
    case HeldForm::FunctionEntry: return {Setting::Function};
    }
    return {};
}

// True only for `PwmDuty`, `PwmHertz`, `Flashes`, `Name` and `OxygenK`: the five settings whose
// typed values are all distinct per instrument and set one row each.
bool tellsItsInstrument(Setting setting)
{
    // Merge groups are three for all instruments; the edits give every channel the same time, and
    // the LIBS delay is every instrument's; an integral range tells its instrument by its factor
    // (integralOwner).
    return setting != Setting::MergeGroup && setting != Setting::TimeAverages && !listsValues(setting) &&
           setting != Setting::LibsDelay;
}

bool listsValues(Setting setting)
{
    return setting == Setting::Integral || setting == Setting::Function;
}

// Exact comparison holds because the factors are typed as the integers 11, 12 and 13. Example:
// 12.0 gives 1, while 10.0 or 14.0 gives -1.
int integralOwner(double factor)
{
    for (int i = 0; i < 3; ++i)
        if (factor == 11.0 + i)
            return i;
    return -1;
}

// When `shown` is not the widget type the case expects, the cast yields null and nothing is typed;
// the result is then empty.
std::vector<Typed> typeForInstruments(HeldForm form, QWidget *shown, const Step &s)
{
    std::vector<Typed> typed;
    switch (form) {
    case HeldForm::Pwm:
        if (auto *pwm = qobject_cast<core::TfrmSetPWM *>(shown)) {
            pwm->chkenable->setChecked(false);
            forEachRow(*pwm->asgSetPWM, [&](int row, const QString &serial, int i) {
                // Adding i keeps the instruments' values apart. Example: s.c = 13 and i = 1 give a
                // duty of 10 * 4 + 2 = 42; s.d = 5 and i = 0 give 1000 * 16 + 7 = 16007 Hz.
                const QString duty = QString::number(10 * (s.c % 9) + i + 1);
                const QString hertz = QString::number(1000 * (3 * (s.d % 20) + i + 1) + 7);
                pwm->asgSetPWM->setCell(1, row, duty);
                pwm->asgSetPWM->setCell(2, row, hertz);
                typed.push_back({Setting::PwmDuty, serial, duty});
                typed.push_back({Setting::PwmHertz, serial, hertz});
            });
        }
        break;
    case HeldForm::Strobe:
        if (auto *strobe = qobject_cast<core::TfrmSetFlashes *>(shown))
            forEachRow(*strobe->asgSetFlashes, [&](int row, const QString &serial, int i) {
                // Depends only on the instrument: instrument 0 gets 1 flash, instrument 2 gets 3,
                // whatever the step.
                strobe->asgSetFlashes->setCell(1, row, QString::number(i + 1));
                typed.push_back({Setting::Flashes, serial, QString::number(i + 1)});
            });
        break;
    case HeldForm::Merge:
        if (auto *merge = qobject_cast<core::TfrmMerge *>(shown))
            forEachRow(*merge->asgMerge, [&](int row, const QString &serial, int i) {
                // Exactly one of the three columns is checked: group 0 is the individual column, 1
                // the first merge, 2 the second. Example: s.c = 4 and i = 1 give group 2, so
                // `ColMerge2` is checked.
                const int group = (s.c + i) % 3;
                const int columns[3] = {core::TfrmMerge::ColIndividual, core::TfrmMerge::ColMerge1,
                                        core::TfrmMerge::ColMerge2};
                for (int k = 0; k < 3; ++k)
                    merge->asgMerge->setCheckBoxState(columns[k], row, k == group);
                typed.push_back({Setting::MergeGroup, serial, QString::number(group)});
            });
        break;
    case HeldForm::Hardware:
        if (auto *hardware = qobject_cast<core::TKR4107_HardwareF *>(shown))
            forEachRow(*hardware->asgHardware, [&](int row, const QString &serial, int i) {
                // The letter carries the instrument and the digit the step. Example: i = 2 and s.c
                // = 17 give "Sweep C7".
                const QString name = QStringLiteral("Sweep %1%2").arg(QChar('A' + i)).arg(s.c % 10);
                hardware->asgHardware->setCell(core::TKR4107_HardwareF::ColName, row, name);
                typed.push_back({Setting::Name, serial, name});
            });
        break;
    case HeldForm::PerChannel:
        if (auto *table = qobject_cast<core::TfrmSetDCP *>(shown))
            forEachRow(*table->asgSetDCP, [&](int row, const QString &serial, int i) {
                // Rows are the instrument index (0..2, guaranteed by `forEachRow`) and columns the
                // parity of s.c. Example: i = 1 with an odd s.c types 12 ms and 2 averages.
                static const char *const kTimes[3][2] = {{"1.5", "8"}, {"3", "12"}, {"5", "20"}};
                const QString time = QLatin1String(kTimes[i][s.c % 2]);
                const QString averages = QString::number(i + 1);
                table->asgSetDCP->setCell(1, row, time);
                table->asgSetDCP->setCell(2, row, averages);
                // Recorded in the "time ms x averages" form that `settingOf` builds, so the two
                // strings compare directly.
                typed.push_back({Setting::TimeAverages, serial, time + QStringLiteral(" ms x ") + averages});
            });
        break;
    case HeldForm::Integrals:
        if (auto *integrals = qobject_cast<mainwindow::Tintegralform *>(shown)) {
            // One range per instrument, each on its curve over the lit band.
            const int instruments = instrumentsListed();
            // The channels are rotated by s.d so that ranges land on different rows across steps.
            // Example: three instruments with s.d = 1 put channels 1, 2 and 0 on rows 0, 1 and 2.
            for (int k = 0; k < instruments && k < mainwindow::Tintegralform::Rows; ++k) {
                const int ch = (k + s.d) % instruments;
                const QString serial = instrumentAt(ch);
                const int i = instrumentIndex(serial);
                QComboBox *curve = integrals->ComboBoxes[static_cast<std::size_t>(k)];
                // The curve's item data is the series number ch + 1, the same number `settingOf`
                // matches against `range.Series`; a row with no such item, or an unknown
                // instrument, is left untouched.
                const int item = curve->findData(ch + 1);
                if (i < 0 || item < 0)
                    continue;
                integrals->CheckBoxes[static_cast<std::size_t>(k)]->setChecked(true);
                curve->setCurrentIndex(item);
                integrals->EditFroms[static_cast<std::size_t>(k)]->setText(QStringLiteral("470"));
                integrals->EditTos[static_cast<std::size_t>(k)]->setText(QStringLiteral("630"));
                // The factor 11 + i is what `integralOwner` later maps back to the instrument. The
                // recorded value is the 1-based row, the numbering `settingOf` lists.
                integrals->Factors[static_cast<std::size_t>(k)]->setText(QString::number(11 + i));
                typed.push_back({Setting::Integral, serial, QString::number(k + 1)});
            }
        }
        break;
    case HeldForm::Oxygen:
        if (auto *oxygen = dynamic_cast<history::TOxForm *>(shown)) {
            // The line of one instrument: its channel's item.
            const int instruments = instrumentsListed();
            if (instruments == 0)
                break;
            // The channel is chosen by s.a. Example: s.a = 5 with two instruments gives channel 1.
            // The combo's index is the channel number, so a channel beyond its items is skipped.
            const int ch = s.a % instruments;
            const QString serial = instrumentAt(ch);
            const int i = instrumentIndex(serial);
            if (i < 0 || ch >= oxygen->ComboBox1->count())
                break;
            oxygen->ComboBox1->setCurrentIndex(ch);
            // The edits are typed after the selection handler has run, so the typed values replace
            // anything the handler puts there.
            platform::RunHandler([oxygen] { oxygen->ComboBox1Select(); });
            oxygen->Edit1->setText(QStringLiteral("0.0"));
            oxygen->Edit2->setText(QStringLiteral("100.0"));
            oxygen->Edit3->setText(oxygenK(i, s));
            oxygen->Edit4->setText(QStringLiteral("1000.0"));
            typed.push_back({Setting::OxygenK, serial, oxygenK(i, s)});
        }
        break;
    case HeldForm::FunctionEntry:
        if (auto *entry = qobject_cast<history::THisFuncForm *>(shown)) {
            // From F3 on (F1 and F2 are the series'), one integral per instrument over the lit
            // band, its factor telling the instrument; each tab checked as the next is chosen.
            for (int ch = 0; ch < instrumentsListed() && 2 + ch < core::Global::HistoryFunctionCount; ++ch) {
                const QString serial = instrumentAt(ch);
                const int i = instrumentIndex(serial);
                if (i < 0 || !entry->TabControl1->selectTab(2 + ch))
                    break;
                // Function type 1 is the only kind `settingOf` counts. Its channel combo takes the
                // 0-based channel, unlike the integral ranges' ch + 1 series.
                entry->RadioGroupFType->setItemIndex(1);
                platform::RunHandler([entry] { entry->RadioGroupFTypeClick(); });
                entry->ComboBoxChannel1->setCurrentIndex(ch);
                entry->EditFrom1->setText(QStringLiteral("470"));
                entry->EditTo1->setText(QStringLiteral("630"));
                entry->EditMF->setText(QString::number(11 + i));
                typed.push_back({Setting::Function, serial, QStringLiteral("F%1").arg(3 + ch)});
            }
        }
        break;
    case HeldForm::Libs:
        if (auto *libs = qobject_cast<modes::TfrmKR4107LIBS *>(shown)) {
            // The delay is the set-up's: every instrument's integration starts that long after
            // the trigger, whichever fires the laser.
            const int i = instrumentIndex(instrumentAt(0));
            if (i < 0)
                break;
            libs->edtFixedIntDelay->setText(libsDelay(i));
            for (int ch = 0; ch < instrumentsListed(); ++ch)
                typed.push_back({Setting::LibsDelay, instrumentAt(ch), libsDelay(i)});
        }
        break;
    }
    return typed;
}

QString settingOf(Setting setting, int ch, const QString &serial)
{
    const core::Global &g = global;
    const auto c = static_cast<std::size_t>(ch);
    switch (setting) {
    // The PWM values come from the virtual driver's output 0 of that serial, not from the global
    // state.
    case Setting::PwmDuty: return QString::number(virt::PwmOutput(serial, 0).duty);
    case Setting::PwmHertz: return QString::number(virt::PwmOutput(serial, 0).hertz);
    case Setting::Flashes: return QString::number(g.MeasConfigs[c].StrobeControl);
    case Setting::MergeGroup: return QString::number(g.MergeSettings.MergeGroup[c]);
    case Setting::Name: return platform::FixedText(g.DeviceConfigs[c].FriendlyName);
    case Setting::TimeAverages:
        return QStringLiteral("%1 ms x %2").arg(g.MeasConfigs[c].IntegrationTime).arg(g.MeasConfigs[c].NrOfAverages);
    case Setting::Integral: {
        QStringList ranges;
        for (int k = 0; k < core::Global::IntegralRangeCount; ++k) {
            const auto &range = g.IntegralRanges[static_cast<std::size_t>(k)];
            // A range counts for the instrument only when it is enabled, lies on series ch + 1,
            // and its factor maps to the serial's index.
            if (range.Enabled && range.Series == ch + 1 && integralOwner(range.Factor) == instrumentIndex(serial))
                ranges << QString::number(k + 1);
        }
        // Example: ranges 1 and 3 give "1,3"; with no matching range the result is empty.
        return ranges.join(',');
    }
    case Setting::Function: {
        QStringList functions;
        for (int f = 0; f < core::Global::HistoryFunctionCount; ++f) {
            const core::Global::HCFrecord &r = g.HcfFunctions[static_cast<std::size_t>(f)];
            // Function channels are 0-based, so they compare with ch directly, not ch + 1.
            if (r.FunctionType == 1 && r.Channel == ch && integralOwner(r.MultiplyFactor) == instrumentIndex(serial))
                functions << QStringLiteral("F%1").arg(f + 1);
        }
        return functions.join(',');
    }
    case Setting::OxygenK: return QString::number(g.OxK[c], 'f', 5);
    case Setting::LibsDelay: return QString::number(g.LibsSettings.FixedIntDelay[0], 'f', 2);
    }
    return {};
}

} // namespace runsweep
