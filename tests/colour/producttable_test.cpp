#include "colour/gridfind.h"
#include "colour/producttable.h"

#include <gtest/gtest.h>

namespace producttable_test {

using colour::CellMatches;
using colour::FindOptions;
using colour::TableBytes;

TEST(ProductTableLayout, TheAddAndOkLayoutsOfOneProduct)
{
    EXPECT_EQ(colour::AddLayoutLine("50.00", "10.00", "-5.00", "Red X"),
              "50.00     10.00     -5.00     " + QStringLiteral("0.00   ").repeated(16) + "XRed X");
    EXPECT_EQ(colour::OkLayoutLine("50.000", "10.000", "-5.000", "Red X"),
              "50.000     10.000     -5.000     " + QStringLiteral("0.0     ").repeated(16) + "XRed X");
}

// A line is replaced between the bytes of the others, whatever their line ends; an append ends
// a last line that has no line end first.
TEST(ProductTableLayout, ReplacingOrAppendingKeepsEveryOtherByte)
{
    const QByteArray file("first\r\nsecond\nthird\xE9\r\nlast");
    const TableBytes table(file);
    ASSERT_EQ(table.lineCount(), 4);
    EXPECT_EQ(table.line(1), "second");
    EXPECT_EQ(table.line(2), QString::fromUtf8("third\u00E9"));
    EXPECT_EQ(table.replaced(1, "2nd"), QByteArray("first\r\n2nd\nthird\xE9\r\nlast"));
    EXPECT_EQ(table.replaced(3, "end"), QByteArray("first\r\nsecond\nthird\xE9\r\nend"));
    EXPECT_EQ(table.appended("new"), file + "\r\nnew\r\n");
    EXPECT_EQ(TableBytes("a\n").appended("b"), QByteArray("a\nb\r\n"));
    EXPECT_EQ(TableBytes({}).appended("b"), QByteArray("b\r\n"));
}

// The rules of the grid search, with the options of the find dialog.
TEST(GridFind, TextsPatternsAndConditions)
{
    struct Case {
        const char *text;
        const char *cell;
        FindOptions options;
        bool hit;
    };
    const FindOptions plain{};
    const FindOptions caseSensitive{true, false, false};
    const FindOptions whole{false, true, false};
    const FindOptions expr{false, false, true};
    const FindOptions exprWhole{false, true, true};
    const FindOptions exprCase{true, false, true};
    const Case cases[] = {
        {"abc", "xxABCxx", plain, true},          // a part of the cell, any case
        {"abc", "xxABCxx", caseSensitive, false},
        {"abc", "ABCD", whole, false},            // whole cell
        {"abcd", "ABCD", whole, true},
        {"a*", "xa*b", plain, true},              // without expressions "*" is a character
        {"a*", "abc", plain, false},
        {"a*c", "abxc", exprWhole, true},         // "*": any run
        {"a?c", "abxc", exprWhole, false},        // "?": one character
        {"a?c", "abc", exprWhole, true},
        {"b?d", "abcde", expr, true},             // a pattern within the cell
        {"b?d", "abcde", exprWhole, false},
        {">m", "n", expr, true},                  // alphabetically larger or less
        {">m", "l", expr, false},
        {"<m", "a", expr, true},
        {">a", "B", expr, true},                  // case-insensitive order
        {">a", "B", exprCase, false},             // 'B' sorts before 'a'
        {"!red", "Blue", expr, true},             // negation
        {"!red", "Red", expr, false},
        {"R*&!*d", "Rot", exprWhole, true},       // and
        {"R*&!*d", "Red", exprWhole, false},
        {"Red^Blue", "Blue", exprWhole, true},    // or
        {"Red^Blue", "Green", exprWhole, false},
        {"x^a&b", "ab", expr, true},              // "&" binds closer than "^"
        {"x&a^y", "ab", expr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CellMatches(c.text, c.cell, c.options), c.hit)
            << c.text << " in " << c.cell << " (case " << c.options.caseSensitive << ", whole "
            << c.options.wholeCell << ", expressions " << c.options.expressions << ")";
}

} // namespace producttable_test
