/*
 * Tests drive a shown Grid through its cells, check boxes, editing, colours, column sizing and
 * refused cells, with a fixture that lays out a 3-column, 5-row editable grid and helpers that
 * click boxes, press F2 and sample painted pixels. The grid's own calls such as setCell and cell
 * take (column, row), while the Qt view calls underneath (item, model()->index, setCurrentCell)
 * take (row, column), so several tests check which order reaches which cell. Handlers such as
 * OnCheckBoxClick, OnCanEditCell and OnGetCellColor are set as lambdas that record their calls and
 * arguments, and some change state inside the call. Pixel checks read a grab of the viewport, so
 * the grid must already be shown and laid out.
 */
#include "platform/fontscale.h"
#include "platform/grid.h"
#include "platform/dialogs.h"
#include "scripted_dialogs.h"
#include "platform/tickclock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScrollBar>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

namespace grid_test {

using namespace platform;

// A shown grid like the set-up dialogs': 3 columns, a title row and 4 channel rows.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setColCount(3);
        grid.setRowCount(5);
        grid.setEditable(true);
        grid.setDefaultRowHeight(21);
        for (int col = 0; col < 3; ++col)
            grid.setColumnWidth(col, 90);
        grid.resize(300, 150);
        grid.show();
        // Lets the show and resize take effect, so that visualRect, the editors and the viewport
        // grabs in the tests see the laid-out grid.
        QCoreApplication::processEvents();
    }

    // Where the user clicks to toggle the box of a cell.
    QPoint checkIndicator(int col, int row)
    {
        // Builds the same style option the view would use for this cell and asks the style where
        // it draws the check indicator, so the click lands on the box whatever the style's
        // metrics.
        QStyleOptionViewItem option;
        option.initFrom(&grid);
        option.rect = grid.visualRect(grid.model()->index(row, col));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        return grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid).center();
    }
    void clickBox(int col, int row)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, checkIndicator(col, row));
    }
    // Presses F2 on the cell; true when an editor opened (it is closed again).
    bool editorOpensAt(int col, int row)
    {
        // setCurrentCell takes the row first, unlike the helper's (col, row) arguments.
        grid.setCurrentCell(row, col);
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit *editor = grid.findChild<QLineEdit *>();
        const bool open = editor && editor->isVisible();
        if (open)
            QTest::keyClick(editor, Qt::Key_Escape);
        // The closed editor is only deleted later; flushing the deferred deletes keeps the next
        // call's findChild from finding this stale editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open;
    }
    QColor pixelOfCell(int col, int row)
    {
        const QRect cell = grid.visualRect(grid.model()->index(row, col));
        // Samples 3 pixels inside the cell's right edge at mid-height, which keeps the grid line
        // on the edge out of the sample.
        return grid.viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    }

    Grid grid;
};

TEST_F(GridFixture, CellsAreAddressedColumnFirst)
{
    grid.setCell(0, 0, "Spectrometer");
    grid.setCell(1, 2, "10.00");
    EXPECT_EQ(grid.cell(0, 0), "Spectrometer");
    EXPECT_EQ(grid.cell(1, 2), "10.00");
    // item takes (row, column), so cell (1, 2) is item (2, 1), and cell (2, 1) is a different,
    // empty cell.
    EXPECT_EQ(grid.item(2, 1)->text(), "10.00"); // row 2, column 1
    EXPECT_EQ(grid.cell(2, 1), "");
    // Column 3 and row 9 lie outside the 3 columns and 5 rows; both writes are ignored, and
    // reading outside gives an empty text.
    grid.setCell(3, 0, "outside");
    grid.setCell(0, 9, "outside");
    EXPECT_EQ(grid.cell(3, 0), "");
    EXPECT_EQ(grid.colCount(), 3);
    EXPECT_EQ(grid.rowHeight(4), 21);
}

TEST_F(GridFixture, CheckBoxesAreAddedReadSetAndRemovedWithoutReportingCodeChanges)
{
    // Counts handler calls to show that adding, setting and removing boxes in code never calls
    // OnCheckBoxClick: the count must still be 0 at the end.
    int reports = 0;
    grid.OnCheckBoxClick = [&](int, int, bool) { ++reports; };
    grid.setCell(2, 1, "X");
    grid.addCheckBox(2, 1, true);
    grid.addCheckBox(2, 2, false);
    bool state = false;
    ASSERT_TRUE(grid.getCheckBoxState(2, 1, state));
    EXPECT_TRUE(state);
    EXPECT_EQ(grid.cell(2, 1), "X"); // the text stays beside the box
    ASSERT_TRUE(grid.getCheckBoxState(2, 2, state));
    EXPECT_FALSE(state);
    EXPECT_TRUE(grid.setCheckBoxState(2, 2, true));
    ASSERT_TRUE(grid.getCheckBoxState(2, 2, state));
    EXPECT_TRUE(state);
    grid.setCell(2, 2, "renamed");

    grid.removeCheckBox(2, 1);
    EXPECT_FALSE(grid.hasCheckBox(2, 1));
    // Where there is no box, getCheckBoxState returns false and leaves its out-parameter as it
    // found it.
    state = true;
    EXPECT_FALSE(grid.getCheckBoxState(2, 1, state));
    EXPECT_TRUE(state); // left alone
    EXPECT_FALSE(grid.setCheckBoxState(1, 1, true)); // no box there
    EXPECT_FALSE(grid.hasCheckBox(1, 1));
    EXPECT_EQ(reports, 0);
}

