#include "modes/batteryalarms.h"

#include "state/kit/numtext.h"

#include <cmath>

namespace modes {

namespace {

float levelOr(QString text, float fallback)
{
    text.replace(u',', u'.');
    // NaN, the infinities and a number beyond a float are no level either.
    double level = 0;
    return kit::TryReadNumber(text, level) && std::isfinite(static_cast<float>(level)) ? static_cast<float>(level)
                                                                                        : fallback;
}

} // namespace

QString BatteryRecordSerial(const QString &deviceSerial)
{
    return deviceSerial.left(BatterySerialLength);
}

BatteryAlarmRecord NewBatteryAlarm(const QString &deviceSerial)
{
    return {BatteryRecordSerial(deviceSerial), false, 0, DefaultAlarmLevel, DefaultShutdownLevel};
}

int ReadBatteryAlarms(const QStringList &lines, BatteryAlarmTable &records)
{
    records = {};
    int n = 0;
    for (const QString &line : lines) {
        if (n == BatteryAlarmCount)
            break;
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 4)
            continue;
        BatteryAlarmRecord &r = records[n++];
        r.Serial = BatteryRecordSerial(fields[0]);
        r.AlarmOn = fields[1] == QLatin1String("1");
        r.AlarmLevel = levelOr(fields[2], DefaultAlarmLevel);
        r.ShutdownLevel = levelOr(fields[3], DefaultShutdownLevel);
    }
    return n;
}

QStringList BatteryAlarmLines(const BatteryAlarmTable &records)
{
    QStringList lines;
    for (const BatteryAlarmRecord &r : records)
        if (!r.Serial.isEmpty())
            lines << kit::Format(QStringLiteral("%s %d %5.2f %5.2f"),
                                 {r.Serial, r.AlarmOn ? 1 : 0, r.AlarmLevel, r.ShutdownLevel});
    return lines;
}

int FindBatteryAlarm(const BatteryAlarmTable &records, const QString &serial)
{
    for (int i = 0; i < BatteryAlarmCount; ++i)
        if (!serial.isEmpty() && records[i].Serial == serial)
            return i;
    return -1;
}

} // namespace modes
