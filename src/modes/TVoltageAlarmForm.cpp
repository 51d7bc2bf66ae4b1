/*
 * Keeps one battery alarm record per spectrometer serial number in BatteryAlarms, reads them from
 * the settings file each time the window opens and writes them on Save. FormShow loads the file,
 * or builds records from the active channels when it has to. It gives new spectrometers a free
 * slot, or the slot of one no longer present, and puts back the levels measured so far. The combo
 * box chooses which record the radio group and the two level edits show; the edits are bound
 * through fields to shownRecord. While Timer1 runs, each tick reads every active channel's battery
 * input and shows the chosen level. For each record switched on and read in that tick, it raises
 * the window and calls BatteryShutdown below the shutdown level or BatteryAlarm below the alarm
 * level.
 */
#include "modes/TVoltageAlarmForm.h"

#include "modes/TStoreToRamF.h"

#include "core/acquisition/startstop.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <optional>

namespace modes {

// Set by the first form constructed and cleared only by that form's destructor.
TVoltageAlarmForm *VoltageAlarmForm = nullptr;

using core::global;

namespace {

const QString kVoltageAlarmIni = QStringLiteral("VoltageAlarm.ini");
const QString kStartMonitoring = QStringLiteral("Start Voltage Monitoring");
const QString kStopMonitoring = QStringLiteral("Stop Voltage Monitoring");
// Turns the battery input into the percentage shown and compared: a reading of 4.2 becomes 84.
constexpr float kPercentPerVolt = 20;
// Screen position of both the alarm and the shutdown message.
constexpr int kMessageLeft = 200;
constexpr int kMessageTop = 200;

// ch must be below core::MaxChannels; the serial is the device identity's fixed text.
QString deviceSerial(int ch)
{
    return platform::FixedText(global.DeviceIdentities[ch].SerialNumber);
}

bool channelActive(int ch)
{
    // Only the value 1 counts as active.
    return global.ChannelActive[ch] == 1;
}

QString levelText(double level)
{
    // Six wide with two decimals: 84 is shown as " 84.00".
    return kit::Format(QStringLiteral("%6.2f"), {level});
}

// A level the file keeps as a float.
kit::FieldRule levelRule()
{
    return kit::FieldRule::Single();
}

} // namespace

TVoltageAlarmForm::TVoltageAlarmForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VoltageAlarmForm"));
    setWindowTitle(QStringLiteral("Battery Voltage Monitoring"));
    // Kept above other windows, so the window an alarm raises stays in sight.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    RadioGroup1 = new platform::RadioGroup(QStringLiteral("Alarm Status"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->addItem(QStringLiteral("On"));
    RadioGroup1->addItem(QStringLiteral("Off"));
    RadioGroup1->setColumns(2);
    // Starts on "Off" until a record is shown.
    RadioGroup1->setItemIndex(1);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(70);
        return e;
    };
    Edit1 = edit("Edit1");
    // The current level is only ever measured, never typed.
    Edit1->setReadOnly(true);
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    SaveBtn = new QPushButton(QStringLiteral("Save Settings"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    StartBtn = new QPushButton(kStartMonitoring, this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close Form"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    Timer1 = new platform::TickTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval);
    // Monitoring starts only through the Start button, which toggles this timer.
    Timer1->setEnabled(false);

    auto *settings = new QGroupBox(QStringLiteral("Alarm Settings"), this);
    auto *grid = new QGridLayout(settings);
    grid->addWidget(new QLabel(QStringLiteral("Spectrometer"), settings), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(RadioGroup1, 1, 0, 1, 3);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Current Battery Voltage ", Edit1},
        {"Alarm trigger level", Edit2},
        {"Shutdown trigger level", Edit3},
    };
    int row = 2;
    for (const auto &[caption, e] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), settings), row, 0);
        grid->addWidget(e, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("%"), settings), row, 2);
        ++row;
    }
    grid->addWidget(SaveBtn, row, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(StartBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addLayout(buttons);

    // Binds an edit to one float member of whichever record shownRecord gives at the time, so the
    // same two edits follow the combo box's choice.
    const auto levelOf = [this](float BatteryAlarmRecord::*level) {
        return core::FieldOfRecord([this] { return shownRecord(); }, level);
    };
    fields.add(Edit2, levelRule(), levelOf(&BatteryAlarmRecord::AlarmLevel))
        .shownAs(levelText)
        .add(Edit3, levelRule(), levelOf(&BatteryAlarmRecord::ShutdownLevel))
        .shownAs(levelText);

    // activated fires only on the user's choice, not when an alarm sets the current text.
    connect(ComboBox1, &QComboBox::activated, this, [this] { platform::RunHandler([this] { ComboBox1Select(); }); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { SaveBtnClick(); }); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { StartBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { CloseBtnClick(); }); });
    connect(Timer1, &platform::TickTimer::timeout, this, [this] { platform::RunHandler([this] { Timer1Timer(); }); });

    // Only the first form constructed becomes the global one.
    if (!VoltageAlarmForm)
        VoltageAlarmForm = this;
}

