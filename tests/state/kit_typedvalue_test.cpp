#include "state/kit/numtext.h"
#include "state/kit/typedvalue.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kit_typedvalue_test {

using kit::FieldRule;
using kit::Telling;
using Outcome = kit::TypedValue::Outcome;

constexpr double kLargestFloat = std::numeric_limits<float>::max();  // 3.4028234663852886e38
const double kFloatOf1_1 = static_cast<double>(1.1f);                // 1.10000002384185791015625

// One reader for every field: each text read by its field's rule gives the value taken (as the
// field keeps it), the end it was limited to, or a refusal, with the message told and its box.
TEST(KitTypedValue, EachTextIsTakenLimitedOrRefusedByItsFieldsRuleInOneWording)
{
    struct Case {
        const char *what;
        FieldRule rule;
        const char *typed;
        Outcome outcome;
        double value;
        QString message;
        Telling telling = Telling::Warning;
        // The text the value is shown in again, to be read as it stands (an input box's).
        std::function<QString(double)> shownAgain = {};
    };
    const FieldRule averages = FieldRule::Whole(1, 65535);
    const FieldRule integrationTime = FieldRule::Float().within(1.1, 600000).limited().named("1.10 to 600000.00");
    const FieldRule interval = FieldRule::Single().above(0).upTo(800);
    const FieldRule scans = FieldRule::Whole(1, 65504).limited().limitedAs("The minimum!", "The maximum!");
    const FieldRule wavelength = FieldRule::Whole(150, 2500).toldAs("Wrong Input!", Telling::ErrorBox, kit::OwnText::NoNumber);
    const auto shownByFormatValue = [](double v) { return kit::FormatValue(v); };
    const std::vector<Case> cases = {
        // Whole numbers, typed as one.
        {"whole", averages, " 7 ", Outcome::Taken, 7, {}},
        {"whole", averages, "+7", Outcome::Taken, 7, {}},
        {"whole", averages, "2,5", Outcome::Refused, 0, "2,5 is not a valid value (a whole number from 1 to 65535)."},
        {"whole", averages, "1e3", Outcome::Refused, 0, "1e3 is not a valid value (a whole number from 1 to 65535)."},
        {"whole", averages, "0", Outcome::Refused, 0, "0 is not a valid value (1 to 65535)."},
        {"whole", averages, "", Outcome::Refused, 0, "An empty field is not a valid value (1 to 65535)."},
        {"whole", averages, "3x", Outcome::Refused, 0, "3x is not a valid value (1 to 65535)."},
        {"whole of 32 bits", FieldRule::WholeOf<int32_t>(), "99999999999", Outcome::Refused, 0,
         "99999999999 is not a valid value (-2147483648 to 2147483647)."},
        {"whole, limited within 32 bits", FieldRule::Whole(1, 65535).limited(0, 4294967295.0), "70000", Outcome::Limited,
         65535, "70000 is not a valid value (1 to 65535)."},
        {"whole, limited within 32 bits", FieldRule::Whole(1, 65535).limited(0, 4294967295.0), "0", Outcome::Limited, 1,
         "0 is not a valid value (1 to 65535)."},
        {"whole, limited within 32 bits", FieldRule::Whole(1, 65535).limited(0, 4294967295.0), "-3", Outcome::Refused, 0,
         "-3 is not a valid value (1 to 65535)."},
        {"whole, limited within 32 bits", FieldRule::Whole(1, 65535).limited(0, 4294967295.0), "1e39", Outcome::Refused,
         0, "1e39 is not a valid value (a whole number from 1 to 65535)."},
        {"whole with a value beside", FieldRule::Whole(1, 32767).orAlso(-1), "-1", Outcome::Taken, -1, {}},
        {"whole with a value beside", FieldRule::Whole(1, 32767).orAlso(-1), "0", Outcome::Refused, 0,
         "0 is not a valid value (-1 or 1 to 32767)."},
        // A number within the range that is not a whole one is told that a whole number is wanted.
        {"whole, a fraction", FieldRule::Whole(150, 2500), "150.0", Outcome::Refused, 0,
         "150.0 is not a valid value (a whole number from 150 to 2500)."},
        {"whole with a value beside, a fraction", FieldRule::Whole(1, 32767).orAlso(-1), "2.5", Outcome::Refused, 0,
         "2.5 is not a valid value (-1 or a whole number from 1 to 32767)."},
        {"whole above an end, a fraction", FieldRule::Whole(0, 10).above(0), "0.5", Outcome::Refused, 0,
         "0.5 is not a valid value (a whole number above 0 and at most 10)."},
        // The full 64-bit range: its ends named exactly, 2^63 (which a double makes of the upper
        // end) beyond it.
        {"whole of 64 bits", FieldRule::WholeOf<int64_t>(), "-9223372036854775808", Outcome::Taken,
         -9223372036854775808.0, {}},
        {"whole of 64 bits", FieldRule::WholeOf<int64_t>(), "9223372036854775808", Outcome::Refused, 0,
         "9223372036854775808 is not a valid value (-9223372036854775808 to 9223372036854775807)."},
        {"whole of 64 bits", FieldRule::WholeOf<int64_t>(), "0.5", Outcome::Refused, 0,
         "0.5 is not a valid value (a whole number from -9223372036854775808 to 9223372036854775807)."},
        // A float as its file writes it: the largest float's 15-digit text, a little above it, fits;
        // a number that rounds to the largest float, but whose 15 digits round beyond it, does not.
        {"single", FieldRule::Single(), "3.40282346638529E38", Outcome::Taken, 3.40282346638529E38, {}},
        {"single", FieldRule::Single(), "3.402823567797335E38", Outcome::Refused, 0,
         "3.402823567797335E38 is not a valid value (-3.4E+38 to 3.4E+38)."},
        {"single", FieldRule::Single(), "1e39", Outcome::Refused, 0, "1e39 is not a valid value (-3.4E+38 to 3.4E+38)."},
        {"single", FieldRule::Single(), "2,5", Outcome::Taken, 2.5, {}},
        {"single, above 0 and at most the span", interval, "800", Outcome::Taken, 800, {}},
        {"single, above 0 and at most the span", interval, "0", Outcome::Refused, 0,
         "0 is not a valid value (above 0 and at most 800.00)."},
        {"single, above 0 and at most the span", interval, "800.5", Outcome::Refused, 0,
         "800.5 is not a valid value (above 0 and at most 800.00)."},
        // A float taken as the float, compared as the field keeps it.
        {"float", FieldRule::Float(), "3.402823567797335E38", Outcome::Taken, kLargestFloat, {}},
        {"float, limited", integrationTime, "1.1", Outcome::Taken, kFloatOf1_1, {}},
        {"float, limited", integrationTime, "0", Outcome::Limited, kFloatOf1_1,
         "0 is not a valid value (1.10 to 600000.00)."},
        {"float, limited", integrationTime, "1e39", Outcome::Limited, 600000,
         "1e39 is not a valid value (1.10 to 600000.00)."},
        {"float, limited", integrationTime, "fast", Outcome::Refused, 0,
         "fast is not a valid value (1.10 to 600000.00)."},
        // A double: one end given names that end alone.
        {"double", FieldRule::Double(), "abc", Outcome::Refused, 0, "abc is not a valid value (-1.7E+308 to 1.7E+308)."},
        {"double", FieldRule::Double(), "1e309", Outcome::Refused, 0,
         "1e309 is not a valid value (-1.7E+308 to 1.7E+308)."},
        {"double above 0", FieldRule::Double().above(0), "-1", Outcome::Refused, 0, "-1 is not a valid value (above 0)."},
        {"double, told without a range", FieldRule::Double().named({}), "far", Outcome::Refused, 0,
         "far is not a valid value."},
        // What the field writes reads back within the range: its file's 15 digits ("1.00000000000000E-0001")...
        {"double below 0.1, as its file gives it back", FieldRule::Double().below(0.1), "0.09999999999999999",
         Outcome::Refused, 0, "0.09999999999999999 is not a valid value (below 0.10000)."},
        {"double below 0.1, as its file gives it back", FieldRule::Double().below(0.1), "0.0999999999999999",
         Outcome::Taken, 0.0999999999999999, {}},
        // ... and the text it is shown in again: below 1.5E-45 a shown value is "0".
        {"double above 0, shown again", FieldRule::Double().above(0), "1e-300", Outcome::Refused, 0,
         "1e-300 is not a valid value (above 0).", Telling::Warning, shownByFormatValue},
        {"double above 0, shown again", FieldRule::Double().above(0), "1e-40", Outcome::Taken, 1e-40, {},
         Telling::Warning, shownByFormatValue},
        {"double above 0, not shown again", FieldRule::Double().above(0), "1e-300", Outcome::Taken, 1e-300, {}},
        {"double from 0, shown again", FieldRule::Double().from(0), "1e-300", Outcome::Taken, 1e-300, {},
         Telling::Warning, shownByFormatValue},
        // A field's own texts, in their own boxes; "%1" is the text typed.
        {"own text", FieldRule::Whole(0, 60).toldAs("Incorrect Input!"), "61", Outcome::Refused, 0, "Incorrect Input!",
         Telling::ErrorBox},
        {"own text with the typed one", FieldRule::WholeOf<int32_t>().toldAs("%1 needs to be an integer value.", Telling::WarningBox),
         "2.5", Outcome::Refused, 0, "2.5 needs to be an integer value.", Telling::WarningBox},
        // An empty text is named in a field's own text too: it never starts with a blank.
        {"own text with the typed one",
         FieldRule::WholeOf<int32_t>().toldAs("%1 needs to be an integer value.", Telling::WarningBox), "",
         Outcome::Refused, 0, "An empty field needs to be an integer value.", Telling::WarningBox},
        {"own text with the typed one", FieldRule::Whole(0, 255).toldAs("%1 is not a valid value.", Telling::WarningBox),
         "  ", Outcome::Refused, 0, "An empty field is not a valid value.", Telling::WarningBox},
        {"own text with the typed one inside", FieldRule::Whole(0, 255).toldAs("Not taken: %1.", Telling::WarningBox),
         "", Outcome::Refused, 0, "Not taken: an empty field.", Telling::WarningBox},
        {"own limits", scans, "1e39", Outcome::Limited, 65504, "The maximum!", Telling::Message},
        {"own limits", scans, "-5", Outcome::Limited, 1, "The minimum!", Telling::Message},
        {"own limits", scans, "2.5", Outcome::Refused, 0, "2.5 is not a valid value (a whole number from 1 to 65504)."},
        // An own text for a text that holds no number; a number refused names the range.
        {"own text for no number", wavelength, "abc", Outcome::Refused, 0, "Wrong Input!", Telling::ErrorBox},
        {"own text for no number", wavelength, " ", Outcome::Refused, 0, "Wrong Input!", Telling::ErrorBox},
        {"own text for no number", wavelength, "145", Outcome::Refused, 0, "145 is not a valid value (150 to 2500)."},
        {"own text for no number", wavelength, "170.5", Outcome::Refused, 0,
         "170.5 is not a valid value (a whole number from 150 to 2500)."},
        {"own text for no number", wavelength, "155", Outcome::Taken, 155, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": \"" + c.typed + "\"");
        const kit::TypedValue read = kit::ReadTyped(QString::fromLatin1(c.typed), c.rule, c.shownAgain);
        EXPECT_EQ(read.outcome, c.outcome);
        if (c.outcome != Outcome::Refused) {
            EXPECT_EQ(read.value, c.value);
        }
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.telling, c.telling);
    }
}

