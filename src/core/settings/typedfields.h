#pragma once
// The typed-value road of the forms. A form's edits are one field table, checked at one place (the
// form's OK check) in the form's order: each field shown and used is read by its rule
// (kit::ReadTyped), the first refused is told once in its rule's wording (TellTyped) with the
// keyboard back on it, and nothing goes to the fields' values before the whole table passed. An
// edit that acts when it is left (Enter, or the keyboard going elsewhere) takes the same reader
// and telling, and then shows the value in use; a grid cell of a per-channel dialog too.
#include "state/kit/typedvalue.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class QLineEdit;
class QWidget;

namespace platform {
class Grid;
}

namespace core {

// Where a field's value lives (a variable that outlives the table): read as the value in use,
// written once the field is taken. A variable's type is kept, so that a rule too wide for it is
// refused where the two are bound (kit::FieldRule::bindTo), not cast to fit when it is written.
struct FieldValue {
    template <typename T>
        requires std::is_arithmetic_v<T>
    FieldValue(T &target)
        : get([&target] { return static_cast<double>(target); }),
          set([&target](double v) { target = static_cast<T>(v); }),
          type(kit::FieldType::Of<T>())
    {
    }
    // A setter that keeps the value its own way (a double's value unless type says otherwise).
    FieldValue(std::function<double()> getter, std::function<void(double)> setter,
               kit::FieldType keeps = kit::FieldType::Of<double>())
        : get(std::move(getter)), set(std::move(setter)), type(keeps)
    {
    }
    std::function<double()> get;
    std::function<void(double)> set;
    kit::FieldType type;
};

// A member of a record that the form finds as the value is read or written (the record of the tab
// or entry shown): record() gives it, or nullptr when there is none (read as 0, nothing written).
template <typename Where, typename Record, typename T>
    requires std::is_arithmetic_v<T> && std::is_invocable_r_v<Record *, Where &>
FieldValue FieldOfRecord(Where record, T Record::*member)
{
    return {[record, member]() mutable {
                const Record *r = record();
                return r ? static_cast<double>(r->*member) : 0.0;
            },
            [record, member](double v) mutable {
                if (Record *r = record())
                    r->*member = static_cast<T>(v);
            },
            kit::FieldType::Of<T>()};
}

// What a form's check does with a range its edits show as it is in use (neither end typed).
enum class RangeInUse {
    Kept,     // left as it is: the ends a file gave are the file's
    Refused,  // refused as a typed one is, on its upper end: a range that would hold nothing
};

// Tells what the reader did not take as typed: a refusal or limit in the program's warning over
// the field's window, or in the field's own text and box. keyboardBack: the keyboard goes back to
// the field (a form's check); an edit that acts when left leaves it where the user put it.
// Answers false, for the check that called it.
bool TellTyped(const kit::TypedValue &typed, QWidget *field, bool keyboardBack = true);
// A typed text refused by a rule of the form's own that no field rule can say ("wavelengths
// rising from pixel to pixel", a grid the export cannot walk): told as TellTyped tells a refusal,
// in the one wording naming that rule. False.
bool RefuseTyped(QWidget *field, const QString &text, const QString &rule, bool keyboardBack = true);

// A form's typed fields in the form's order.
//
//     m_fields.add(edtStart, kit::FieldRule::Single(), m_start)
//             .add(edtStop, kit::FieldRule::Single(), m_stop)
//             .ordered(edtStart, edtStop);
//     platform::SetOkCheck(this, [this] { return m_fields.check(); });
//     ...  m_fields.show();  ShowModal(...) == mrOk  ->  m_fields.apply();
class FieldTable {
public:
    // The fields are checked while they are shown within holder (the form, or the page that holds
    // them), as the form's own choices show them (platform::ShownWithin).
    explicit FieldTable(const QWidget *holder);

