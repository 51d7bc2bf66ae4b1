/*
 * Implements the checking of typed values: each text is read by its kit::FieldRule through
 * kit::ReadTyped, and anything not taken as typed is reported by TellTyped in the form its telling
 * picks. FieldTable keeps one step per field, plus one per ordered range, in the order they were
 * added. show() records the text each edit was given. check() walks the steps and stops at the
 * first failure. Only after a passed check does apply() write the taken values through each
 * FieldValue setter. The free functions give edits that act when left, input-box answers and grid
 * cells the same reader and telling.
 */
#include "core/settings/typedfields.h"

#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/screenfit.h"
#include "state/kit/numtext.h"

#include <QLineEdit>

namespace core {

namespace {

QString rangeBeside(const char *side, double end)
{
    return QString::fromLatin1(side) + kit::FormatValue(end);
}

} // namespace

bool TellTyped(const kit::TypedValue &typed, QWidget *field, bool keyboardBack)
{
    // Only the Warning case with keyboardBack and a field can answer other than false, by passing
    // on what RefuseInput returns.
    switch (typed.telling) {
    case kit::Telling::Warning:
        if (keyboardBack && field)
            return platform::RefuseInput(field, typed.message);
        platform::ShowRefusal(typed.message);
        return false;
    case kit::Telling::ErrorBox:
    case kit::Telling::WarningBox:
        if (keyboardBack && field)
            field->setFocus(Qt::OtherFocusReason);
        // Both boxes go through one dialog, parented to the field's window when there is a field,
        // and differ only in the dialog type.
        platform::MessageDlg(typed.message,
                             typed.telling == kit::Telling::ErrorBox ? platform::MsgDlgType::Error
                                                                     : platform::MsgDlgType::Warning,
                             platform::mbOK, field ? field->window() : nullptr);
        return false;
    case kit::Telling::Message:
        if (keyboardBack && field)
            field->setFocus(Qt::OtherFocusReason);
        platform::ShowMessage(typed.message);
        return false;
    }
    return false;
}

bool RefuseTyped(QWidget *field, const QString &text, const QString &rule, bool keyboardBack)
{
    // The form's own rule is wrapped as a Refused result with value 0, so it is told exactly as a
    // refusal from the reader would be.
    return TellTyped({kit::TypedValue::Outcome::Refused, 0, kit::NotAValidValue(text, rule)}, field, keyboardBack);
}

// --- the field table ------------------------------------------------------------------------------

FieldTable::FieldTable(const QWidget *holder) : m_holder(holder) {}

FieldTable &FieldTable::add(QLineEdit *edit, kit::FieldRule rule, FieldValue value)
{
    // A fixed rule is bound to the value's type once, here, so a rule too wide for that type
    // throws at add() rather than at each check.
    rule.bindTo(value.type);
    add(edit, [rule] { return rule; }, std::move(value));
    // This is set after the delegated add(), which appends the field with fixed false. ruleOf then
    // skips rebinding this field.
    m_fields.back().fixed = true;
    return *this;
}

FieldTable &FieldTable::add(QLineEdit *edit, std::function<kit::FieldRule()> rule, FieldValue value)
{
    m_fields.push_back({edit, std::move(rule), false, std::move(value), {}, {}, false, {}, 0, false});
    // Each field also gets a step at its own index, so check() visits fields and ordered ranges in
    // the order they were added.
    m_steps.push_back({static_cast<int>(m_fields.size()) - 1});
    return *this;
}

FieldTable &FieldTable::shownAs(std::function<QString(double)> text)
{
    Field &f = m_fields.back();
    // A fixed rule is checked against this text form now; a made rule is checked each time ruleOf
    // makes it.
    if (f.fixed)
        f.rule().checkLimitedEnds(text);
    f.text = std::move(text);
    return *this;
}

FieldTable &FieldTable::usedWhen(std::function<bool()> used)
{
    m_fields.back().used = std::move(used);
    return *this;
}

FieldTable &FieldTable::checkedWhileHidden()
{
    m_fields.back().whileHidden = true;
    return *this;
}

FieldTable &FieldTable::ordered(QLineEdit *lower, QLineEdit *upper, RangeInUse inUse)
{
    // Range steps carry field -1 and the two edits' indices, so both edits must be added before
    // this call.
    m_steps.push_back({-1, indexOf(lower), indexOf(upper), inUse});
    return *this;
}

int FieldTable::indexOf(const QLineEdit *edit) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].edit == edit)
            return static_cast<int>(i);
    return -1;
}

