#pragma once
// The typed-value road without widgets: what a typed field keeps and may hold (its rule), the one
// reader of a typed text by that rule, and the one wording of what it refuses. Forms take it
// through core/settings/typedfields.h, which checks a form's fields and tells the refusals.
#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>

namespace kit {

class FieldRule;
struct TypedValue;
TypedValue ReadTyped(const QString &text, const FieldRule &rule, const std::function<QString(double)> &shownAgain);

// What a field keeps, which bounds what it may hold.
enum class FieldKind {
    Whole,   // a whole number, typed as one: "12", " -3 " (beyond a limited range any number is limited)
    Single,  // a 4-byte float whose file keeps the number typed: its settings text reads back as a float
    Float,   // a 4-byte float that keeps the float: the number typed, rounded to it
    Double,  // an 8-byte real
};

// What a variable keeps, by its type: a whole number within its limits, a 4-byte float (Float) or
// an 8-byte real (Double).
struct FieldType {
    FieldKind kind = FieldKind::Double;
    double least = 0, most = 0;  // a whole number's limits

    template <typename T>
        requires std::is_arithmetic_v<T>
    static constexpr FieldType Of()
    {
        if constexpr (std::is_integral_v<T>)
            return {FieldKind::Whole, static_cast<double>(std::numeric_limits<T>::min()),
                    static_cast<double>(std::numeric_limits<T>::max())};
        else if constexpr (sizeof(T) <= sizeof(float))
            return {FieldKind::Float};
        else
            return {FieldKind::Double};
    }
};

// Which refusals a field's own text tells.
enum class OwnText {
    EveryRefusal,
    NoNumber,  // a text that holds no number (an empty one too); a number refused is named with the range
};

// How a refusal or a limit is told: the program's warning (2 s, over the field), or, for a field
// with a text of its own, the box that text has always come in (error or warning box with OK, or
// a message).
enum class Telling { Warning, ErrorBox, WarningBox, Message };

// What a typed text of one field may be: its kind, its range (ends given or the kind's own), how a
// refusal names the range or the field's own text, and whether a number beyond the range is
// refused or limited to the nearer end. A combination that cannot work is refused as it is made,
// in every build (std::logic_error): a limited range with an open end (a number would be limited
// to an end the rule refuses), or a limited end whose text (shown) does not read back within the
// range (the next reading would limit it again).
class FieldRule {
public:
    // A whole number within least .. most: its field's width, or a narrower range.
    static FieldRule Whole(int64_t least, int64_t most);
    template <std::integral T>
    static FieldRule WholeOf()
    {
        return Whole(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    static FieldRule Single();
    static FieldRule Float();
    static FieldRule Double();

    // The range, on the value as the field keeps it (a Float's ends are floats too).
    FieldRule &from(double least);   // at least
    FieldRule &above(double least);  // more than
    FieldRule &upTo(double most);    // at most
    FieldRule &below(double most);   // less than
    FieldRule &within(double least, double most) { return from(least).upTo(most); }
    // One value taken beside the range ("-1 or 1 to 32767").
    FieldRule &orAlso(double value);
    // How a refusal names the range, where the form shows its ends in a form of its own
    // ("1.10 to 600000.00"). An empty name tells the value alone.
    FieldRule &named(const QString &range);
    // The field's own text for every refusal (or only for a text that holds no number), told in
    // its own box; "%1" in it stands for the text typed.
    FieldRule &toldAs(const QString &text, Telling telling = Telling::ErrorBox,
                      OwnText forWhat = OwnText::EveryRefusal);
    // A number beyond the range (whether or not the kind holds it) is limited to the nearer end,
    // which is taken and told; only a number within lowest .. highest, where they are given.
    FieldRule &limited(double lowest = -std::numeric_limits<double>::infinity(),
                       double highest = std::numeric_limits<double>::infinity());
    // The field's own texts for a number limited to the lower and to the upper end.
    FieldRule &limitedAs(const QString &toLeast, const QString &toMost, Telling telling = Telling::Message);

    FieldKind kind() const { return m_kind; }
    // The range as a refusal names it: "1 to 65535", "-3.4E+38 to 3.4E+38", "above 0 and at most
    // 800.00", "-1 or 1 to 32767".
    QString range() const;
    // The range as a refusal of a number that is not a whole one names it: "a whole number from
    // 150 to 2500", "-1 or a whole number from 1 to 32767".
    QString wholeRange() const;
    // The number as the field keeps it (a Float's float).
    double kept(double number) const;
    // The field holds the value and the rule takes it.
    bool holds(double value) const;
    // A value as an edit shows it unless its form shows it its own way: a whole number's digits,
    // else kit::FormatValue.
    QString shown(double value) const;

    // The rule bound to a variable of that type: std::logic_error when it takes a value the
    // variable does not keep as taken (a whole number beyond the type's limits, a fraction in a
    // whole number's type, a double's value in a float), so that nothing is cast to fit.
    void bindTo(const FieldType &field) const;
    // For a limited rule, each end given, shown by text, reads back as taken: std::logic_error
    // otherwise. The rule checks its own text (shown) as it is made; a form that shows its
    // values in its own way checks that text.
    void checkLimitedEnds(const std::function<QString(double)> &text) const;

private:
    friend TypedValue ReadTyped(const QString &text, const FieldRule &rule,
                                const std::function<QString(double)> &shownAgain);
    explicit FieldRule(FieldKind kind);
    bool fits(double number) const;
    bool inRange(double value) const;
    // What the field writes of a value it keeps reads back within the range: its file's text (a
    // float's 15 digits, a real's settings text) and, where given, the text it is shown in again.
    bool readsBack(double value, const std::function<QString(double)> &shownAgain) const;
    QString endText(double end, bool given) const;
    // The ends as a range names them ("1 to 65535", "above 0 and at most 800.00"), and a range
    // with the value taken beside it.
    QString ends() const;
    QString withAlso(const QString &range) const;
    void checkMade() const;

    FieldKind m_kind;
    double m_least;
    double m_most;
    // A whole number's ends as given: a double rounds the ends of a 64-bit range.
    int64_t m_wholeLeast = 0, m_wholeMost = 0;
    bool m_leastGiven = false, m_mostGiven = false;
    bool m_leastOpen = false, m_mostOpen = false;
    std::optional<double> m_also;
    std::optional<QString> m_named;
    QString m_own;
    Telling m_ownTelling = Telling::ErrorBox;
    OwnText m_ownFor = OwnText::EveryRefusal;
    bool m_limited = false;
    double m_lowest = 0, m_highest = 0;
    QString m_toLeast, m_toMost;
    Telling m_limitTelling = Telling::Warning;
};

// What the reader made of a typed text.
struct TypedValue {
    enum class Outcome { Taken, Limited, Refused };
    Outcome outcome = Outcome::Refused;
    double value = 0;       // taken, or the end it was limited to, as the field keeps it
    QString message;        // what is told when it was not taken as typed
    Telling telling = Telling::Warning;

    bool taken() const { return outcome == Outcome::Taken; }
    bool refused() const { return outcome == Outcome::Refused; }
    int64_t whole() const { return static_cast<int64_t>(value); }
};

// The one reader of a typed text: blanks around it, ',' or '.' as the decimal mark; refused when
// it holds no number, one its field cannot keep, one beyond the range, or one whose file text
// does not read back within the range; limited when the rule says so. A number that is not typed
// as a whole one, refused by a whole number's rule, is told so ("2.5 is not a valid value (a
// whole number from 1 to 65535)."). shownAgain: the text the value is shown in where it is read
// again as it stands (an input box offering it, an edit left): a number whose text there does
// not read back within the range is refused too, naming the range.
TypedValue ReadTyped(const QString &text, const FieldRule &rule,
                     const std::function<QString(double)> &shownAgain = {});

// The one wording of a typed value refused or limited: "<text> is not a valid value (<range>).",
// or "<text> is not a valid value." without a range. An empty or blank text is named "An empty
// field".
QString NotAValidValue(const QString &text, const QString &range = {});
// A field's own text with "%1" standing for the text typed; an empty or blank one named "An empty
// field" ("an empty field" within the text).
QString OwnTextOf(const QString &own, const QString &text);

// A number in a file's field as a user would type it (',' or '.'); on failure "<text> is not a
// valid value." for 2 s and value kept. A saved run's viewer reads its rows so.
bool ParseFloat(const QString &text, double &value);

} // namespace kit
