#pragma once
// A captioned group of radio buttons chosen by index: items are added, renamed and deleted by
// index, and laid out down the columns (item i in column i / rows, rows = ceil(count / columns)).
#include <QGroupBox>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace platform {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString &caption, QWidget *parent = nullptr);

    int columns() const { return m_columns; }
    void setColumns(int columns);

    int count() const { return static_cast<int>(m_items.size()); }
    void addItem(const QString &text);
    // Ignored outside 0 .. count - 1.
    void deleteItem(int index);
    QString item(int index) const;
    void setItem(int index, const QString &text);
    QRadioButton *button(int index) const;

    // -1 when no item is selected; setting an index outside the items selects none.
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    // The user selected an item (not reported for setItemIndex).
    void clicked();

private:
    void arrange();

    QGridLayout *m_layout;
    QButtonGroup *m_group;
    std::vector<QRadioButton *> m_items;
    int m_columns = 1;
};

} // namespace platform