kit::FieldRule FieldTable::ruleOf(const Field &f) const
{
    // A made rule is called afresh each time, so it sees the values taken earlier in the current
    // check through value().
    kit::FieldRule rule = f.rule();
    if (!f.fixed) {
        rule.bindTo(f.value.type);
        if (f.text)
            rule.checkLimitedEnds(f.text);
    }
    return rule;
}

bool FieldTable::active(const Field &f) const
{
    return (f.whileHidden || platform::ShownWithin(f.edit, m_holder)) && (!f.used || f.used());
}

QString FieldTable::textOf(const Field &f, const kit::FieldRule &rule, double value) const
{
    return f.text ? f.text(value) : rule.shown(value);
}

void FieldTable::show()
{
    // Showing clears the last check's outcome, so apply() writes nothing until check() passes
    // again.
    m_passed = false;
    m_refused = nullptr;
    for (Field &f : m_fields) {
        const QString text = textOf(f, ruleOf(f), f.value.get());
        f.edit->setText(text);
        // The remembered text lets checkField and typed() tell an untouched edit from a typed one.
        f.shown = text;
    }
}

bool FieldTable::checkField(Field &f)
{
    const kit::FieldRule rule = ruleOf(f);
    // The text of the value in use keeps that value, unrounded.
    if (f.edit->text() == f.shown && rule.holds(f.value.get())) {
        f.taken = rule.kept(f.value.get());
        f.checked = true;
        return true;
    }
    const kit::TypedValue typed = kit::ReadTyped(f.edit->text(), rule);
    if (typed.taken()) {
        f.taken = typed.value;
        f.checked = true;
        return true;
    }
    // A limited value is written into the edit as its nearer end, so the next OK reads that text.
    // A refused text stays as typed and its edit is recorded in m_refused.
    if (typed.outcome == kit::TypedValue::Outcome::Limited)
        f.edit->setText(textOf(f, rule, typed.value));
    else
        m_refused = f.edit;
    return TellTyped(typed, f.edit);
}

bool FieldTable::checkRange(const Step &s)
{
    const Field &lower = m_fields[static_cast<std::size_t>(s.lower)];
    const Field &upper = m_fields[static_cast<std::size_t>(s.upper)];
    const bool typedLower = typed(lower.edit);
    const bool typedUpper = typed(upper.edit);
    // The range passes when either end is unchecked (inactive or skipped), when it rises strictly,
    // or when neither end was typed and an untouched range is kept. Ends 10 and 10 are refused.
    if (!lower.checked || !upper.checked || upper.taken > lower.taken ||
        (!typedLower && !typedUpper && s.inUse == RangeInUse::Kept))
        return true;
    if (typedLower && !typedUpper) {
        m_refused = lower.edit;
        return RefuseTyped(lower.edit, lower.edit->text(), rangeBeside("below ", upper.taken));
    }
    m_refused = upper.edit;
    return RefuseTyped(upper.edit, upper.edit->text(), rangeBeside("above ", lower.taken));
}

bool FieldTable::check()
{
    m_passed = false;
    m_refused = nullptr;
    for (Field &f : m_fields) {
        // Every field starts from its value in use, so value() reports that value for fields the
        // check has not reached.
        f.taken = f.value.get();
        f.checked = false;
    }
    for (const Step &s : m_steps) {
        if (s.field < 0) {
            if (!checkRange(s))
                return false;
            continue;
        }
        Field &f = m_fields[static_cast<std::size_t>(s.field)];
        // Inactive fields stay unchecked, so apply() leaves their values alone.
        if (active(f) && !checkField(f))
            return false;
    }
    m_passed = true;
    return true;
}

