/*
 * A table widget whose leading rows and columns stay fixed as headers, with check boxes in cells
 * and column widths dragged from the fixed rows. A delegate asks the grid how each cell looks and
 * lets OnCellTyped turn down a typed text before it reaches the model. Changes the program makes
 * run inside a QuietScope that raises m_quiet, so itemChanged reaches OnCheckBoxClick only for a
 * box the user toggled; kKnownStateRole holds the last reported state to tell a toggle from a text
 * edit. The grid's own methods take (col, row), Qt's take (row, col), and OnGetCellColor and
 * OnCanEditCell get (row, col).
 */
#include "platform/grid.h"

#include "platform/dialogs.h"
#include "platform/fontscale.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace platform {

namespace {

// The last check state reported, to tell a toggled box from an edited text.
constexpr int kKnownStateRole = Qt::UserRole + 1;

// Counts instead of setting a bool, so nested scopes end the quiet only when the outermost one
// closes.
class QuietScope {
public:
    explicit QuietScope(int &counter) : m_counter(counter) { ++m_counter; }
    ~QuietScope() { --m_counter; }
    QuietScope(const QuietScope &) = delete;
    QuietScope &operator=(const QuietScope &) = delete;

private:
    int &m_counter;
};

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(Grid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // cellLook fills the brush, font and text colour from the cell's fixed, selected and focused
    // state. A fixed cell is drawn unselected even where Qt's selection covers it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        GridDrawState state;
        state.fixed = m_grid->isFixed(index.column(), index.row());
        state.selected = !state.fixed && option->state.testFlag(QStyle::State_Selected);
        state.focused = option->state.testFlag(QStyle::State_HasFocus);
        QBrush brush;
        QFont font = option->font;
        QColor text = option->palette.color(QPalette::Text);
        m_grid->cellLook(index.column(), index.row(), state, brush, font, text);
        option->backgroundBrush = brush;
        option->font = font;
        option->palette.setColor(QPalette::Text, text);
        if (state.fixed)
            option->state &= ~QStyle::State_Selected;
    }

    // Only a line edit's text goes to OnCellTyped; accept = false returns before the model is
    // written, so the cell keeps its old text. Other editors are stored as Qt does.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && m_grid->OnCellTyped) {
            bool accept = true;
            m_grid->OnCellTyped(index.column(), index.row(), line->text(), accept);
            if (!accept)
                return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    Grid *m_grid;
};

} // namespace

// Hidden headers that may shrink to 1 pixel let the fixed rows and columns act as headers and let
// columns be made very narrow. The grid starts read-only.
Grid::Grid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTextElideMode(Qt::ElideNone); // texts are cut at the cell's edge, not shortened
    setWordWrap(false);
    setItemDelegate(new GridDelegate(this));
    setEditable(false);
    connect(this, &QTableWidget::itemChanged, this, &Grid::itemChangedByUser);
}

// Creates the item on demand, because a cell never set has none; it does not check bounds, so
// callers test inside first.
QTableWidgetItem *Grid::itemFor(int col, int row)
{
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    return it;
}

QString Grid::cell(int col, int row) const
{
    const QTableWidgetItem *it = inside(col, row) ? item(row, col) : nullptr;
    return it ? it->text() : QString();
}

void Grid::setCell(int col, int row, const QString &text)
{
    if (!inside(col, row))
        return;
    // Quiet, so that the text change is not taken for a user's edit in itemChangedByUser.
    QuietScope quiet(m_quiet);
    itemFor(col, row)->setText(text);
}

void Grid::setFixedRows(int rows)
{
    m_fixedRows = std::max(0, rows);
    viewport()->update();
}

void Grid::setFixedCols(int cols)
{
    m_fixedCols = std::max(0, cols);
    viewport()->update();
}

int Grid::defaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void Grid::setDefaultRowHeight(int height) { verticalHeader()->setDefaultSectionSize(height); }