// A limited rule that would limit a number to an end it then refuses, or to an end whose text
// (a whole number's digits, else four significant digits) reads back beyond the range, so that
// the next reading limits it again, is refused as it is made, whichever order it is made in.
TEST(KitTypedValue, ALimitedRuleWhoseEndsDoNotReadBackIsRefusedAsItIsMade)
{
    const std::pair<const char *, std::function<FieldRule()>> refused[] = {
        {"an open lower end", [] { return FieldRule::Single().above(0).limited(); }},
        {"an open lower end, limited first", [] { return FieldRule::Single().limited().above(0); }},
        {"an open upper end", [] { return FieldRule::Double().below(10).limited(); }},
        {"an open end of a whole number", [] { return FieldRule::Whole(0, 10).limited().below(5); }},
        {"655350 shown as 6.554E+5", [] { return FieldRule::Single().within(1, 655350).limited(); }},
        {"12345.67 shown as 12346", [] { return FieldRule::Float().limited().within(0.5, 12345.67); }},
        {"-12345.67 shown as -12346", [] { return FieldRule::Double().within(-12345.67, 0).limited(); }},
    };
    for (const auto &[what, make] : refused) {
        SCOPED_TRACE(what);
        EXPECT_THROW(make(), std::logic_error);
    }
    const std::pair<const char *, std::function<FieldRule()>> made[] = {
        {"1.1 to 600000, a float", [] { return FieldRule::Float().within(1.1, 600000).limited(); }},
        {"655000 shown as 6.550E+5", [] { return FieldRule::Single().within(1, 655000).limited(); }},
        {"one end", [] { return FieldRule::Float().from(-25).limited(); }},
        {"whole numbers", [] { return FieldRule::Whole(1, 65504).limited(); }},
        {"an open end, not limited", [] { return FieldRule::Single().above(0).upTo(655350); }},
    };
    for (const auto &[what, make] : made) {
        SCOPED_TRACE(what);
        EXPECT_NO_THROW(make());
    }
}

} // namespace kit_typedvalue_test