void FieldTable::apply()
{
    if (!m_passed)
        return;
    for (const Field &f : m_fields)
        if (f.checked)
            f.value.set(f.taken);
}

bool FieldTable::checkAndApply()
{
    if (!check())
        return false;
    apply();
    return true;
}

double FieldTable::value(const QLineEdit *edit) const
{
    const int i = indexOf(edit);
    if (i < 0)
        return 0;
    const Field &f = m_fields[static_cast<std::size_t>(i)];
    return f.checked ? f.taken : f.value.get();
}

bool FieldTable::typed(const QLineEdit *edit) const
{
    const int i = indexOf(edit);
    if (i < 0)
        return false;
    const Field &f = m_fields[static_cast<std::size_t>(i)];
    // Before show() the recorded text is empty, so any non-empty text counts as typed.
    return f.edit->text() != f.shown;
}

QLineEdit *FieldTable::refused() const
{
    return m_refused;
}


// --- edits that act when left, grid cells -----------------------------------------------------------

bool TakeLeftEdit(QLineEdit *edit, const kit::FieldRule &rule, FieldValue value,
                  const std::function<QString(double)> &shownAs)
{
    // The rule is bound and its text form checked first, so a misconfigured rule throws before any
    // text is read.
    rule.bindTo(value.type);
    if (shownAs)
        rule.checkLimitedEnds(shownAs);
    // The edit shows the value in use again and is read as it stands when next left.
    const auto shown = [&](double v) { return shownAs ? shownAs(v) : rule.shown(v); };
    const kit::TypedValue typed = kit::ReadTyped(edit->text(), rule, shown);
    if (typed.taken()) {
        value.set(typed.value);
        return true;
    }
    // A limited value is stored as its nearer end before it is told; a refused one leaves the
    // value in use unchanged.
    if (typed.outcome == kit::TypedValue::Outcome::Limited)
        value.set(typed.value);
    TellTyped(typed, edit, false);
    edit->setText(shown(value.get()));
    return false;
}

bool TakeRangeInOrder(QLineEdit *lowerEdit, QLineEdit *upperEdit, double lower, double upper)
{
    // The comparison is strict, so equal ends fall through to a refusal.
    if (upper > lower)
        return true;
    // The edits' own modified flags stand in for a shown text here.
    if (lowerEdit->isModified() && !upperEdit->isModified())
        return RefuseTyped(lowerEdit, lowerEdit->text(), rangeBeside("below ", upper));
    return RefuseTyped(upperEdit, upperEdit->text(), rangeBeside("above ", lower));
}

std::optional<double> TakeTypedText(const QString &text, const kit::FieldRule &rule)
{
    // An input box offers the value taken as the rule shows it, to be confirmed as it stands.
    const kit::TypedValue typed = kit::ReadTyped(text, rule, [&rule](double v) { return rule.shown(v); });
    if (!typed.taken())
        TellTyped(typed, nullptr, false);
    // A limited outcome still returns the end it was limited to.
    if (typed.refused())
        return std::nullopt;
    return typed.value;
}

std::optional<double> CheckCell(platform::Grid &grid, int col, int row, const kit::FieldRule &rule)
{
    const kit::TypedValue typed = kit::ReadTyped(grid.cell(col, row), rule);
    if (typed.taken())
        return typed.value;
    if (typed.telling == kit::Telling::Warning) {
        grid.refuseCell(col, row, typed.message);
    } else {
        // setCurrentCell takes the row first, unlike cell() and refuseCell().
        grid.setCurrentCell(row, col);
        TellTyped(typed, &grid);
    }
    return std::nullopt;
}

} // namespace core
