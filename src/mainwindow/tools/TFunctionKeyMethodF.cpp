/*
 * Builds the "Function Key Method Editor" dialog: a grid with a heading row and a key-name column,
 * plus OK and Cancel buttons that close it with their results. Row k + 1 belongs to key
 * SHIFT-F(k+1). The dialog only lays out the grid; it reads and writes no method data.
 */
#include "mainwindow/tools/TFunctionKeyMethodF.h"

#include "mainwindow/tools/functionkeys.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "platform/grid.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace mainwindow {

TFunctionKeyMethodF *FunctionKeyMethodF = nullptr;

TFunctionKeyMethodF::TFunctionKeyMethodF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FunctionKeyMethodF"));
    setWindowTitle(QStringLiteral("Function Key Method Editor"));

    AdvStringGrid1 = new platform::Grid(this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setColCount(6);
    // One row per function key plus the fixed heading row.
    AdvStringGrid1->setRowCount(FunctionKeyCount + 1);
    AdvStringGrid1->setFixedRows(1);
    AdvStringGrid1->setFixedCols(1);
    AdvStringGrid1->setDefaultRowHeight(21);
    AdvStringGrid1->setEditable(true);
    const int widths[] = {60, 243, 60, 60, 60, 60};
    // The minimum width is the six column widths (603 in total) plus the frame on both sides, so
    // no column is cut off.
    int total = 2 * AdvStringGrid1->frameWidth();
    for (int col = 0; col < 6; ++col) {
        AdvStringGrid1->setColumnWidth(col, widths[col]);
        total += widths[col];
    }
    const char *headings[] = {"", "Experiment Name", "inttime [ms]", "average", "xleft [nm]", "xright [nm]"};
    // Starts at column 1, so the fixed corner cell gets no heading.
    for (int col = 1; col < 6; ++col)
        AdvStringGrid1->setCell(col, 0, QString::fromLatin1(headings[col]));
    for (int k = 0; k < FunctionKeyCount; ++k)
        AdvStringGrid1->setCell(0, k + 1, QStringLiteral("SHIFT-F%1").arg(k + 1));
    // The minimum height is 21 per row, including the heading, plus both frames. With 12 keys,
    // that is 13 × 21 = 273 plus the frames.
    AdvStringGrid1->setMinimumSize(total, (FunctionKeyCount + 1) * 21 + 2 * AdvStringGrid1->frameWidth());

    btnOK = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AdvStringGrid1, 1);
    layout->addLayout(platform::ButtonRow({btnOK, btnCancel}));

    FormCreate();
    // Only the first instance becomes the shared pointer, and its destructor clears it.
    if (!FunctionKeyMethodF)
        FunctionKeyMethodF = this;
}

TFunctionKeyMethodF::~TFunctionKeyMethodF()
{
    if (FunctionKeyMethodF == this)
        FunctionKeyMethodF = nullptr;
}

void TFunctionKeyMethodF::FormCreate()
{
    AdvStringGrid1->setCell(0, 0, QString());
}

} // namespace mainwindow
