/*
 * Keeps one process-wide FormatSettings record, filled from the system locale by
 * LoadSystemFormatSettings, that DateToStr, TimeToStr and the number texts read from. Now returns
 * the installed clock function when one is set and the system clock otherwise. Tests can pin both.
 */
#include "state/kit/formatsettings.h"

#include <QLocale>

namespace kit {

namespace {

// Null means Now reads the system clock.
QDateTime (*g_nowSource)() = nullptr;

// Qt's long time format carries the time zone ("t"), which the system's long time format does
// not: drop unquoted runs of 't' and the blanks around them.
QString withoutTimeZone(const QString &format)
{
    QString out;
    bool quoted = false;
    // The quote character itself is copied and only flips the state, so a 't' inside quotes stays.
    // "HH:mm:ss t" becomes "HH:mm:ss".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            while (i + 1 < format.size() && format.at(i + 1) == u't')
                ++i;
            // Only blanks before the run are chopped; one after it survives, and the final
            // trimmed() removes any left at either end.
            while (out.endsWith(u' '))
                out.chop(1);
            continue;
        }
        out.append(c);
    }
    return out.trimmed();
}

} // namespace

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

void LoadSystemFormatSettings()
{
    const QLocale locale = QLocale::system();
    FormatSettings &s = formatSettings();
    const QString point = locale.decimalPoint();
    // A separator the locale gives as empty or as several characters cannot go in a QChar, so the
    // defaults '.' and ',' are used.
    s.DecimalSeparator = point.size() == 1 ? point.at(0) : QChar(u'.');
    const QString group = locale.groupSeparator();
    s.ThousandSeparator = group.size() == 1 ? group.at(0) : QChar(u',');
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    // An empty format leaves the value already in force.
    if (!date.isEmpty())
        s.ShortDateFormat = date;
    const QString time = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    if (!time.isEmpty())
        s.LongTimeFormat = time;
}

QString DateToStr(const QDate &date)
{
    return date.toString(formatSettings().ShortDateFormat);
}

QString TimeToStr(const QTime &time)
{
    return time.toString(formatSettings().LongTimeFormat);
}

QDateTime Now()
{
    return g_nowSource ? g_nowSource() : QDateTime::currentDateTime();
}

void SetNowSource(QDateTime (*source)())
{
    g_nowSource = source;
}

} // namespace kit
