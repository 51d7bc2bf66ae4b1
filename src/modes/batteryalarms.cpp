/*
 * Parses the alarm file's lines into a fixed table of records, writes the used records back as
 * lines, and finds a record by serial number. Parsing fills a fresh table and copies it out only
 * after every line has passed, so a throw leaves the caller's records untouched. Serials are cut
 * to 9 characters both when read and when a record is created.
 */
#include "modes/batteryalarms.h"

#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"

#include <cmath>
#include <optional>

namespace modes {

namespace {

// A level of the file: a number a float holds as a finite one.
std::optional<float> levelOf(QString text)
{
    // With the comma replaced, "94,17" reads as 94.17. A value a double holds but a float
    // overflows, such as 1e40, becomes infinite and is refused.
    text.replace(u',', u'.');
    double level = 0;
    if (!kit::TryReadNumber(text, level) || !std::isfinite(static_cast<float>(level)))
        return std::nullopt;
    return static_cast<float>(level);
}

} // namespace

QString BatteryRecordSerial(const QString &deviceSerial)
{
    // A serial shorter than 9 characters is kept whole.
    return deviceSerial.left(BatterySerialLength);
}

BatteryAlarmRecord NewBatteryAlarm(const QString &deviceSerial)
{
    // Level starts at 0 until a reading sets it.
    return {BatteryRecordSerial(deviceSerial), false, 0, DefaultAlarmLevel, DefaultShutdownLevel};
}

int ReadBatteryAlarms(const QStringList &lines, BatteryAlarmTable &records, const QString &path)
{
    // Records past the last line read keep their defaults, so their empty serial marks them free.
    BatteryAlarmTable read{};
    int n = 0;
    for (const QString &line : lines) {
        // Lines after the eighth are neither read nor checked.
        if (n == BatteryAlarmCount)
            break;
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        // Any field count other than 4 gives no levels; the check below then throws before
        // fields[1] is read.
        const std::optional<float> alarm = fields.size() == 4 ? levelOf(fields[2]) : std::nullopt;
        const std::optional<float> shutdown = fields.size() == 4 ? levelOf(fields[3]) : std::nullopt;
        if (!alarm || !shutdown || (fields[1] != QLatin1String("0") && fields[1] != QLatin1String("1")))
            kit::ThrowInvalidNumericInput(path, n + 1, line);
        BatteryAlarmRecord &r = read[n++];
        r.Serial = BatteryRecordSerial(fields[0]);
        r.AlarmOn = fields[1] == QLatin1String("1");
        r.AlarmLevel = *alarm;
        r.ShutdownLevel = *shutdown;
    }
    records = read;
    return n;
}

QStringList BatteryAlarmLines(const BatteryAlarmTable &records)
{
    QStringList lines;
    // Free records are skipped. %5.2f pads to width 5, e.g. 5.5 becomes " 5.50"; reading splits on
    // blanks and skips empty parts, so the padding reads back.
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
