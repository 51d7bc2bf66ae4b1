#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "scripted_dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace typedfields_test {

using kit::FieldRule;

// A form of five fields in its order: a range of wavelengths, an interval at most its span, a
// count limited to 1 .. 100, and a field its page hides.
class Form : public QDialog {
public:
    Form()
    {
        for (QLineEdit **e : {&start, &stop, &interval, &count, &hidden})
            *e = new QLineEdit(this);
        hidden->hide();
        fields.add(start, FieldRule::Single(), startNm)
            .shownAs([](double nm) { return QString::number(nm, 'f', 2); })
            .add(stop, FieldRule::Single(), stopNm)
            .ordered(start, stop)
            .add(interval, [this] { return FieldRule::Single().above(0).upTo(fields.value(stop) - fields.value(start)); },
                 intervalNm)
            .add(count, FieldRule::Whole(1, 100).limited(), scans)
            .add(hidden, FieldRule::Double().within(0, 10), hiddenValue);
    }
    QLineEdit *start, *stop, *interval, *count, *hidden;
    double startNm = 200.123456789, stopNm = 1100, intervalNm = 1, hiddenValue = 7;
    int scans = 5;
    core::FieldTable fields{this};
};

// The table is checked in the form's order: the first field refused is told once in the rule's
// wording and the check stops; nothing reaches the fields' values before the whole table passed.
TEST(TypedFields, TheFormsCheckTellsTheFirstRefusedFieldAndAppliesNothingBeforeItPasses)
{
    testsupport::ScriptedDialogs dialogs;
    struct Case {
        const char *what;
        std::vector<std::pair<QLineEdit *Form::*, QString>> typed;  // the others as shown
        QString told;                                  // empty: passes
        QString values;                                // start stop interval count hidden, after apply
    };
    const Case cases[] = {
        {"as shown: the values in use, unrounded", {}, {}, "200.123456789 1100 1 5 7"},
        {"the first refused is told", {{&Form::start, "abc"}, {&Form::count, "0"}},
         "abc is not a valid value (-3.4E+38 to 3.4E+38).", "200.123456789 1100 1 5 7"},
        {"a range typed reversed: the upper end", {{&Form::start, "900"}, {&Form::stop, "300"}},
         "300 is not a valid value (above 900.00).", "200.123456789 1100 1 5 7"},
        {"only the lower end typed: the lower end", {{&Form::start, "1200"}},
         "1200 is not a valid value (below 1100.0).", "200.123456789 1100 1 5 7"},
        {"a rule made from the fields before it", {{&Form::start, "100"}, {&Form::interval, "1000.5"}},
         "1000.5 is not a valid value (above 0 and at most 1000.00).", "200.123456789 1100 1 5 7"},
        {"a field its page hides is neither checked nor taken", {{&Form::start, "100"}, {&Form::hidden, "abc"}}, {},
         "100 1100 1 5 7"},
        {"all typed", {{&Form::start, "300,5"}, {&Form::stop, "900"}, {&Form::interval, "0.5"}, {&Form::count, " 42 "}}, {},
         "300.5 900 0.5 42 7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        form.fields.show();
        EXPECT_EQ(form.start->text(), "200.12");
        for (const auto &[edit, text] : c.typed)
            (form.*edit)->setText(text);
        dialogs.clear();
        EXPECT_EQ(form.fields.check(), c.told.isEmpty());
        EXPECT_EQ(dialogs.shown(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        form.fields.apply();
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(form.startNm, 0, 'g', 12)
                      .arg(form.stopNm)
                      .arg(form.intervalNm)
                      .arg(form.scans)
                      .arg(form.hiddenValue),
                  c.values);
    }
}

// A number beyond a limited field's range is told once and the edit shows the end in use; the
// check stops there, and the next one takes that end.
TEST(TypedFields, ALimitedFieldShowsTheEndInUseAndTheNextCheckTakesIt)
{
    testsupport::ScriptedDialogs dialogs;
    Form form;
    form.fields.show();
    form.count->setText("500");
    EXPECT_FALSE(form.fields.check());
    EXPECT_EQ(dialogs.shown(), QStringList{"500 is not a valid value (1 to 100)."});
    EXPECT_EQ(form.count->text(), "100");
    EXPECT_EQ(form.scans, 5);
    EXPECT_TRUE(form.fields.checkAndApply());
    EXPECT_EQ(form.scans, 100);
}

// An edit that acts when left: taken, limited to the nearer end or refused, each told once in the
// rule's words and box, the edit then showing the value in use.
TEST(TypedFields, AnEditLeftTakesItsValueOrShowsTheValueInUse)
{
    testsupport::ScriptedDialogs dialogs;
    QDialog window;
    auto *edit = new QLineEdit(&window);
    struct Case {
        QString typed;
        bool taken;
        int value;
        QString shown;
        QString told;
    };
    const Case cases[] = {
        {"42", true, 42, "42", {}},
        {"500", false, 60, "60", "Too many!"},
        {"x", false, 60, "60", "Incorrect Input!"},
        {"-1", false, 60, "60", "Incorrect Input!"},
    };
    const FieldRule rule = FieldRule::Whole(0, 60).limited(61, 1e9).limitedAs({}, "Too many!", kit::Telling::Message)
                               .toldAs("Incorrect Input!");
    int count = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        if (!c.told.isEmpty())
            dialogs.answer(c.told);
        edit->setText(c.typed);
        EXPECT_EQ(core::TakeLeftEdit(edit, rule, count), c.taken);
        EXPECT_EQ(count, c.value);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(dialogs.shown(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

} // namespace typedfields_test
