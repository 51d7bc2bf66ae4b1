/*
 * Checks RadioGroup: its items are laid in a grid filled column by column, its selection is kept
 * by index through deletions and renames, and its clicked signal comes only from a button click,
 * not from setItemIndex.
 */
#include "platform/radiogroup.h"

#include <QGridLayout>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace radiogroup_test {

using platform::RadioGroup;

// Row and column of an item in the group's grid.
std::pair<int, int> cellOf(const RadioGroup &group, int index)
{
    // The cast relies on the group laying its buttons out in a QGridLayout; the position is looked
    // up through the button's index in that layout.
    auto *layout = static_cast<QGridLayout *>(group.layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    layout->getItemPosition(layout->indexOf(group.button(index)), &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

TEST(RadioGroup, ItemsRunDownTheColumnsAndKeepTheirSelectionByIndex)
{
    RadioGroup group("Spectrometer Channel");
    group.setColumns(4);
    for (const char *item : {"Master", "Slave1", "Slave2", "Slave3", "Slave4", "Slave5"})
        group.addItem(item);
    // Six items in four columns: two rows, filled column by column.
    const std::pair<int, int> cells[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
    // With two rows, item i sits at row i % 2, column i / 2, so item 4 is at (0, 2).
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cellOf(group, i), cells[i]) << i;

    EXPECT_EQ(group.itemIndex(), -1);
    group.setItemIndex(4);
    EXPECT_EQ(group.itemIndex(), 4);
    group.deleteItem(5);
    group.deleteItem(9);  // no such item
    EXPECT_EQ(group.count(), 5);
    EXPECT_EQ(group.itemIndex(), 4);
    EXPECT_EQ(cellOf(group, 4), std::make_pair(0, 2)) << "two rows still";
    group.setItem(4, "Probe");
    EXPECT_EQ(group.item(4), "Probe");
    // Deleting the selected item resets the selection to -1, unlike deleting another item.
    group.deleteItem(4);
    EXPECT_EQ(group.itemIndex(), -1) << "the selected item went";
    group.setItemIndex(1);
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);

    QSignalSpy clicked(&group, &RadioGroup::clicked);
    group.setItemIndex(2);
    EXPECT_EQ(clicked.count(), 0) << "only the user's choice reports";
    group.button(3)->click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(group.itemIndex(), 3);
}

} // namespace radiogroup_test
