#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace codepage_test {

using namespace platform;

TEST(Codepage, Windows1252RoundTripOfTheUnitSigns)
{
    const QString signs = QStringLiteral("µ²€");
    EXPECT_EQ(ToWindows1252(signs), QByteArray("\xB5\xB2\x80"));
    EXPECT_EQ(FromWindows1252(QByteArray("\xB5\xB2\x80")), signs);
    EXPECT_EQ(ToWindows1252(QStringLiteral("a\u2019b\u0178")), QByteArray("a\x92" "b\x9F"));
}

TEST(Codepage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(ToWindows1252(QStringLiteral("Ω→x")), QByteArray("??x"));
}

TEST(Codepage, EveryByteSurvivesARoundTrip)
{
    // The five bytes the code page leaves undefined included: device names may hold them.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(ToWindows1252(FromWindows1252(one)), one) << b;
    }
}

} // namespace codepage_test
