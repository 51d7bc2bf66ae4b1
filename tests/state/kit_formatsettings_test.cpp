/*
 * Tests kit's shared format settings. Date and time texts follow the ShortDateFormat and
 * LongTimeFormat set in formatSettings(), and Now() can be pinned through SetNowSource.
 * LoadSystemFormatSettings fills the settings from the system locale. SavedFormats restores both
 * pieces of shared state when a test ends.
 */
#include "state/kit/formatsettings.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace kit_formatsettings_test {

using namespace kit;

class SavedFormats {
public:
    // Runs even when an assertion ends the test early, putting back the settings copied at
    // construction and Now() on the real clock.
    ~SavedFormats()
    {
        formatSettings() = m_saved;
        SetNowSource(nullptr);
    }

private:
    // Copied when the guard is built, before the test changes anything.
    FormatSettings m_saved = formatSettings();
};

QDateTime fixedNow()
{
    // Day 4 and month 3 differ, so a swapped day and month order would show in the date text.
    return QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7));
}

TEST(KitFormatSettings, DateAndTimeTextsFollowThePinnedFormats)
{
    SavedFormats saved;
    formatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    formatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    SetNowSource(&fixedNow);
    EXPECT_EQ(Now(), fixedNow());
    EXPECT_EQ(DateToStr(Now().date()), QStringLiteral("04/03/2021"));
    EXPECT_EQ(TimeToStr(Now().time()), QStringLiteral("05:06:07"));

    // A null source returns Now() to the system clock, checked within 5 seconds.
    SetNowSource(nullptr);
    EXPECT_LE(std::abs(Now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(KitFormatSettings, SystemSettingsComeFromTheLocaleWithoutTimeZone)
{
    SavedFormats saved;
    // '#' separators and empty formats ensure any values seen next came from the locale load.
    formatSettings() = FormatSettings{QChar(u'#'), QChar(u'#'), QString(), QString()};
    LoadSystemFormatSettings();
    const QLocale system = QLocale::system();
    EXPECT_EQ(QString(formatSettings().DecimalSeparator), system.decimalPoint());
    EXPECT_FALSE(formatSettings().ShortDateFormat.isEmpty());
    // The time text is the clock time alone, as the system's long time format gives it.
    const QString time = TimeToStr(QTime(13, 5, 9));
    EXPECT_TRUE(time.contains(QStringLiteral("05")) && time.contains(QStringLiteral("09")))
        << time.toStdString();
    // In a Qt time format 't' stands for the time zone, which the loaded long time format must not
    // contain.
    EXPECT_FALSE(formatSettings().LongTimeFormat.contains(u't'))
        << formatSettings().LongTimeFormat.toStdString();
}

} // namespace kit_formatsettings_test