void Grid::setEditable(bool editable)
{
    m_editable = editable;
    // AnyKeyPressed starts editing when the user types in the current cell; edit() below still
    // refuses fixed cells and those OnCanEditCell denies.
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                   | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

// Drops any drag in progress. Mouse tracking lets moves without a button show the split cursor
// over an edge.
void Grid::setColSizing(bool sizing)
{
    m_colSizing = sizing;
    m_sizingCol = -1;
    viewport()->setMouseTracking(sizing);
    viewport()->unsetCursor();
}

// Only over the fixed rows. Answers the last visible column whose right edge lies within 3 pixels
// of x: a column at 0 that is 50 wide is caught for x from 47 to 53. Scanning from the last column
// means the later column wins where two edges are that close.
int Grid::sizingEdgeAt(QPoint pos) const
{
    constexpr int kGrip = 3;  // pixels either side of the edge
    const int row = rowAt(pos.y());
    if (!m_colSizing || row < 0 || row >= m_fixedRows)
        return -1;
    for (int col = columnCount() - 1; col >= 0; --col) {
        if (isColumnHidden(col))
            continue;
        const int edge = columnViewportPosition(col) + columnWidth(col);
        if (std::abs(pos.x() - edge) <= kGrip)
            return col;
    }
    return -1;
}

void Grid::mousePressEvent(QMouseEvent *event)
{
    // A left press on an edge starts a drag and is not passed on, so the selection stays where it
    // was.
    const int col = event->button() == Qt::LeftButton ? sizingEdgeAt(event->position().toPoint()) : -1;
    if (col < 0) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    m_sizingCol = col;
    m_sizingFromX = event->position().toPoint().x();
    m_sizingFromWidth = columnWidth(col);
    event->accept();
}

void Grid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_sizingCol >= 0) {
        // The width follows the pointer's travel since the press, never below the 1-pixel minimum:
        // a 60-pixel column dragged 15 pixels left becomes 45.
        setColumnWidth(m_sizingCol, std::max(horizontalHeader()->minimumSectionSize(),
                                             m_sizingFromWidth + pos.x() - m_sizingFromX));
        event->accept();
        return;
    }
    if (m_colSizing) {
        if (sizingEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
    QTableWidget::mouseMoveEvent(event);
}

void Grid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_sizingCol >= 0 && event->button() == Qt::LeftButton) {
        m_sizingCol = -1;
        event->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void Grid::setFixedRowColor(const QColor &color)
{
    m_fixedRowColor = color;
    viewport()->update();
}

void Grid::setFixedColColor(const QColor &color)
{
    m_fixedColColor = color;
    viewport()->update();
}

// Kept for fitColumns. Widths beyond columnCount are stored but not applied here.
void Grid::setLaidOutWidths(const std::vector<int> &widths)
{
    m_laidOutWidths = widths;
    for (int col = 0; col < columnCount() && col < static_cast<int>(widths.size()); ++col)
        setColumnWidth(col, widths[static_cast<std::size_t>(col)]);
}

// Each visible column gets the larger of its scaled laid-out width (its current width past that
// list) and the widest cell's size hint plus 1 for the grid line; for example a laid-out 40 scaled
// to 48 against a hint of 52 gives 53. Answers the sum plus both frame sides and an always-shown
// vertical scroll bar.
int Grid::fitColumns()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int gridLine = showGrid() ? 1 : 0;
    int total = 2 * frameWidth();
    for (int col = 0; col < columnCount(); ++col) {
        if (isColumnHidden(col))
            continue;
        int width = col < static_cast<int>(m_laidOutWidths.size())
                        ? ScaledWidth(m_laidOutWidths[static_cast<std::size_t>(col)])
                        : columnWidth(col);
        for (int row = 0; row < rowCount(); ++row)
            if (item(row, col))
                width = std::max(width, itemDelegate()->sizeHint(option, model()->index(row, col)).width() + gridLine);
        setColumnWidth(col, width);
        total += width;
    }
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        total += verticalScrollBar()->sizeHint().width();
    return total;
}

