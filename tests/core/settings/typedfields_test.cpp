#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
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

// An edit left shows the value in use again, and is read as it stands when next left: a number
// whose text there does not read back within the range is refused, naming the range. A form's
// table keeps a value unrounded while its edit shows its text, and takes it.
TEST(TypedFields, AnEditLeftRefusesANumberItsTextDoesNotGiveBack)
{
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    QDialog window;
    auto *edit = new QLineEdit(&window);
    const FieldRule rule = FieldRule::Single().above(0);
    const auto twoDecimals = [](double v) { return QString::number(v, 'f', 2); };
    float width = 1.5f;
    struct Case {
        QString typed;
        bool taken;
        float value;
        QString shown;
    };
    const Case cases[] = {
        {"0.001", false, 1.5f, "1.50"},
        {"0.01", true, 0.01f, "0.01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        edit->setText(c.typed);
        EXPECT_EQ(core::TakeLeftEdit(edit, rule, width, twoDecimals), c.taken);
        EXPECT_EQ(width, c.value);
        EXPECT_EQ(edit->text(), c.shown);
        const QString told = c.typed + " is not a valid value (above 0 and at most 3.4E+38).";
        EXPECT_EQ(dialogs.shown(), c.taken ? QStringList{} : QStringList{told});
    }

    core::FieldTable fields{&window};
    fields.add(edit, rule, width).shownAs(twoDecimals);
    edit->setText("0.001");
    EXPECT_TRUE(fields.checkAndApply());
    EXPECT_EQ(width, 0.001f);
}

// A rule too wide for the type of the value it is bound to is refused where the two are bound
// (the table's add, an edit left, a rule made from other values as soon as it is made), before
// anything is read or written: nothing is cast to fit.
TEST(TypedFields, ARuleTooWideForItsValuesTypeIsRefusedWhereTheyAreBound)
{
    testsupport::ScriptedDialogs dialogs;
    QDialog form;
    auto *edit = new QLineEdit(&form);
    uint16_t count = 7;
    int16_t offset = 7;
    int whole = 7;
    float single = 7;
    double real = 7;
    struct Record {
        uint8_t level = 7;
    } record;
    const auto add = [&](FieldRule rule, core::FieldValue value) {
        return [&form, edit, rule, value] { core::FieldTable(&form).add(edit, rule, value); };
    };
    const auto recordLevel = core::FieldOfRecord([&record] { return &record; }, &Record::level);
    const std::pair<const char *, std::function<void()>> refused[] = {
        {"0 to 70000 in 16 bits", add(FieldRule::Whole(0, 70000), count)},
        {"-1 beside 0 to 65535 in 16 bits unsigned", add(FieldRule::Whole(0, 65535).orAlso(-1), count)},
        {"a whole number of 32 bits in 16", add(FieldRule::WholeOf<int32_t>(), offset)},
        {"a 4-byte float in a whole number", add(FieldRule::Single(), whole)},
        {"a float in a whole number", add(FieldRule::Float().within(0, 10), whole)},
        {"a double in a 4-byte float", add(FieldRule::Double(), single)},
        {"a whole number of 32 bits in a 4-byte float", add(FieldRule::WholeOf<int32_t>(), single)},
        {"0 to 300 in a record's byte", add(FieldRule::Whole(0, 300), recordLevel)},
        {"an edit left", [&] { edit->setText("70000"); core::TakeLeftEdit(edit, FieldRule::Whole(0, 70000), count); }},
        {"a rule made from other values, shown",
         [&] {
             core::FieldTable table(&form);
             table.add(edit, [] { return FieldRule::Whole(0, 70000); }, count);
             table.show();
         }},
        {"a rule made from other values, checked",
         [&] {
             core::FieldTable table(&form);
             table.add(edit, [] { return FieldRule::Whole(0, 70000); }, count);
             edit->setText("70000");
             table.checkAndApply();
         }},
    };
    for (const auto &[what, bind] : refused) {
        SCOPED_TRACE(what);
        EXPECT_THROW(bind(), std::logic_error);
    }
    EXPECT_EQ(count, 7);
    EXPECT_EQ(record.level, 7);
    EXPECT_EQ(dialogs.shown(), QStringList{});

    const std::pair<const char *, std::function<void()>> bound[] = {
        {"0 to 65535 in 16 bits", add(FieldRule::Whole(0, 65535), count)},
        {"a whole number of 16 bits in 16", add(FieldRule::WholeOf<int16_t>(), offset)},
        {"a 4-byte float in a float", add(FieldRule::Single(), single)},
        {"a float in a double", add(FieldRule::Float(), real)},
        {"whole numbers a float keeps exactly in a float", add(FieldRule::Whole(-16777216, 16777216), single)},
        {"0 to 255 in a record's byte", add(FieldRule::Whole(0, 255), recordLevel)},
    };
    for (const auto &[what, bind] : bound) {
        SCOPED_TRACE(what);
        EXPECT_NO_THROW(bind());
    }
}

// A limited field whose form shows an end in a text that reads back beyond the range would be
// limited again at every OK: refused where the text is given.
TEST(TypedFields, ALimitedEndTheFormShowsBeyondTheRangeIsRefusedWhereItsTextIsGiven)
{
    QDialog form;
    auto *edit = new QLineEdit(&form);
    double percent = 50;
    const FieldRule rule = FieldRule::Double().within(0, 99.6).limited();
    const auto noDecimals = [](double x) { return QString::number(x, 'f', 0); };  // 99.6 as "100"
    const auto oneDecimal = [](double x) { return QString::number(x, 'f', 1); };
    EXPECT_THROW(core::FieldTable(&form).add(edit, rule, percent).shownAs(noDecimals), std::logic_error);
    EXPECT_THROW(core::TakeLeftEdit(edit, rule, percent, noDecimals), std::logic_error);
    EXPECT_THROW(
        {
            core::FieldTable table(&form);
            table.add(edit, [rule] { return rule; }, percent).shownAs(noDecimals);
            table.show();
        },
        std::logic_error);
    EXPECT_EQ(percent, 50);
    EXPECT_NO_THROW(core::FieldTable(&form).add(edit, rule, percent).shownAs(oneDecimal));
}

} // namespace typedfields_test
