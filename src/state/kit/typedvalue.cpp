/*
 * Builds field rules by chained calls on a rule made by Whole, Single, Float or Double, and reads
 * typed texts against them in ReadTyped, which tries in turn the limited path, the taken path and
 * a refusal. Each setter that moves an end or switches limiting on reruns checkMade, so a limited
 * rule is checked again after every such change, whatever the order of calls. The wording of a
 * range is built by range, wholeRange, ends, withAlso and endText, and every refusal goes through
 * NotAValidValue or OwnTextOf. Typed numbers are read by StrToFloat after the first decimal mark
 * of the other kind is swapped for the system's.
 */
#include "state/kit/typedvalue.h"

#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"

#include <cmath>
#include <stdexcept>

namespace kit {

namespace {

constexpr double kLargestFloat = std::numeric_limits<float>::max();
constexpr double kLargestDouble = std::numeric_limits<double>::max();
// 2^63: the first double beyond a 64-bit whole number.
constexpr double kBeyondWhole = 9223372036854775808.0;
// What an empty or blank text typed is named.
const QString kEmptyField = QStringLiteral("An empty field");

// A typed number with its first ',' or '.' read as the system separator.
QString withSystemSeparator(const QString &text)
{
    const QChar sep = formatSettings().DecimalSeparator;
    QString t = text;
    // Only the first mark of the other kind is swapped: with ',' as the system mark, "2.5" becomes
    // "2,5" and "1.2.3" becomes "1,2.3".
    const qsizetype at = t.indexOf(sep == u'.' ? u',' : u'.');
    if (at >= 0)
        t[at] = sep == u'.' ? QChar(u'.') : sep;
    return t;
}

// The number a typed text holds: blanks around it, either decimal mark; none beyond a double.
bool typedNumber(const QString &text, double &value)
{
    // StrToFloat reports a text without a number by throwing EConvertError; value is assigned only
    // when it returns, so on failure the caller's value is left as it was.
    try {
        value = StrToFloat(withSystemSeparator(text));
        return true;
    } catch (const platform::EConvertError &) {
        return false;
    }
}

// A whole number as it is typed: blanks around it, a sign, digits and nothing else.
bool wholeText(const QString &text)
{
    const QString t = text.trimmed();
    // An optional leading sign is skipped; a sign alone, such as "+", leaves nothing to check and
    // is refused, as is an empty text.
    qsizetype i = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    if (i >= t.size())
        return false;
    // Every remaining character must be an ASCII digit, so "12.0" fails even though it names a
    // whole number.
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

} // namespace

FieldRule::FieldRule(FieldKind kind) : m_kind(kind)
{
    // The ends start at the kind's largest magnitude but stay not given, so inRange ignores them
    // and fits alone bounds the value; Single and Float both use the float limit.
    const double end = kind == FieldKind::Double ? kLargestDouble : kLargestFloat;
    m_least = -end;
    m_most = end;
}

FieldRule FieldRule::Whole(int64_t least, int64_t most)
{
    // Both ends are always given for a whole rule; Whole over the full int64 range stores m_most
    // as 9223372036854775808.0, one beyond the end given.
    FieldRule rule(FieldKind::Whole);
    rule.m_least = static_cast<double>(least);
    rule.m_most = static_cast<double>(most);
    rule.m_wholeLeast = least;
    rule.m_wholeMost = most;
    rule.m_leastGiven = rule.m_mostGiven = true;
    return rule;
}

FieldRule FieldRule::Single()
{
    return FieldRule(FieldKind::Single);
}

FieldRule FieldRule::Float()
{
    return FieldRule(FieldKind::Float);
}

FieldRule FieldRule::Double()
{
    return FieldRule(FieldKind::Double);
}

FieldRule &FieldRule::from(double least)
{
    // The end is closed here, and checkMade then rechecks the ends' texts of a limited rule.
    m_least = kept(least);
    m_leastGiven = true;
    m_leastOpen = false;
    checkMade();
    return *this;
}

FieldRule &FieldRule::above(double least)
{
    // from runs its own check while the end is still closed; only this second checkMade, after the
    // end is opened, refuses an open end on a limited rule.
    from(least);
    m_leastOpen = true;
    checkMade();
    return *this;
}

FieldRule &FieldRule::upTo(double most)
{
    m_most = kept(most);
    m_mostGiven = true;
    m_mostOpen = false;
    checkMade();
    return *this;
}

FieldRule &FieldRule::below(double most)
{
    // As in above, upTo checks the end while it is closed; this checkMade is the one that sees it
    // open.
    upTo(most);
    m_mostOpen = true;
    checkMade();
    return *this;
}

FieldRule &FieldRule::orAlso(double value)
{
    // Kept as the field keeps it, so the exact equality in inRange can match a Float's rounded
    // value; no check runs on it.
    m_also = kept(value);
    return *this;
}

FieldRule &FieldRule::named(const QString &range)
{
    m_named = range;
    return *this;
}

FieldRule &FieldRule::toldAs(const QString &text, Telling telling, OwnText forWhat)
{
    m_own = text;
    m_ownTelling = telling;
    m_ownFor = forWhat;
    return *this;
}

FieldRule &FieldRule::limited(double lowest, double highest)
{
    // Calling limited before any end is set checks nothing, since ends not given are skipped;
    // orAlso, named, toldAs and limitedAs run no check at all.
    m_limited = true;
    m_lowest = lowest;
    m_highest = highest;
    checkMade();
    return *this;
}

FieldRule &FieldRule::limitedAs(const QString &toLeast, const QString &toMost, Telling telling)
{
    m_toLeast = toLeast;
    m_toMost = toMost;
    m_limitTelling = telling;
    return *this;
}

double FieldRule::kept(double number) const
{
    // Only a Float rounds through ToSingle; a Single keeps the number as typed and is judged
    // instead on its written text in fits and readsBack.
    return m_kind == FieldKind::Float ? static_cast<double>(ToSingle(number)) : number;
}

bool FieldRule::fits(double number) const
{
    switch (m_kind) {
    case FieldKind::Whole:
        // Within [-2^63, 2^63) and without a fraction: 9223372036854775808.0 is refused, while
        // -9223372036854775808.0 fits.
        return number >= -kBeyondWhole && number < kBeyondWhole && number == std::floor(number);
    case FieldKind::Single:
        // As its file writes it: 15 digits, which may round it up beyond the largest float.
        return FitsSingle(AsWritten(number));
    case FieldKind::Float:
        return FitsSingle(number);
    case FieldKind::Double:
        // NaN and both infinities are refused.
        return std::isfinite(number);
    }
    return false;
}

bool FieldRule::inRange(double value) const
{
    // The extra value is taken ahead of both ends, even when it lies outside them, as -1 beside 1
    // to 32767.
    if (m_also && value == *m_also)
        return true;
    // The kind's own ends are its fit's: a number that rounds to the largest float fits a float.
    const bool low = !m_leastGiven || (m_leastOpen ? value > m_least : value >= m_least);
    const bool high = !m_mostGiven || (m_mostOpen ? value < m_most : value <= m_most);
    return low && high;
}

bool FieldRule::readsBack(double value, const std::function<QString(double)> &shownAgain) const
{
    // Single and Double are also checked on the text they are written as; Whole and Float are not.
    if ((m_kind == FieldKind::Single || m_kind == FieldKind::Double) && !inRange(AsWritten(value)))
        return false;
    if (!shownAgain)
        return true;
    double back = 0;
    // A shown text holding no number refuses the value; with below(800), a value shown as "800.00"
    // is refused because 800 is not below 800.
    return typedNumber(shownAgain(value), back) && inRange(kept(back));
}

bool FieldRule::holds(double value) const
{
    // holds skips wholeText and the readback of shownAgain, so for a Whole rule holds(12) is true
    // while the typed text "12.0" is refused.
    return fits(value) && inRange(kept(value));
}

QString FieldRule::shown(double value) const
{
    // The cast to qlonglong cuts any fraction toward zero, 2.7 showing as "2".
    if (m_kind == FieldKind::Whole)
        return QString::number(static_cast<qlonglong>(value));
    return FormatValue(value);
}

void FieldRule::bindTo(const FieldType &field) const
{
    // Every whole number a float keeps exactly.
    constexpr double kWholeInFloat = 16777216;
    // A Double field takes every rule, so for it fits stays true and holds stays empty.
    bool fits = true;
    QString holds;
    switch (field.kind) {
    case FieldKind::Whole: {
        const auto within = [&](double v) { return v >= field.least && v <= field.most; };
        // Both ends and the extra value must lie within the field's limits: Whole(0, 70000) bound
        // to a 16-bit field (-32768 to 32767) throws, as does any rule that is not whole.
        fits = m_kind == FieldKind::Whole && within(m_least) && within(m_most) && (!m_also || within(*m_also));
        holds = QStringLiteral("whole numbers from %1 to %2").arg(field.least, 0, 'f', 0).arg(field.most, 0, 'f', 0);
        break;
    }
    case FieldKind::Single:
    case FieldKind::Float:
        // A whole rule suits a float field only while both ends lie within ±2^24, so Whole(0,
        // 20000000) throws here, as does a Double rule.
        fits = m_kind == FieldKind::Single || m_kind == FieldKind::Float ||
               (m_kind == FieldKind::Whole && std::fabs(m_least) <= kWholeInFloat &&
                std::fabs(m_most) <= kWholeInFloat);
        holds = QStringLiteral("a 4-byte float");
        break;
    case FieldKind::Double:
        break;
    }
    if (!fits)
        throw std::logic_error(
            QStringLiteral("A rule of %1 cannot bind a field that keeps %2.").arg(range(), holds).toStdString());
}

void FieldRule::checkLimitedEnds(const std::function<QString(double)> &text) const
{
    if (!m_limited)
        return;
    // Ends not given are skipped, so a limited real rule with one given end checks only that end.
    for (const auto &[end, given] : {std::pair{m_least, m_leastGiven}, std::pair{m_most, m_mostGiven}}) {
        if (!given)
            continue;
        const QString endShown = text(end);
        // Each end is read without shownAgain; a text that rounds past its end is limited rather
        // than taken, and the rule is refused as it is made.
        if (!ReadTyped(endShown, *this).taken())
            throw std::logic_error(
                QStringLiteral("The limited end %1 is shown as \"%2\", which the range (%3) does not take.")
                    .arg(end, 0, 'g', 17)
                    .arg(endShown, range())
                    .toStdString());
    }
}

void FieldRule::checkMade() const
{
    if (!m_limited)
        return;
    if (m_leastOpen || m_mostOpen)
        throw std::logic_error(
            QStringLiteral("A limited range with an open end (%1) would limit a number to an end it refuses.")
                .arg(range())
                .toStdString());
    checkLimitedEnds([this](double value) { return shown(value); });
}

QString FieldRule::endText(double end, bool given) const
{
    // The exact int64 ends are printed when the end is one of them, so the full range reads
    // 9223372036854775807 and not 2^63.
    if (m_kind == FieldKind::Whole) {
        // The ends given, exactly; a double beyond them (2^63) without a cast that overflows.
        if (end == static_cast<double>(m_wholeLeast))
            return QString::number(m_wholeLeast);
        if (end == static_cast<double>(m_wholeMost))
            return QString::number(m_wholeMost);
        // Any other whole value, such as the orAlso value, is printed in fixed notation without
        // decimals: -1 gives "-1".
        return QString::number(end, 'f', 0);
    }
    // Ends a caller gave are formatted like values; ends not given are named by a fixed magnitude
    // text that takes the end's own sign.
    if (given)
        return FormatValue(end);
    const QString magnitude = m_kind == FieldKind::Double ? QStringLiteral("1.7E+308") : QStringLiteral("3.4E+38");
    return end < 0 ? u'-' + magnitude : magnitude;
}

QString FieldRule::range() const
{
    // A name replaces all the wording, the extra value included.
    if (m_named)
        return *m_named;
    // A double's own end lies beyond anything typed: a range with one end names that end alone.
    if (m_kind == FieldKind::Double && m_leastGiven != m_mostGiven) {
        if (m_leastGiven)
            return withAlso((m_leastOpen ? QStringLiteral("above ") : QStringLiteral("at least ")) +
                            endText(m_least, true));
        return withAlso((m_mostOpen ? QStringLiteral("below ") : QStringLiteral("at most ")) + endText(m_most, true));
    }
    // With both ends or neither, both are named: an unbounded Float reads "-3.4E+38 to 3.4E+38".
    return withAlso(ends());
}

QString FieldRule::wholeRange() const
{
    const QString wanted = QStringLiteral("a whole number");
    // Under a name the wording holds no ends and no extra value; an empty name leaves "a whole
    // number" alone.
    if (m_named)
        return m_named->isEmpty() ? wanted : wanted + QStringLiteral(", ") + *m_named;
    // An open end drops "from", as in "a whole number above 0 and at most 10".
    return withAlso(wanted + (!m_leastOpen && !m_mostOpen ? QStringLiteral(" from ") : QStringLiteral(" ")) + ends());
}

QString FieldRule::ends() const
{
    const QString least = endText(m_least, m_leastGiven);
    const QString most = endText(m_most, m_mostGiven);
    if (!m_leastOpen && !m_mostOpen)
        return least + QStringLiteral(" to ") + most;
    // Once either end is open both ends get their own word, so from(1).below(5) reads "at least 1
    // and below 5".
    return (m_leastOpen ? QStringLiteral("above ") : QStringLiteral("at least ")) + least +
           (m_mostOpen ? QStringLiteral(" and below ") : QStringLiteral(" and at most ")) + most;
}

QString FieldRule::withAlso(const QString &range) const
{
    return m_also ? endText(*m_also, true) + QStringLiteral(" or ") + range : range;
}

TypedValue ReadTyped(const QString &text, const FieldRule &rule, const std::function<QString(double)> &shownAgain)
{
    TypedValue read;
    double number = 0;
    const bool isNumber = typedNumber(text, number);
    // A number beyond the range, whatever the kind would hold, is limited where the rule says so.
    if (isNumber && rule.m_limited && !rule.inRange(rule.kept(number)) && number >= rule.m_lowest &&
        number <= rule.m_highest) {
        // Limiting comes before fits and wholeText: on Whole(1, 10).limited(), "12.5" becomes 10
        // and "0.5" becomes 1, while "2.5", inside the range, falls through and is refused.
        const bool toLeast = rule.kept(number) < rule.m_least;
        read.outcome = TypedValue::Outcome::Limited;
        read.value = toLeast ? rule.m_least : rule.m_most;
        const QString &own = toLeast ? rule.m_toLeast : rule.m_toMost;
        // Without an own text, a limited number is told in the common wording as a warning.
        read.message = own.isEmpty() ? NotAValidValue(text, rule.range()) : own;
        read.telling = own.isEmpty() ? Telling::Warning : rule.m_limitTelling;
        return read;
    }
    // Only a Whole rule asks for a whole-number text; other kinds take whatever StrToFloat reads.
    const bool typedAsItsKind = rule.m_kind != FieldKind::Whole || wholeText(text);
    // Every test must pass, and the stored value is the kept one, so a Float field gets the
    // rounded float.
    if (isNumber && typedAsItsKind && rule.fits(number) && rule.inRange(rule.kept(number)) &&
        rule.readsBack(rule.kept(number), shownAgain)) {
        read.outcome = TypedValue::Outcome::Taken;
        read.value = rule.kept(number);
        return read;
    }
    const bool own = !rule.m_own.isEmpty() && (rule.m_ownFor == OwnText::EveryRefusal || !isNumber);
    // On Whole(1, 65535) with no own text, "70000" gives "70000 is not a valid value (1 to
    // 65535).", "12.0" gets the whole-number wording, and "abc" the plain range.
    if (own)
        read.message = OwnTextOf(rule.m_own, text);
    else if (isNumber && !typedAsItsKind)
        read.message = NotAValidValue(text, rule.wholeRange());
    else
        read.message = NotAValidValue(text, rule.range());
    read.telling = own ? rule.m_ownTelling : Telling::Warning;
    return read;
}

QString NotAValidValue(const QString &text, const QString &range)
{
    // An empty field is named as such: the message never starts with a blank.
    const QString named = text.trimmed().isEmpty() ? kEmptyField : text;
    if (range.isEmpty())
        return named + QStringLiteral(" is not a valid value.");
    return named + QStringLiteral(" is not a valid value (") + range + QStringLiteral(").");
}

QString OwnTextOf(const QString &own, const QString &text)
{
    // Without "%1" the own text is told unchanged, whatever was typed.
    const qsizetype at = own.indexOf(QLatin1String("%1"));
    if (at < 0)
        return own;
    if (!text.trimmed().isEmpty())
        return own.arg(text);
    // The case follows where "%1" stands: "Cannot use %1." becomes "Cannot use an empty field."
    return own.arg(at == 0 ? kEmptyField : kEmptyField.toLower());
}

bool ParseFloat(const QString &text, double &value)
{
    if (typedNumber(text, value))
        return true;
    // The message names the text with its decimal mark already swapped, not as typed, and value
    // keeps its earlier content.
    platform::ShowRefusal(NotAValidValue(withSystemSeparator(text)));
    return false;
}

} // namespace kit