TVoltageAlarmForm::~TVoltageAlarmForm()
{
    if (VoltageAlarmForm == this)
        VoltageAlarmForm = nullptr;
}

void TVoltageAlarmForm::setVisible(bool visible)
{
    // The records are read before the window shows: what their read tells comes first, and the
    // window then opens on its own size, laid out for what it shows.
    if (visible && !isVisible())
        platform::RunHandler([this] { FormShow(); });
    QDialog::setVisible(visible);
}

void TVoltageAlarmForm::writeAlarmFile()
{
    // FormShow catches platform::EInOutError from this write.
    kit::WriteTextLines(core::SettingsPath(kVoltageAlarmIni), BatteryAlarmLines(BatteryAlarms));
}

void TVoltageAlarmForm::FormShow()
{
    // The levels read so far stay with their spectrometers: the records are read anew.
    QHash<QString, float> levels;
    for (const BatteryAlarmRecord &r : BatteryAlarms)
        if (!r.Serial.isEmpty())
            levels.insert(r.Serial, r.Level);

    // A missing or damaged file (kept aside) is made anew from the spectrometers present; one the
    // system refused is left as it is, the window showing the same.
    int n = -1;
    core::LoadSettingsFile(
        kVoltageAlarmIni,
        [this, &n](const QString &path) {
            // The read goes into a copy and the returned function commits it, so BatteryAlarms and
            // n change only when LoadSettingsFile calls that function.
            BatteryAlarmTable read{};
            const int count = ReadBatteryAlarms(kit::ReadTextLines(path), read, path);
            return [this, &n, read, count] {
                BatteryAlarms = read;
                n = count;
            };
        },
        [this] { alarmsOfPresentSpectrometers(); }, [this] { writeAlarmFile(); }, core::DamagedSettings::Replace);
    // The file's write as the window opens failed: told once the window shows what it read.
    std::optional<platform::EInOutError> notWritten;
    // n stays -1 when the records came from alarmsOfPresentSpectrometers, which already fills the
    // list and the table.
    if (n >= 0) {
        ComboBox1->clear();
        // Serials of every channel, active or not, in the form the records use; a record whose
        // serial is among them keeps its slot.
        QStringList present;
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            present << BatteryRecordSerial(deviceSerial(ch));
        for (int ch = 0; ch < core::MaxChannels; ++ch) {
            if (!channelActive(ch))
                continue;
            const QString serial = BatteryRecordSerial(deviceSerial(ch));
            if (FindBatteryAlarm(BatteryAlarms, serial) >= 0) {
                ComboBox1->addItem(serial);
                continue;
            }
            // A new spectrometer; with every record taken, one of a spectrometer no longer
            // present makes room. It is listed from the next showing on.
            int slot = n < BatteryAlarmCount ? n++ : -1;
            for (int i = 0; slot < 0 && i < BatteryAlarmCount; ++i)
                if (!present.contains(BatteryAlarms[i].Serial))
                    slot = i;
            if (slot >= 0)
                BatteryAlarms[slot] = NewBatteryAlarm(serial);
        }
        try {
            writeAlarmFile();
        } catch (const platform::EInOutError &e) {
            // Kept and rethrown at the end, so the window is filled from what was read before the
            // error is reported.
            notWritten = e;
        }
    }
    for (BatteryAlarmRecord &r : BatteryAlarms)
        r.Level = levels.value(r.Serial, 0);

    // With an empty list nothing is chosen, no record is found and showRecord leaves the shown
    // record as it was.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ComboBox1Select();
    // Spectrometers not in the device list raise no alarm (the file keeps theirs until a save).
    for (BatteryAlarmRecord &r : BatteryAlarms) {
        bool listed = false;
        for (int ch = 0; ch < core::MaxChannels && !listed; ++ch)
            listed = !r.Serial.isEmpty() && r.Serial == BatteryRecordSerial(deviceSerial(ch));
        if (!listed)
            r.AlarmOn = false;
    }
    if (notWritten)
        throw *notWritten;
}

