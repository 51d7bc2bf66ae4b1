/*
 * Setup-menu handlers for the dark, saturation, non-linearity and temperature corrections. Each
 * handler reads or flips its menu item's check mark, may ask the user through message dialogs, and
 * then writes the per-channel settings in global MeasConfigs or DeviceConfigs. The saturation
 * dialog is built on first use and kept in satdetectF, so changes made to its radio group last for
 * later calls. The check marks of "Subtract Saved Dark" and "Correct for Dynamic Dark" are also
 * what the scan processing tests.
 */
#include "core/acquisition/correctionoptions.h"

#include "core/acquisition/TsatdetectF.h"
#include "core/device/Terrorf.h"
#include "core/device/detectorcaps.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace core {

namespace {

const QString kSaveNewDark = QStringLiteral("Do not forget to save new dark and reference spectra");

void toggle(const QString &item)
{
    MainUi().setChecked(item, !MainUi().checked(item));
}

// Only the first call allocates the form; every later call returns the same instance.
TsatdetectF &saturationForm()
{
    if (!satdetectF)
        satdetectF = new TsatdetectF;
    return *satdetectF;
}

} // namespace

// The loop stops at the first active channel whose dark is missing. Channels whose ChannelActive
// is not 1 are ignored, so with no active channel the answer is true.
bool ActiveChannelsHaveDark()
{
    bool ok = true;
    for (int ch = 0; ch < MaxChannels && ok; ++ch)
        if (global.ChannelActive[ch] == 1)
            ok = global.DarkSaved[ch];
    return ok;
}

void DisableSubtractDarkWithoutDarks()
{
    // Nothing to do while the option is off or every active channel has a dark.
    if (!MainUi().checked(ui::SubtractSavedDark1) || ActiveChannelsHaveDark())
        return;
    ShowErrorMessage(QStringLiteral("Not possible to subtract dark data for all requested channels to be displayed."),
                     QStringLiteral("Dark data has not been saved or loaded before"),
                     QStringLiteral("The option Subtract Saved Dark has been disabled. To enable this option again, "
                                    "save dark data first for all cards currently shown on screen"));
    MainUi().setChecked(ui::SubtractSavedDark1, false);
}

void CorrectforDynamicDark1Click()
{
    Global &g = global;
    const QString &item = ui::CorrectforDynamicDark1;
    // Switching on needs no confirmation. Active channels whose device does not support dynamic
    // dark keep their configuration; the others get DynamicDark 1 with ForgetPercentage 100.
    if (!MainUi().checked(item)) {
        platform::MessageDlg(kSaveNewDark, platform::MsgDlgType::Information, platform::mbOK);
        MainUi().setChecked(item, true);
        for (int ch = 0; ch < ChannelCount(); ++ch) {
            int32_t errorCode = 0;
            if (g.ChannelActive[ch] != 1 || !SupportsDynamicDark(static_cast<uint8_t>(ch), errorCode))
                continue;
            g.MeasConfigs[ch].DynamicDark = 1;
            g.MeasConfigs[ch].ForgetPercentage = 100;
        }
        return;
    }
    const int answer = platform::MessageDlg(
        QStringLiteral("Keeping the correction ON results in more stable data. Are you sure you want to disable the "
                       "correct for dynamic dark algorithm?"),
        platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo);
    // Any answer but Yes leaves the item checked and the configurations unchanged.
    if (answer != platform::mrYes)
        return;
    platform::MessageDlg(kSaveNewDark, platform::MsgDlgType::Information, platform::mbOK);
    MainUi().setChecked(item, false);
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (g.ChannelActive[ch] == 1)
            g.MeasConfigs[ch].DynamicDark = 0;
}