TEST_F(GridFixture, UserClicksReportTheNewStateAndTheHandlerMayOverrideIt)
{
    // Radio-button behaviour of a set-up dialog: one box checked per column.
    for (int row = 1; row <= 3; ++row)
        grid.addCheckBox(2, row, row == 1);
    std::vector<std::tuple<int, int, bool>> reports;
    // The handler runs after the grid has toggled the box. A reported uncheck is undone, and a
    // check clears the other rows by re-adding their boxes unchecked.
    grid.OnCheckBoxClick = [&](int col, int row, bool state) {
        reports.emplace_back(col, row, state);
        if (!state) {
            grid.setCheckBoxState(col, row, true);
            return;
        }
        for (int other = 1; other <= 3; ++other)
            if (other != row)
                grid.addCheckBox(col, other, false);
    };
    auto checked = [&](int row) {
        bool state = false;
        grid.getCheckBoxState(2, row, state);
        return state;
    };

    clickBox(2, 3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_tuple(2, 3, true));
    EXPECT_FALSE(checked(1));
    EXPECT_TRUE(checked(3));

    // Second click: the grid toggles the checked box off and reports false, then the handler
    // checks it again.
    clickBox(2, 3); // unchecking the checked one: it stays checked
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::make_tuple(2, 3, false));
    EXPECT_TRUE(checked(3));

    // The grid toggles from the state the handler left (checked), so the third click again reports
    // false.
    clickBox(2, 3); // and the next click reports an uncheck again, not a check
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], std::make_tuple(2, 3, false));
}

TEST_F(GridFixture, EditingFollowsCanEditCellAndNeverReachesFixedCells)
{
    // Column 0 becomes fixed, and row 0 is the title row. Traced cases: (1,2) holds "100" and
    // opens; (1,1) holds "-" and the handler refuses it; (0,2) is in the fixed column; (1,0) is in
    // the title row; (2,4) is empty and opens.
    grid.setFixedCols(1);
    grid.setCell(1, 1, "-");
    grid.setCell(1, 2, "100");
    grid.addCheckBox(2, 3, false);
    std::vector<std::pair<int, int>> asked;
    bool refuseBoxes = false;
    // The handler receives (row, col), the reverse of cell(), and canEdit arrives set to true.
    grid.OnCanEditCell = [&](int row, int col, bool &canEdit) {
        asked.emplace_back(row, col);
        EXPECT_TRUE(canEdit);
        canEdit = grid.cell(col, row) != "-" && !(refuseBoxes && grid.hasCheckBox(col, row));
    };
    int reports = 0;
    grid.OnCheckBoxClick = [&](int, int, bool) { ++reports; };

    struct Case {
        int col, row;
        bool opens;
    };
    const Case cases[] = {{1, 2, true}, {1, 1, false}, {0, 2, false}, {1, 0, false}, {2, 4, true}};
    for (const Case &c : cases)
        EXPECT_EQ(editorOpensAt(c.col, c.row), c.opens) << c.col << "," << c.row;
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(2, 1)), asked.end()); // (row, col)

    // Turning editing off stops F2 from opening an editor but still lets boxes toggle by click.
    // Once refuseBoxes is set, the handler's refusal blocks the second click, so the box keeps the
    // state the first click gave it (checked) and there is still only one report.
    grid.setEditable(false);
    EXPECT_FALSE(editorOpensAt(1, 2));

    // Boxes toggle in a grid without typing, unless the handler refuses the cell.
    clickBox(2, 3);
    EXPECT_EQ(reports, 1);
    refuseBoxes = true;
    clickBox(2, 3);
    EXPECT_EQ(reports, 1);
    bool state = false;
    grid.getCheckBoxState(2, 3, state);
    EXPECT_TRUE(state);
}

TEST_F(GridFixture, CellColoursComeFromTheFixedLookAndTheHandler)
{
    grid.setFixedCols(1);
    // Before any handler is set, the title row paints kTitleRowColor and an ordinary cell paints
    // the palette's base colour.
    EXPECT_EQ(pixelOfCell(1, 0), QColor(Grid::kTitleRowColor)); // the title row
    EXPECT_EQ(pixelOfCell(2, 2), grid.palette().base().color());

    std::map<std::pair<int, int>, bool> fixedSeen;
    // Each grab repaints every cell through the handler, which receives (row, col). state.fixed is
    // true for the fixed column and the title row, and false elsewhere.
    grid.OnGetCellColor = [&](int row, int col, GridDrawState state, QBrush &brush, QFont &, QColor &text) {
        fixedSeen[{row, col}] = state.fixed;
        if (row == 2 && col == 0) {
            brush = QColor(Qt::yellow);
            text = Qt::red;
        }
    };
    EXPECT_EQ(pixelOfCell(0, 2), QColor(Qt::yellow));
    EXPECT_TRUE(fixedSeen.at({0, 1}));
    EXPECT_TRUE(fixedSeen.at({2, 0}));
    EXPECT_FALSE(fixedSeen.at({2, 1}));

    // The text colour reaches the painted text.
    grid.setCell(0, 2, "WWWWWWWWWW");
    const QRect cell = grid.visualRect(grid.model()->index(2, 0));
    const QImage image = grid.viewport()->grab().toImage();
    int red = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 120 ? 1 : 0;
        }
    EXPECT_GT(red, 10);
}

