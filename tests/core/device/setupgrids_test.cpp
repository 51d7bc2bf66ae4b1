/*
 * Shows each grid set-up dialog under an application font 1.5 times the size it had, and checks
 * the layout adapts. Every non-empty cell of a visible column must be wider than its text, plus
 * the check box indicator where a cell has one, and the grid must end inside its dialog. The
 * second instrument is of the detector type for which the hardware dialog shows its rdgToshiba
 * radio group, whose buttons and right edge are checked too. SetUp saves the font and TearDown
 * restores it, so later tests see the usual size.
 */
#include "commands_fixture.h"
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmMerge.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "platform/grid.h"

#include <QApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>

#include <functional>

namespace setupgrids_test {

using commandstest::CommandsTest;

// The set-up dialogs with a grid, in a font half as large again as the one they were laid out
// for: an ILX554 and a TCD1304 (whose detector mode shows its radio group).
class SetupGrids : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        startUp({instrument("GA"), instrument("GB", core::DetectorTCD1304)});
        m_font = QApplication::font();
        QFont big = m_font;
        big.setPointSizeF(m_font.pointSizeF() * 1.5);
        // Set before each test's forms are made, so the dialogs are built and laid out in the
        // larger font.
        QApplication::setFont(big);
    }
    void TearDown() override
    {
        QApplication::setFont(m_font);
        CommandsTest::TearDown();
    }

    // Every text of the grid within its column (a check box's with its box), and the grid within
    // its dialog.
    static void expectFits(const QDialog &form, const platform::Grid &grid)
    {
        const QFontMetrics metrics(grid.font());
        // The width of a check box indicator in this grid's style, added for cells that carry one.
        const int box = grid.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &grid);
        int cells = 0;
        for (int row = 0; row < grid.rowCount(); ++row) {
            for (int col = 0; col < grid.colCount(); ++col) {
                const QString text = grid.cell(col, row);
                if (text.isEmpty() || grid.isColumnHidden(col))
                    continue;
                ++cells;
                // Strictly wider, so text exactly as wide as its column fails.
                const int needed = metrics.horizontalAdvance(text) + (grid.hasCheckBox(col, row) ? box : 0);
                EXPECT_GT(grid.columnWidth(col), needed) << text.toStdString();
            }
        }
        // At least six measured cells, so a grid that is empty or mostly hidden cannot pass
        // without checking anything.
        EXPECT_GE(cells, 6);
        // The grid's right edge, its x plus its width, must not pass the dialog's width.
        EXPECT_LE(grid.x() + grid.width(), form.width());
    }

private:
    QFont m_font;
};

TEST_F(SetupGrids, TitlesAndCellsAreSizedByTheFontAndTheDialogHoldsThem)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *grid;
    };
    const Case cases[] = {
        {"Setup Hardware", [] { return std::make_unique<core::TKR4107_HardwareF>(); }, "asgHardware"},
        {"Merge", [] { return std::make_unique<core::TfrmMerge>(); }, "asgMerge"},
        {"Strobe", [] { return std::make_unique<core::TfrmSetFlashes>(); }, "asgSetFlashes"},
        {"PWM", [] { return std::make_unique<core::TfrmSetPWM>(); }, "asgSetPWM"},
        {"External Trigger", [] { return std::make_unique<core::TfrmExtTrig>(); }, "asgSetExtTrig"},
        {"Integration time per channel", [] { return std::make_unique<core::TfrmSetDCP>(); }, "asgSetDCP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> form = c.make();
        // Shown so the layout and widths are settled and visibility can be tested.
        form->show();
        const auto *grid = form->findChild<platform::Grid *>(c.grid);
        ASSERT_NE(grid, nullptr);
        expectFits(*form, *grid);
        // Only the hardware dialog has the radio group; for the other forms the cast gives null.
        if (auto *hardware = qobject_cast<core::TKR4107_HardwareF *>(form.get())) {
            ASSERT_TRUE(hardware->rdgToshiba->isVisible());
            for (const QRadioButton *radio : hardware->rdgToshiba->findChildren<QRadioButton *>())
                EXPECT_GE(radio->width(), radio->sizeHint().width()) << radio->text().toStdString();
            EXPECT_LE(hardware->rdgToshiba->x() + hardware->rdgToshiba->width(), form->width());
        }
        // Hidden before the form is destroyed at the end of the iteration.
        form->hide();
    }
}

} // namespace setupgrids_test
