#pragma once
// Battery voltage monitoring: every 2.5 s the battery level of each active spectrometer is read
// and checked against its alarm level (a sound and a short message) and its shutdown level
// (measuring, a time series or a store-to-RAM recording ended), with the settings per serial
// number in "VoltageAlarm.ini".
#include "core/settings/typedfields.h"
#include "modes/batteryalarms.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class RadioGroup;
class TickTimer;
} // namespace platform

namespace modes {

class TVoltageAlarmForm : public QDialog {
    Q_OBJECT
public:
    explicit TVoltageAlarmForm(QWidget *parent = nullptr);
    ~TVoltageAlarmForm() override;

    static constexpr uint32_t TimerInterval = 2500;  // ms
    static constexpr uint32_t AlarmMessageTime = 1250;  // ms

    QComboBox *ComboBox1;  // the spectrometers' serial numbers
    platform::RadioGroup *RadioGroup1;  // "On", "Off"
    QLineEdit *Edit1;  // the current level, read-only
    QLineEdit *Edit2;  // alarm level
    QLineEdit *Edit3;  // shutdown level
    QPushButton *SaveBtn;
    QPushButton *StartBtn;
    QPushButton *CloseBtn;
    platform::TickTimer *Timer1;

    BatteryAlarmTable BatteryAlarms;
    // The shown spectrometer's alarm and shutdown levels.
    core::FieldTable fields{this};

    void FormShow();
    void ComboBox1Select();
    void SaveBtnClick();
    void StartBtnClick();
    void CloseBtnClick();
    void Timer1Timer();

    void setVisible(bool visible) override;

private:
    // The serial numbers whose level was read.
    QSet<QString> ReadBatteryLevels();
    void BatteryShutdown(int i);
    void BatteryAlarm(int i);
    // A record for each spectrometer present, listed.
    void alarmsOfPresentSpectrometers();
    void showRecord(int i);
    void showOnAlarm();
    void writeAlarmFile();
    // The record shown, whose levels the edits hold (none before one is shown).
    BatteryAlarmRecord *shownRecord();
    bool m_ticking = false;
    int m_record = -1;  // the record shown
};

extern TVoltageAlarmForm *VoltageAlarmForm;

} // namespace modes
