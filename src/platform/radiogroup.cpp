/*
 * A captioned box of mutually exclusive radio buttons, kept in insertion order and laid out column
 * by column in a grid. Every add, delete or column change lays all of them out again. A click on
 * any button is passed on as the single clicked signal, and itemIndex and setItemIndex map the
 * checked button to its position, with -1 for none.
 */
#include "platform/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace platform {

RadioGroup::RadioGroup(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent), m_layout(new QGridLayout(this)), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::buttonClicked, this, [this] { emit clicked(); });
}

void RadioGroup::setColumns(int columns)
{
    m_columns = std::max(columns, 1);
    arrange();
}

void RadioGroup::addItem(const QString &text)
{
    auto *button = new QRadioButton(text, this);
    m_group->addButton(button);
    m_items.push_back(button);
    arrange();
}

void RadioGroup::deleteItem(int index)
{
    if (index < 0 || index >= count())
        return;
    QRadioButton *button = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    m_group->removeButton(button);
    delete button;
    arrange();
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QString RadioGroup::item(int index) const
{
    const QRadioButton *b = button(index);
    return b ? b->text() : QString();
}

void RadioGroup::setItem(int index, const QString &text)
{
    if (QRadioButton *b = button(index))
        b->setText(text);
}

int RadioGroup::itemIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (m_items[static_cast<std::size_t>(i)]->isChecked())
            return i;
    return -1;
}

void RadioGroup::setItemIndex(int index)
{
    if (QRadioButton *b = button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: uncheck with the group released.
    m_group->setExclusive(false);
    for (QRadioButton *item : m_items)
        item->setChecked(false);
    m_group->setExclusive(true);
}

void RadioGroup::arrange()
{
    // Takes every button out of the grid before placing them again, so that no position from the
    // previous arrangement is left behind.
    for (QRadioButton *b : m_items)
        m_layout->removeWidget(b);
    // Every column takes its share of the width, also while it holds no item.
    for (int c = 0; c < m_layout->columnCount() || c < m_columns; ++c)
        m_layout->setColumnStretch(c, c < m_columns ? 1 : 0);
    // Ceiling division fills the columns top to bottom: 7 items in 3 columns give 3 rows, so items
    // 0-2 go to column 0, 3-5 to column 1 and 6 to column 2. With no items, rows is 0 and the loop
    // below never divides by it.
    const int rows = (count() + m_columns - 1) / m_columns;
    for (int i = 0; i < count(); ++i)
        m_layout->addWidget(m_items[static_cast<std::size_t>(i)], i % rows, i / rows);
}

} // namespace platform
