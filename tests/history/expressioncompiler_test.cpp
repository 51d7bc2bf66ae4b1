/*
 * Checks the history expression compiler against the fixture's three channels at 300 + 0.5 p nm.
 * compile turns text into operand tables and numbered operations, and operations() reads the
 * operations back. Each operand holds a pixel or a number together with its channel, where 100
 * marks a number. The tests cover a worked example, a table of accepted and refused texts with the
 * exact messages in order, the fifty-operand and fifty-operation limits, and a wavelength past the
 * row length.
 */
#include "history/expressioncompiler.h"
#include "history_fixture.h"
#include "state/kit/numtext.h"

namespace expressioncompiler_test {

using history::Compiled;
using historytest::HistoryFixture;

class ExpressionCompiler : public HistoryFixture {};

// Function f's operations as "code first second", joined by ", ".
QString operations(int f)
{
    // Entry 0 of the tables is unused, so the loop starts at 1 and OperationCount is one past the
    // last operation. trimmed removes the blank left by a one-argument operation such as "i z1".
    const history::CompiledExpression &t = Compiled(f);
    QStringList ops;
    for (int m = 1; m < t.OperationCount; ++m)
        ops << (QString(QChar::fromLatin1(t.OperationCodes[m])) + u' ' + t.OperationLeft[m].text() + u' ' +
                t.OperationRight[m].text())
                   .trimmed();
    return ops.join(QStringLiteral(", "));
}

TEST_F(ExpressionCompiler, TheWorkedExampleGivesItsOperandsAndFiveOperations)
{
    bool ok = false;
    EXPECT_TRUE(compile(QStringLiteral("log10(m(456)+m(765)/s1(321))+0.234*s2(345)"), ok).isEmpty());
    EXPECT_TRUE(ok);
    const history::CompiledExpression &t = Compiled(1);
    ASSERT_EQ(t.OperandCount, 6);
    // s2 first, then s1, then m twice, then the number; pixels of 300 + 0.5 p nm.
    const std::array<float, 5> pixels{90, 42, 312, 930, 0.234f};
    const std::array<int, 5> channels{2, 1, 0, 0, 100};
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(t.OperandValues[n], pixels[n - 1]) << n;
        EXPECT_EQ(t.OperandChannels[n], channels[n - 1]) << n;
    }
    EXPECT_EQ(t.OperationCount, 6);
    // z names an operand and k an earlier result. m(765)/s1(321) runs first, m(456) is added to
    // it, a takes log10, 0.234 is multiplied by s2, and the two results are added.
    EXPECT_EQ(operations(1), "/ z4 z2, + z3 k1, a k2, * z5 z1, + k3 k4");
}