void TVoltageAlarmForm::alarmsOfPresentSpectrometers()
{
    // Clears every slot, so only the present spectrometers have records.
    BatteryAlarms = {};
    ComboBox1->clear();
    int n = 0;
    // At most BatteryAlarmCount records; further active channels get none.
    for (int ch = 0; ch < core::MaxChannels && n < BatteryAlarmCount; ++ch) {
        if (!channelActive(ch))
            continue;
        BatteryAlarms[n] = NewBatteryAlarm(deviceSerial(ch));
        ComboBox1->addItem(BatteryAlarms[n].Serial);
        ++n;
    }
}

BatteryAlarmRecord *TVoltageAlarmForm::shownRecord()
{
    // Null while m_record is out of range, as with -1 before any record was shown.
    return m_record >= 0 && m_record < BatteryAlarmCount ? &BatteryAlarms[m_record] : nullptr;
}

void TVoltageAlarmForm::showRecord(int i)
{
    // A serial that was not found (-1) leaves the shown record and the widgets unchanged.
    if (i < 0 || i >= BatteryAlarmCount)
        return;
    m_record = i;
    const BatteryAlarmRecord &r = BatteryAlarms[i];
    // Item 0 is "On", item 1 "Off".
    RadioGroup1->setItemIndex(r.AlarmOn ? 0 : 1);
    Edit1->setText(levelText(r.Level));
    fields.show();
}

void TVoltageAlarmForm::ComboBox1Select()
{
    showRecord(FindBatteryAlarm(BatteryAlarms, ComboBox1->currentText()));
}

void TVoltageAlarmForm::SaveBtnClick()
{
    // With no record for the chosen serial, the table is still written as it stands.
    const int i = FindBatteryAlarm(BatteryAlarms, ComboBox1->currentText());
    if (i >= 0) {
        // The fields write through shownRecord, so the record to change is made the shown one
        // before the check.
        m_record = i;
        // A level refused is told with the range, its edit shows the level in use, and nothing
        // is saved.
        if (!fields.check()) {
            if (QLineEdit *edit = fields.refused())
                edit->setText(levelText(fields.value(edit)));
            return;
        }
        // Showing right after applying puts the stored values back in the edits in their own
        // format.
        fields.apply();
        fields.show();
        BatteryAlarms[i].AlarmOn = RadioGroup1->itemIndex() == 0;
    }
    const core::UserSave userSave;
    writeAlarmFile();
}

void TVoltageAlarmForm::StartBtnClick()
{
    // Toggles monitoring; the caption always names the next action.
    Timer1->setEnabled(!Timer1->isEnabled());
    StartBtn->setText(Timer1->isEnabled() ? kStopMonitoring : kStartMonitoring);
}

void TVoltageAlarmForm::CloseBtnClick()
{
    hide();
}