void SubtractSavedDark1Click()
{
    const QString &item = ui::SubtractSavedDark1;
    // Switching off needs no dark check.
    if (MainUi().checked(item)) {
        MainUi().setChecked(item, false);
        return;
    }
    const bool ok = ActiveChannelsHaveDark();
    if (!ok)
        ShowErrorMessage(QStringLiteral("Not possible to subtract dark data for all currently active channels"),
                         QStringLiteral("Dark data has not been saved or loaded before"),
                         QStringLiteral("The option Subtract Saved Dark has not been enabled. To enable this option, "
                                        "save dark data first for all cards currently shown on screen"));
    // The check mark follows the check, so a missing dark leaves the option off.
    MainUi().setChecked(item, ok);
}

void btnSubtractDarkClick()
{
    SubtractSavedDark1Click();
}

void CheckonOverexposure1Click()
{
    Global &g = global;
    TsatdetectF &form = saturationForm();
    // Set when any channel has the ILX554 detector. Without one, the Correct setting falls back to
    // Detect and the third radio item is removed.
    bool typeThree = false;
    for (int ch = 0; ch < ChannelCount(); ++ch)
        typeThree = typeThree || g.DeviceConfigs[ch].DetectorType == DetectorSonyILX554;
    if (!typeThree) {
        if (g.SaturationSetting == SaturationCorrect)
            g.SaturationSetting = SaturationDetect;
        // Once removed, the third item stays away for the rest of the run.
        if (form.rdgSaturationDetection->count() > 2)
            form.rdgSaturationDetection->deleteItem(2);
    }

    // The dialog is trimmed to the radio group: the extra label and check boxes are hidden, and
    // the buttons and height are moved up to suit.
    form.rdgSaturationDetection->setItemIndex(g.SaturationSetting);
    form.Label2->setText(TsatdetectF::SaturatedLabelText());
    for (QWidget *w : std::initializer_list<QWidget *>{form.Label3, form.chkSatGraph, form.chkLogScreen, form.chkLogFile})
        w->hide();
    form.Okbtn->move(form.Okbtn->x(), 150);
    form.Cancelbtn->move(form.Cancelbtn->x(), 150);
    form.setFixedHeight(240);

    // Cancel keeps every setting as it was.
    if (platform::ShowModal(&form, form.windowTitle()) != platform::mrOk)
        return;

    // Nothing selected keeps the setting.
    const int selected = form.rdgSaturationDetection->itemIndex();
    if (selected >= 0)
        g.SaturationSetting = static_cast<int16_t>(selected);
    // With Correct chosen, an ILX554 channel gets Correct and any other detector gets Detect; any
    // other choice is copied to every channel unchanged.
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const bool correcting = g.SaturationSetting == SaturationCorrect;
        g.MeasConfigs[ch].SaturationDetection =
            correcting && g.DeviceConfigs[ch].DetectorType != DetectorSonyILX554
                ? uint8_t(SaturationDetect)
                : static_cast<uint8_t>(g.SaturationSetting);
    }

    // An OK also clears the saturation graph and log options and hides the saturation log.
    g.SatShowInGraph = false;
    g.SatLogToScreen = false;
    g.SatLogToFile = false;
    g.SatDisplayBits = 0;
    CallHook(hooks.ShowSaturationLog, false);
}

void UseNonLinearityCorrection1Click()
{
    Global &g = global;
    // Toggled first, so the read that follows gives the new state.
    toggle(ui::UseNonLinearityCorrection1);
    // Every device takes the item's new state: devices that differed must not swap.
    const bool on = MainUi().checked(ui::UseNonLinearityCorrection1);
    g.NonLinearityCorrectionOn = on;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // Devices without a valid polynomial keep their enable byte and are not marked as set in
        // this session.
        if (!g.NonLinearityValid[ch])
            continue;
        g.DeviceConfigs[ch].NonLinEnable = on ? 1 : 0;
        g.NonLinEnableSetInSession[ch] = true;
    }
}

void EnableTemperatureCorrection1Click()
{
    toggle(ui::EnableTemperatureCorrection1);
}

} // namespace core