TEST_F(ExpressionCompiler, AcceptsTheLanguageAndRefusesTheRestWithItsMessagesInOrder)
{
    const QString wrong = QStringLiteral("Wrong expression");
    const QString code = QStringLiteral("Wrong expression! - Code -");
    const QString wavelength = QStringLiteral("Wrong expression in wavelength! - Code -");
    // 121 parentheses on each side plus the 8 characters of m(456.5) make 250 characters. The
    // 9-character m(456.25) makes 251, and that text is refused.
    const QString nested250 = QString(121, u'(') + "m(456.5)" + QString(121, u')');
    const QString nested251 = QString(121, u'(') + "m(456.25)" + QString(121, u')');
    struct Case {
        QString typed;  // as typed: blanks and ',' are normalised first
        QString operations;
        QStringList messages;
        int function = 1;
    };
    // Refused texts list every message in order, always ending with "Wrong expression". For
    // example, a bad label inside s1 is reported before the one inside m. A unary minus compiles
    // to j only when an addition follows it; on its own, before *, or after an operator it is
    // refused.
    const std::vector<Case> cases{
        {"M(456)", "i z1", {}},
        {"m( 456 )", "i z1", {}},
        {"0,5*m(456)", "* z2 z1", {}},
        {"0.234", "i z1", {}},
        {"exp(sqrt(m(456)))+log(s1(321))", "d z2, c k1, b z1, + k2 k3", {}},
        {"-m(456)+2", "j z1, + k1 z2", {}},
        {"(-m(456)+3)", "j z1, + k1 z2", {}},
        {"2*m(456)/4", "/ z1 z3, * z2 k1", {}},
        {"s2(345)-s1(321)-m(456)", "- z1 z2, - k1 z3", {}},
        {"m(456.00000000000)", "i z1", {}},  // 15 characters between the parentheses
        {nested250, "i z1", {}},
        // Refused, each with what it shows.
        {nested251, "", {"Expression History Channel Function 4 too long!"}, 4},
        {"s3(500)", "", {wrong}},  // three channels: no "s3"
        {"m(900)", "", {wavelength, wrong}},
        {"m(300)", "", {wavelength, wrong}},  // pixel 0
        {"m(456)+s2(9999)", "", {wavelength, wrong}},
        {"m(abc)+s1(xyz)", "", {code, code, wrong}},  // s1 before m, each label on its own
        {"m456", "", {wrong}},
        {"m(456.000000000000)", "", {wrong}},  // 16 characters
        {"1.2.3*m(456)", "", {code, wrong}},
        {"12345678901234567890.5.5", "", {code, wrong}},  // not the number of its first 20 characters
        {"1" + QString(39, u'0'), "", {code, wrong}},      // beyond a float
        {"123456789012345678901234", "i z1", {}},
        {"(1-)2", "", {wrong}},  // no group of one operand
        {"(m(456)*)2", "", {wrong}},
        {"-m(456)", "", {wrong}},
        {"(-m(456))", "", {wrong}},
        {"-m(456)*2", "", {wrong}},
        {"2*-m(456)", "", {wrong}},
        {"m(456)+-m(457)", "", {wrong}},
        {"(m(456)", "", {wrong}},
        {"m(456))", "", {wrong}},
        {")m(456)(", "", {wrong}},
        {"", "", {wrong}},
        // Letters the compiler did not write: no operand beyond the tables.
        {"z99", "", {wrong}},
        {"m(456)+z1", "", {wrong}},
        {"a(m(456))", "", {wrong}},
        {"k1", "", {wrong}},
        {"abs(m(456))", "", {wrong}},
        {"m(456)*y", "", {wrong}},
        {"1e5", "", {wrong}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString text = c.typed;
        // Normalising removes blanks and turns ',' into '.', so "m( 456 )" and "0,5" compile like
        // their plain forms.
        kit::NormalizeExpressionText(text);
        bool ok = false;
        // The whole message list is compared, so both order and count matter. function picks the
        // compiled slot that is filled and the number named in the length message.
        EXPECT_EQ(compile(text, ok, c.function), c.messages);
        EXPECT_EQ(ok, c.messages.isEmpty());
        if (ok) {
            EXPECT_EQ(operations(c.function), c.operations);
        }
    }
}

TEST_F(ExpressionCompiler, NoExpressionGoesPastFiftyOperandsOrFiftyOperations)
{
    // sum(n) has n operands and n-1 additions. Fifty ones give 49 operations and fit, while
    // fifty-one ones exceed the operand limit.
    const auto sum = [](int terms) {
        QStringList ones;
        for (int i = 0; i < terms; ++i)
            ones << QStringLiteral("1");
        return ones.join(u'+');
    };
    // Each exp(...) is one more operation beside the additions.
    const auto exps = [&](int n) { return QString("exp(").repeated(n) + sum(26) + QString(n, u')'); };
    struct Case {
        QString text;
        bool accepted;
        int operations;
    };
    // exps(n) wraps 26 ones, which take 25 additions, in n exp calls. 24 calls give 49 operations,
    // 25 give exactly 50, and 26 give 51, which is refused.
    const std::vector<Case> cases{
        {sum(50), true, 49},
        {sum(51), false, 0},
        {exps(24), true, 49},
        {exps(25), true, 50},
        {exps(26), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        bool ok = false;
        const QStringList shown = compile(c.text, ok);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(shown, c.accepted ? QStringList{} : QStringList{"Wrong expression"});
        // Even when the text is refused, neither table records more than 50 entries beyond the
        // unused slot 0.
        EXPECT_LE(Compiled(1).OperandCount, 51);
        EXPECT_LE(Compiled(1).OperationCount, 51);
        if (c.accepted) {
            EXPECT_EQ(Compiled(1).OperationCount - 1, c.operations);
        }
    }
}

TEST_F(ExpressionCompiler, AWavelengthPastTheChannelsRowsIsOutsideItsRange)
{
    // A virtual instrument of 4096 pixels on rows of 3648: the row ends at 2123.5 nm.
    core::global.DeviceConfigs[0].NrPixels = 4096;
    bool ok = false;
    // 2123.5 nm is pixel 3647, the last of a 3648-pixel row, so it compiles although the device
    // reports 4096 pixels. 2124 nm would be pixel 3648.
    EXPECT_TRUE(compile(QStringLiteral("m(2123.5)"), ok).isEmpty());
    EXPECT_EQ(Compiled(1).OperandValues[1], 3647);
    EXPECT_EQ(compile(QStringLiteral("m(2124)"), ok),
              (QStringList{"Wrong expression in wavelength! - Code -", "Wrong expression"}));
    EXPECT_FALSE(ok);
}

} // namespace expressioncompiler_test
