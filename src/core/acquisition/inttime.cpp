#include "core/acquisition/inttime.h"

#include "core/acquisition/TfrmSetDCP.h"
#include "core/device/detectorlimits.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <optional>

namespace core {

namespace {

constexpr int kEnterKey = 13;  // the key code the program's callers pass
const QColor kSilver(192, 192, 192);

bool isEnter(int key)
{
    return key == kEnterKey || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A typed integration time; nothing (after the timed message) when the text is no number.
std::optional<double> parseIntegrationTime(const QString &text)
{
    double t = 0;
    if (!kit::ParseFloat(text, t))
        return std::nullopt;
    return t;
}

double clampToDetector(uint8_t ch, double t)
{
    const double low = MinIntegrationTime(ch);
    const double high = MaxIntegrationTime(ch);
    return t < low ? low : t > high ? high : t;
}

// Flashes per second above 100 switch the channel's strobe off.
void checkStrobe(uint8_t ch, double t)
{
    MeasConfig &m = global.MeasConfigs[ch];
    const uint16_t flashes = m.StrobeControl;
    if (flashes == 0 || !(flashes * 1000.0 / t > 100.0))
        return;
    platform::MessageDlg(QStringLiteral("This will exceed 100Hz on the Strobe (Menu Setup - Strobe Enable) ") + u'\r' +
                             QStringLiteral("for spectrometer channel ") +
                             FixedText(global.DeviceConfigs[ch].FriendlyName) + u'\r' +
                             QStringLiteral("Strobe Control will be disabled for this channel!"),
                         platform::MsgDlgType::Warning, platform::mbOK);
    m.StrobeControl = 0;
}

void applyIntegrationTime(uint8_t ch, double typed)
{
    const double t = clampToDetector(ch, typed);
    if (!global.AutoAdjustDarkRunning)
        global.MeasConfigs[ch].IntegrationTime = static_cast<float>(t);
    checkStrobe(ch, t);
}

// Averages steps 1 and 2: the text as a count of 1..65535; nothing when it is no integer.
std::optional<uint32_t> parseAverages(const QString &text)
{
    int value = 0;
    try {
        value = kit::StrToInt(text);
    } catch (const platform::EConvertError &) {
        return std::nullopt;
    }
    auto n = static_cast<uint32_t>(value);  // a negative entry wraps to a large count
    if (n == 0)
        n = 1;
    if (n > 65535)
        n = 65535;
    return n;
}

void applyAverages(uint8_t ch, uint32_t n)
{
    if (!global.AutoAdjustDarkRunning)
        global.MeasConfigs[ch].NrOfAverages = n;
}

QString trimmedEdit(const QString &name)
{
    const QString text = MainUi().text(name).trimmed();
    MainUi().setText(name, text);
    return text;
}

} // namespace

void SetChannelIntegrationTime(uint8_t ch, const QString &text)
{
    if (ch >= MaxChannels)
        return;
    if (const auto t = parseIntegrationTime(text))
        applyIntegrationTime(ch, *t);
}

void SetChannelAverages(uint8_t ch, const QString &text)
{
    if (ch >= MaxChannels)
        return;
    if (const auto n = parseAverages(text))
        applyAverages(ch, *n);
}

void ShowIntegrationTimePanels()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        MainUi().setPanelText(StatusBarName(ch), 6,
                              QStringLiteral("Inttime: ") + kit::FixedText(global.MeasConfigs[ch].IntegrationTime, 2) +
                                  QStringLiteral(" ms"));
}

void ShowAveragesPanels()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        MainUi().setPanelText(StatusBarName(ch), 7,
                              QStringLiteral("Averages: %1").arg(global.MeasConfigs[ch].NrOfAverages));
}

void EditIntTimeExit()
{
    const QString text = trimmedEdit(ui::EditIntTime);
    // Parsed anew for every channel: a bad text is told once per active channel.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            SetChannelIntegrationTime(static_cast<uint8_t>(ch), text);
    ShowIntegrationTimePanels();
}

void EditIntTimeKeyDown(int key)
{
    if (isEnter(key))
        EditIntTimeExit();
}

void editAverageExit()
{
    const QString text = trimmedEdit(ui::editAverage);
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            SetChannelAverages(static_cast<uint8_t>(ch), text);
    ShowAveragesPanels();
}

void editAverageKeyDown(int key)
{
    if (isEnter(key))
        editAverageExit();
}

void chkAllClick()
{
    if (global.IgnoreToAllClick)
        return;
    WindowModel &model = MainUi();
    if (!model.checked(ui::chkAll)) {
        for (const QString &edit : {ui::EditIntTime, ui::editAverage}) {
            model.setEnabled(edit, false);
            model.setColor(edit, kSilver);
        }
        model.setVisible(ui::btnDCP, true);
        btnDCPClick();
        return;
    }

    for (const QString &edit : {ui::EditIntTime, ui::editAverage}) {
        model.setEnabled(edit, true);
        model.setColor(edit, QColor());
    }
    model.setVisible(ui::btnDCP, false);

    // One typed time for all channels, each clamped to its own detector and tested against its
    // own strobe.
    const QString time = model.text(ui::EditIntTime).trimmed();
    if (!time.isEmpty()) {
        if (const auto t = parseIntegrationTime(time)) {
            for (int ch = 0; ch < ChannelCount(); ++ch)
                if (ChannelIsActive(ch))
                    applyIntegrationTime(static_cast<uint8_t>(ch), *t);
        }
    }
    if (const auto n = parseAverages(model.text(ui::editAverage))) {
        for (int ch = 0; ch < ChannelCount(); ++ch)
            if (ChannelIsActive(ch))
                applyAverages(static_cast<uint8_t>(ch), *n);
    }
    ShowIntegrationTimePanels();
    ShowAveragesPanels();
}

void btnDCPClick()
{
    if (!frmSetDCP)
        new TfrmSetDCP;  // kept for the run, as the forms created at start-up
    TfrmSetDCP &form = *frmSetDCP;
    if (platform::ShowModal(&form, form.windowTitle()) != platform::mrOk)
        return;
    // The channels are read again after the dialog: a device may have left while it was open.
    const int rows = std::min(ChannelCount(), form.asgSetDCP->rowCount() - 1);
    for (int ch = 0; ch < rows; ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        SetChannelIntegrationTime(static_cast<uint8_t>(ch), form.asgSetDCP->cell(1, ch + 1));
        SetChannelAverages(static_cast<uint8_t>(ch), form.asgSetDCP->cell(2, ch + 1));
    }
    ShowIntegrationTimePanels();
    ShowAveragesPanels();
}

} // namespace core