// Texts wider than the laid-out columns: each column takes the room its texts need in the
// font, a short one its laid-out width in the font (as the status bars).
TEST_F(GridFixture, ColumnsAreSizedByTheFontsMetrics)
{
    QFont big = grid.font();
    // Doubling the point size makes the texts wider than the laid-out widths 40, 30 and 60, so
    // fitColumns must widen each column from the font's metrics.
    big.setPointSize(big.pointSize() * 2);
    grid.setFont(big);
    grid.setLaidOutWidths({40, 30, 60});
    grid.setCell(0, 0, "Serial Number");
    grid.setCell(1, 0, "Full Range [nm]");
    grid.setCell(1, 2, "195.0 to 1074.3");
    grid.addCheckBox(2, 1, true);
    grid.setCell(2, 1, "MasterSync");
    grid.setCell(2, 0, "x");
    const QFontMetrics metrics(big);
    const int total = grid.fitColumns();
    for (const auto &[col, text] : std::vector<std::pair<int, QString>>{{0, "Serial Number"}, {1, "Full Range [nm]"},
                                                                     {1, "195.0 to 1074.3"}}) {
        EXPECT_GT(grid.columnWidth(col), metrics.horizontalAdvance(text)) << text.toStdString();
    }
    // The box and its text.
    EXPECT_GT(grid.columnWidth(2), metrics.horizontalAdvance("MasterSync") +
                                       grid.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &grid));
    // fitColumns returns the grid's whole width: both frame edges plus every column's width.
    EXPECT_EQ(total, 2 * grid.frameWidth() + grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2));

    // Short texts keep the laid-out width, scaled to the application's font; a hidden column takes
    // no room.
    grid.setFont(QApplication::font());
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            grid.setCell(col, row, "1");
    grid.removeCheckBox(2, 1);
    grid.setColumnHidden(1, true);
    // With one-character texts, each shown column returns to its laid-out width scaled for the
    // font, and hidden column 1 adds nothing: 2 frames + ScaledWidth(40) + ScaledWidth(60).
    EXPECT_EQ(grid.fitColumns(), 2 * grid.frameWidth() + ScaledWidth(40) + ScaledWidth(60));
    EXPECT_EQ(grid.columnWidth(0), ScaledWidth(40));
}

// With column sizing a drag of a column's right edge in the title row resizes the column; the
// same drag in a data row, or without sizing, changes nothing.
TEST_F(GridFixture, AColumnEdgeDraggedInTheTitleRowResizesIt)
{
    const auto drag = [this](int row, int dx) {
        QWidget *view = grid.viewport();
        // Grabs column 1 one pixel inside its right edge, at mid-height of the given row.
        const QPoint edge(grid.columnViewportPosition(1) + grid.columnWidth(1) - 1,
                          grid.rowViewportPosition(row) + grid.rowHeight(row) / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, edge);
        // The move is built and sent by hand so that it carries the held left button.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(dx, 0)), view->mapToGlobal(QPointF(edge + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, edge + QPoint(dx, 0));
        return grid.columnWidth(1);
    };
    EXPECT_EQ(drag(0, 40), 90) << "no sizing";
    grid.setColSizing(true);
    EXPECT_EQ(drag(1, 40), 90) << "a data row";
    // 90 + 40 gives 130, then 130 - 50 gives 80; columns 0 and 2 keep 90.
    EXPECT_EQ(drag(0, 40), 130);
    EXPECT_EQ(drag(0, -50), 80);
    EXPECT_EQ(grid.columnWidth(0), 90);
    EXPECT_EQ(grid.columnWidth(2), 90);
}

TEST_F(GridFixture, ARefusedCellTakesTheKeyboardAndTellsWhy)
{
    DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    // Arguments are column 2 and row 3. refuseCell returns false, makes that cell current, gives
    // the grid focus and shows the reason once, as a timed dialog.
    EXPECT_FALSE(grid.refuseCell(2, 3, "x is not a valid value (0 to 100)."));
    EXPECT_EQ(grid.currentColumn(), 2);
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(grid.window()->focusWidget(), &grid);
    EXPECT_EQ(dialogs.shown(), QStringList{"x is not a valid value (0 to 100)."});
    EXPECT_EQ(dialogs.requests().at(0).kind, DialogKind::Timed);
}

} // namespace grid_test
