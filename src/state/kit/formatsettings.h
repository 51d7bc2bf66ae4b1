#pragma once
// The system's number, date and time formats, in one object that tests pin.
#include <QChar>
#include <QDateTime>
#include <QString>

namespace kit {

struct FormatSettings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';  // used by FloatFormat::Number
    // Qt date/time format strings standing for the system's short date and long time formats.
    QString ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};

// The settings in force; the program fills them from the system locale at start.
FormatSettings &formatSettings();
// Reads the decimal separator and formats from the system locale.
void LoadSystemFormatSettings();

// DateToStr / TimeToStr with the settings in force.
QString DateToStr(const QDate &date);
QString TimeToStr(const QTime &time);

// Now, replaceable by tests (nullptr restores the system clock).
QDateTime Now();
void SetNowSource(QDateTime (*source)());

} // namespace kit