// Makes the refused cell current first, so RefuseInput's keyboard return lands on it; answers
// RefuseInput's false for the calling check.
bool Grid::refuseCell(int col, int row, const QString &message)
{
    if (inside(col, row))
        setCurrentCell(row, col);
    return RefuseInput(this, message);
}

void Grid::addCheckBox(int col, int row, bool checked)
{
    if (!inside(col, row))
        return;
    QuietScope quiet(m_quiet);
    QTableWidgetItem *it = itemFor(col, row);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // The known state matches the box, so only a later change of the box counts as a toggle.
    it->setData(kKnownStateRole, checked);
}

void Grid::removeCheckBox(int col, int row)
{
    QTableWidgetItem *it = inside(col, row) ? item(row, col) : nullptr;
    if (!it)
        return;
    QuietScope quiet(m_quiet);
    // Clearing CheckStateRole removes the box; hasCheckBox tests that role's validity.
    it->setData(Qt::CheckStateRole, QVariant());
    it->setData(kKnownStateRole, QVariant());
}

bool Grid::hasCheckBox(int col, int row) const
{
    const QTableWidgetItem *it = inside(col, row) ? item(row, col) : nullptr;
    return it && it->data(Qt::CheckStateRole).isValid();
}

bool Grid::getCheckBoxState(int col, int row, bool &state) const
{
    if (!hasCheckBox(col, row))
        return false;
    state = item(row, col)->checkState() == Qt::Checked;
    return true;
}

bool Grid::setCheckBoxState(int col, int row, bool state)
{
    if (!hasCheckBox(col, row))
        return false;
    QuietScope quiet(m_quiet);
    QTableWidgetItem *it = item(row, col);
    it->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    it->setData(kKnownStateRole, state);
    return true;
}

void Grid::itemChangedByUser(QTableWidgetItem *it)
{
    // Changes made inside a QuietScope and items without a box never reach OnCheckBoxClick.
    if (m_quiet || !it->data(Qt::CheckStateRole).isValid())
        return;
    const bool state = it->checkState() == Qt::Checked;
    if (it->data(kKnownStateRole).toBool() == state)
        return; // its text changed, not its box
    const int col = it->column(), row = it->row();
    {
        // setData emits itemChanged again; the scope keeps that signal from running this method
        // once more.
        QuietScope quiet(m_quiet);
        it->setData(kKnownStateRole, state);
    }
    // The new state is already recorded, so OnCheckBoxClick sees getCheckBoxState agree with the
    // click.
    if (OnCheckBoxClick)
        OnCheckBoxClick(col, row, state);
}

void Grid::cellLook(int col, int row, GridDrawState state, QBrush &brush, QFont &font, QColor &textColor) const
{
    // Fixed rows take precedence, so a corner cell gets the row colour. A fixed column without its
    // own colour uses the palette's button brush. OnGetCellColor may override all three values
    // afterwards.
    if (row < m_fixedRows)
        brush = m_fixedRowColor;
    else if (col < m_fixedCols)
        brush = m_fixedColColor.isValid() ? QBrush(m_fixedColColor) : palette().button();
    else
        brush = palette().base();
    if (OnGetCellColor)
        OnGetCellColor(row, col, state, brush, font, textColor);
}

bool Grid::canEdit(int col, int row) const
{
    if (isFixed(col, row))
        return false;
    bool allowed = true;
    if (OnCanEditCell)
        OnCanEditCell(row, col, allowed);
    return allowed;
}

bool Grid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Refused here before Qt opens an editor, whatever the trigger was.
    if (index.isValid() && !canEdit(index.column(), index.row()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

QItemSelectionModel::SelectionFlags Grid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // NoUpdate: a click on a fixed cell leaves the selection and current cell where they were.
    if (index.isValid() && isFixed(index.column(), index.row()))
        return QItemSelectionModel::NoUpdate;
    return QTableWidget::selectionCommand(index, event);
}

} // namespace platform