    // A field: its edit, its rule, where its value lives. A rule too wide for its value's type,
    // or limited to an end its text does not give back, throws std::logic_error here.
    FieldTable &add(QLineEdit *edit, kit::FieldRule rule, FieldValue value);
    // A field whose rule is made as it is checked, from the values taken before it (value()):
    // "above the other end", "at most the span". Such a rule is bound each time it is made (at
    // show() and check()), and throws there.
    FieldTable &add(QLineEdit *edit, std::function<kit::FieldRule()> rule, FieldValue value);
    // Of the last field added: the text of a value as the form shows it (else a whole number's
    // digits, or kit::FormatValue).
    FieldTable &shownAs(std::function<QString(double)> text);
    // Of the last field added: checked and taken only while used() holds, besides being shown.
    FieldTable &usedWhen(std::function<bool()> used);
    // Of the last field added: checked and taken while hidden too.
    FieldTable &checkedWhileHidden();
    // Two fields added before that make a range: a range typed runs upward (a range in use as the
    // form showed it is left as it is, unless inUse says otherwise). Refused on the end just typed,
    // naming the other: the lower end when only it was typed, else the upper.
    FieldTable &ordered(QLineEdit *lower, QLineEdit *upper, RangeInUse inUse = RangeInUse::Kept);

    // Each edit shows its value in use. An edit that still shows that text (before show(): an
    // empty edit) keeps the value as it is, unrounded, while the rule holds it.
    void show();
    // The form's check, in the form's order. A field refused is told and the check stops there;
    // one limited to the nearer end is told, its edit then showing that end, and the check stops
    // (the next OK takes it). True when every field shown and used passed.
    bool check();
    // The values the last passed check took, into their places. Nothing before that.
    void apply();
    // Both at once, for a form whose fields' values are its own until a command takes them.
    bool checkAndApply();
    // A field's value as the check took it (while checking: a field before the one checked);
    // else the value in use.
    double value(const QLineEdit *edit) const;
    // A field typed since it was shown (before show(): one that holds a text).
    bool typed(const QLineEdit *edit) const;
    // The edit the last check refused (its text as typed), else nullptr: after a check that
    // passed, or stopped on a value limited (that edit shows the end in use already).
    QLineEdit *refused() const;

private:
    struct Field {
        QLineEdit *edit = nullptr;
        std::function<kit::FieldRule()> rule;
        bool fixed = false;  // one rule for the form's life, bound when added
        FieldValue value;
        std::function<QString(double)> text;
        std::function<bool()> used;
        bool whileHidden = false;
        QString shown;  // the text of the value in use as shown (empty before show())
        double taken = 0;
        bool checked = false;
    };
    struct Step {
        int field = -1;  // else a range
        int lower = -1;
        int upper = -1;
        RangeInUse inUse = RangeInUse::Kept;
    };
    int indexOf(const QLineEdit *edit) const;
    // The field's rule as it is now, a rule made from other values bound as it is made.
    kit::FieldRule ruleOf(const Field &f) const;
    bool active(const Field &f) const;
    QString textOf(const Field &f, const kit::FieldRule &rule, double value) const;
    bool checkField(Field &f);
    bool checkRange(const Step &s);

    const QWidget *m_holder;
    std::vector<Field> m_fields;
    std::vector<Step> m_steps;
    bool m_passed = false;
    QLineEdit *m_refused = nullptr;
};

// An edit that acts when it is left: its text read by the rule. Taken, the value becomes it;
// limited, the nearer end, told; refused, told, the value kept. Not taken as typed, the edit then
// shows the value in use (shownAs, else a whole number's digits or kit::FormatValue); a number
// whose text so shown does not read back within the range is refused. True when taken as typed.
// A rule too wide for the value's type, or limited to an end shownAs does not give back, throws
// std::logic_error before the text is read.
bool TakeLeftEdit(QLineEdit *edit, const kit::FieldRule &rule, FieldValue value,
                  const std::function<QString(double)> &shownAs = {});

// The ends of a range typed into edits that act when left, the upper above the lower; else the end
// just typed is refused, naming the other: the lower end when only it was edited, else the upper.
// (A field table says this with FieldTable::ordered.)
bool TakeRangeInOrder(QLineEdit *lowerEdit, QLineEdit *upperEdit, double lower, double upper);

// A typed text that no edit of a form holds (an input box's answer, an edit of the main window's
// model): read by its rule; what is not taken as typed is told in the warning over the active
// window. A number whose text as the rule shows it (FieldRule::shown, the text an input box
// offers it in next) does not read back within the range is refused. The value taken, or the end
// it was limited to; nothing when refused.
std::optional<double> TakeTypedText(const QString &text, const kit::FieldRule &rule);

// A cell of a grid read by its rule; refused (Grid::refuseCell) in the rule's wording, or in the
// field's own text and box, the cell then the grid's current one. The value, or nothing when
// refused.
std::optional<double> CheckCell(platform::Grid &grid, int col, int row, const kit::FieldRule &rule);

} // namespace core
