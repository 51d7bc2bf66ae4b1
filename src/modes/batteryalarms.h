#pragma once
// The battery alarm settings of the spectrometers, one record per serial number, and their file
// "VoltageAlarm.ini": a line per record, "<serial> <alarm 0|1> <alarm level> <shutdown level>",
// levels in % with two decimals and the system's separator.
#include <QString>
#include <QStringList>
#include <array>

namespace modes {

struct BatteryAlarmRecord {
    QString Serial;  // at most 9 characters; empty: the record is free
    bool AlarmOn = false;
    float Level = 0;  // % from the last reading (not in the file)
    float AlarmLevel = 0;
    float ShutdownLevel = 0;
};

constexpr int BatteryAlarmCount = 8;
using BatteryAlarmTable = std::array<BatteryAlarmRecord, BatteryAlarmCount>;

constexpr int BatterySerialLength = 9;
constexpr float DefaultAlarmLevel = 94.17f;
constexpr float DefaultShutdownLevel = 90.0f;

// A device's serial number as the records hold it: cut to 9 characters.
QString BatteryRecordSerial(const QString &deviceSerial);
// The record of a new spectrometer: alarm off, the default levels.
BatteryAlarmRecord NewBatteryAlarm(const QString &deviceSerial);

// The records of the file's lines (of the file path) into records 0.., each line by its
// blank-separated fields: serial, alarm switch ("1" on, "0" off), alarm level, shutdown level
// (',' read as '.'); at most 8 lines are taken. The other records are freed. Answers the number of
// records read. A line that is no whole record (a field missing, a switch other than 0 or 1, a
// level no float holds as a finite number) throws platform::EInOutError naming the file and the
// line, records then as they were.
int ReadBatteryAlarms(const QStringList &lines, BatteryAlarmTable &records, const QString &path);
// The lines of the records that are not free.
QStringList BatteryAlarmLines(const BatteryAlarmTable &records);

// The first record of that serial number; -1 when none.
int FindBatteryAlarm(const BatteryAlarmTable &records, const QString &serial);

} // namespace modes
