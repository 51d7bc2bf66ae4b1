#pragma once
// The string grid of the set-up dialogs: text cells addressed column first (Cells[col][row]),
// fixed title rows and columns drawn in their own colours, and check boxes in cells.
//
// Events are plain std::function members, called synchronously on the GUI thread; an empty one
// is not called:
// - OnCheckBoxClick(col, row, state): the user toggled a check box; state is the new state.
//   Boxes changed by code (addCheckBox, setCheckBoxState) do not report, so a handler may
//   change boxes, including the clicked one.
// - OnCanEditCell(row, col, canEdit): asked before a cell is edited or its box toggled; canEdit
//   comes in true. Fixed cells are never edited.
// - OnGetCellColor(row, col, state, brush, font, textColor): asked for every cell painted; the
//   arguments come in with the grid's own colours.
// - OnCellTyped(col, row, text, accept): a text the user typed into a cell, before the cell takes
//   it; accept comes in true, and false leaves the cell's text as it was.
#include <QTableWidget>
#include <functional>
#include <vector>

namespace platform {

struct GridDrawState {
    bool fixed = false;
    bool selected = false;
    bool focused = false;
};

class Grid : public QTableWidget {
    Q_OBJECT
public:
    // Sky blue: the title row of the set-up dialogs.
    static constexpr QRgb kTitleRowColor = qRgb(166, 202, 240);

    explicit Grid(QWidget *parent = nullptr);

    QString cell(int col, int row) const; // empty outside the grid
    void setCell(int col, int row, const QString &text); // ignored outside the grid

    int colCount() const { return columnCount(); }
    void setColCount(int count) { setColumnCount(count); }
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);
    int defaultRowHeight() const;
    void setDefaultRowHeight(int height);
    // Typing into cells (check boxes toggle whether or not).
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    // The user widens or narrows a column by dragging its right edge within the fixed rows.
    void setColSizing(bool sizing);
    void setFixedRowColor(const QColor &color);
    void setFixedColColor(const QColor &color);

    // Column widths as laid out for an 8-point font whose characters average 5 pixels (see
    // fontscale.h), one per column; set as they are until fitColumns.
    void setLaidOutWidths(const std::vector<int> &widths);
    // Sizes the columns by the font's metrics: each takes its laid-out width scaled to the font,
    // or more where a text of the column (a title, a cell, a check box with its text) needs it.
    // Call after filling the cells. Answers the width the grid takes, frame and scroll bar
    // included.
    int fitColumns();

    // A refused cell: the grid's current cell with the keyboard, and the refusal's message
    // (platform::RefuseInput). Answers false.
    bool refuseCell(int col, int row, const QString &message);

    // A check box in a cell keeps the cell's text beside it.
    void addCheckBox(int col, int row, bool checked);
    void removeCheckBox(int col, int row);
    bool hasCheckBox(int col, int row) const;
    // False when the cell holds no check box (state is then left alone).
    bool getCheckBoxState(int col, int row, bool &state) const;
    bool setCheckBoxState(int col, int row, bool state);

    std::function<void(int col, int row, bool state)> OnCheckBoxClick;
    std::function<void(int row, int col, bool &canEdit)> OnCanEditCell;
    std::function<void(int row, int col, GridDrawState state, QBrush &brush, QFont &font, QColor &textColor)>
        OnGetCellColor;
    std::function<void(int col, int row, const QString &text, bool &accept)> OnCellTyped;

    // Used by the cell painter.
    bool isFixed(int col, int row) const { return row < m_fixedRows || col < m_fixedCols; }
    void cellLook(int col, int row, GridDrawState state, QBrush &brush, QFont &font, QColor &textColor) const;
    bool canEdit(int col, int row) const;
    using QTableWidget::edit; // the public slot stays visible beside the override below

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTableWidgetItem *itemFor(int col, int row);
    void itemChangedByUser(QTableWidgetItem *item);
    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col < columnCount() && row < rowCount(); }
    // The column whose right edge lies under pos (viewport pixels) in a fixed row, or -1.
    int sizingEdgeAt(QPoint pos) const;

    int m_fixedRows = 1;
    int m_fixedCols = 0;
    bool m_editable = false;
    int m_quiet = 0; // changes made by code, not to be reported
    QColor m_fixedRowColor = QColor(kTitleRowColor);
    QColor m_fixedColColor;
    std::vector<int> m_laidOutWidths;
    bool m_colSizing = false;
    int m_sizingCol = -1;  // the column being resized by a drag
    int m_sizingFromX = 0;
    int m_sizingFromWidth = 0;
};

} // namespace platform