QSet<QString> TVoltageAlarmForm::ReadBatteryLevels()
{
    const core::Global &g = global;
    QSet<QString> read;
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        if (!channelActive(ch))
            continue;
        float volts = 0;
        const int32_t result = platform::QVX_GetAnalogIn(g.DeviceHandles[ch], platform::QVX_AIN_BATTERY, volts);
        const QString serial = BatteryRecordSerial(deviceSerial(ch));
        const int i = FindBatteryAlarm(BatteryAlarms, serial);
        if (i < 0)
            continue;
        // A failed read (non-zero result) stores 0 but still counts as read in this tick.
        BatteryAlarms[i].Level = result == 0 ? volts * kPercentPerVolt : 0;
        read.insert(serial);
    }
    return read;
}

void TVoltageAlarmForm::Timer1Timer()
{
    // The alarm messages wait by handling messages: a tick that comes meanwhile does nothing.
    if (m_ticking)
        return;
    m_ticking = true;
    // Clears m_ticking however the tick ends, including by an exception from a stop or a message.
    const struct Done {
        bool &ticking;
        ~Done() { ticking = false; }
    } done{m_ticking};

    const QSet<QString> read = ReadBatteryLevels();
    const int shown = FindBatteryAlarm(BatteryAlarms, ComboBox1->currentText());
    if (shown >= 0)
        Edit1->setText(levelText(BatteryAlarms[shown].Level));
    // Only spectrometers read in this tick: a level nobody read says nothing of a battery.
    for (int i = 0; i < BatteryAlarmCount; ++i) {
        const BatteryAlarmRecord &r = BatteryAlarms[i];
        if (!r.AlarmOn || !read.contains(r.Serial))
            continue;
        // Shutdown is checked first: with shutdown 15 and alarm 30, a level of 10 gives a
        // shutdown, 20 an alarm and 35 nothing.
        if (r.Level < r.ShutdownLevel) {
            showOnAlarm();
            BatteryShutdown(i);
        } else if (r.Level < r.AlarmLevel) {
            showOnAlarm();
            BatteryAlarm(i);
        }
    }
}

void TVoltageAlarmForm::showOnAlarm()
{
    // The window comes to the front before the message, showing the spectrometer concerned.
    show();
    raise();
}

void TVoltageAlarmForm::BatteryShutdown(int i)
{
    // Selects and shows the alarming spectrometer's record before anything is stopped.
    ComboBox1->setCurrentText(BatteryAlarms[i].Serial);
    showRecord(i);
    // Monitoring stops on a shutdown; an alarm instead repeats on each tick while the level stays
    // below its alarm level.
    Timer1->setEnabled(false);
    StartBtn->setText(kStartMonitoring);
    // A time series, running or paused, ends as its Exit ends it; a measurement through the
    // Start/Stop command.
    if (!global.TimeSeriesIdle)
        core::CallHook(core::hooks.StopTimeSeries);
    if (core::StartStopShowsStop())
        core::StartStopbuttonClick(false);
    // A store-to-RAM recording ends as its Stop ends it.
    if (StoreToRamF && StoreToRamF->Recording())
        StoreToRamF->StopButton1Click();
    platform::ShowStayOnTopMessage(QStringLiteral("Battery Voltage Too Low !!\rQuintelle Measuring Stopped !!"),
                                   platform::MsgDlgType::Error, platform::mbOK, kMessageLeft, kMessageTop);
}

void TVoltageAlarmForm::BatteryAlarm(int i)
{
    ComboBox1->setCurrentText(BatteryAlarms[i].Serial);
    showRecord(i);
    // The sound plays only if the file is found; the message shows for AlarmMessageTime ms either
    // way.
    const QString sound = kit::FindFile(core::SettingsPath(QStringLiteral("ringout.wav")));
    if (!sound.isEmpty())
        platform::PlaySoundFile(sound);
    platform::ShowTimedMessage(QStringLiteral("Battery Voltage Too Low !!\rCharge Batteries Now !!"),
                               platform::MsgDlgType::Warning, 0, kMessageLeft, kMessageTop, AlarmMessageTime);
}

} // namespace modes
