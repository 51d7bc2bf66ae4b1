/*
 * Shows the product colour table file as a grid, with a colour swatch for each row, and passes a
 * chosen row to the Color of Object form. The constructor builds a grid with one header row and a
 * fixed first column. When ProductTableFile is set, it then loads the table through
 * platform::RunHandler. LoadProductColorTable puts line n into grid row n through
 * ParseProductColorLine, which keeps each unreadable line by row in m_faultyLines.
 * SaveProductColorTable writes the grid back to m_loadedPath and passes those kept lines to
 * OkTableLines. A click on a row number copies that row's L*, a*, b* into the reference edits of
 * cooform's active page.
 */
#include "colour/Tcooreftableform.h"

#include "colour/Tcooform.h"
#include "colour/Tfinddlg.h"
#include "colour/formparts.h"
#include "colour/producttable.h"
#include "core/settings/displaysettings.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/cie/labtorgb.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace colour {

// The first instance constructed registers itself here, and its destructor clears this pointer
// only while it still points to that instance.
Tcooreftableform *cooreftableform = nullptr;

using core::global;

namespace {

QString tableFileMessage(const QString &before, const QString &path, const QString &after)
{
    return before + QStringLiteral("Product Color Table file ") + path + after;
}

} // namespace

Tcooreftableform::Tcooreftableform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("cooreftableform"));
    setWindowTitle(QStringLiteral("Reference Product Color Table"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = named(new QLabel(QStringLiteral("Product Color Table Filename:"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setReadOnly(true);
    AdvStringGrid1 = named(new platform::Grid(this), "AdvStringGrid1");
    // Column 0 holds row numbers and columns 1 to 5 follow the Col constants; row 0 is the header,
    // so two rows leave one empty data row.
    AdvStringGrid1->setColCount(6);
    AdvStringGrid1->setRowCount(2);
    AdvStringGrid1->setFixedRows(1);
    AdvStringGrid1->setFixedCols(1);
    AdvStringGrid1->setEditable(false);
    AdvStringGrid1->setColSizing(true);
    const QStringList headers{QString(), "ProductID", "L-REF", "a-REF", "b-REF", "Color"};
    for (int c = 0; c < headers.size(); ++c)
        AdvStringGrid1->setCell(c, 0, headers[c]);
    okbtn = named(new QPushButton(QStringLiteral("OK"), this), "okbtn");
    cancelbtn = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelbtn");
    Findbtn = named(new QPushButton(QStringLiteral("&Find"), this), "Findbtn");

    auto *file = new QHBoxLayout;
    file->addWidget(Label1);
    file->addWidget(Edit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Findbtn);
    buttons->addStretch(1);
    buttons->addWidget(okbtn);
    buttons->addWidget(cancelbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addWidget(AdvStringGrid1, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    AdvStringGrid1->OnGetCellColor = [this](int row, int col, platform::GridDrawState, QBrush &brush, QFont &font,
                                            QColor &) { AdvStringGrid1GetCellColor(row, col, brush, font); };
    connect(AdvStringGrid1, &QTableWidget::cellClicked, this, &Tcooreftableform::AdvStringGrid1ClickCell);
    connect(okbtn, &QPushButton::clicked, this, &Tcooreftableform::okbtnClick);
    connect(cancelbtn, &QPushButton::clicked, this, &Tcooreftableform::cancelbtnClick);
    connect(Findbtn, &QPushButton::clicked, this, &Tcooreftableform::FindbtnClick);
    if (!cooreftableform)
        cooreftableform = this;

    // With no table named, the grid keeps its single empty data row and m_loadedPath stays empty,
    // so OK writes nothing.
    if (!global.ProductTableFile.isEmpty())
        platform::RunHandler([this] { LoadProductColorTable(); });
}

Tcooreftableform::~Tcooreftableform()
{
    if (cooreftableform == this)
        cooreftableform = nullptr;
}

void Tcooreftableform::LoadProductColorTable()
{
    const QString path = global.ProductTableFile;
    Edit1->setText(path);
    const QString found = kit::FindFile(path);
    // Clearing m_loadedPath stops SaveProductColorTable from writing to a file that was never
    // read; the grid keeps its earlier rows.
    if (found.isEmpty()) {
        m_loadedPath.clear();
        platform::MessageDlg(tableFileMessage({}, path, QStringLiteral(" not found")), platform::MsgDlgType::Warning,
                             platform::mbOK);
        return;
    }
    const QStringList lines = kit::ReadTextLines(found);
    platform::Grid &grid = *AdvStringGrid1;
    // Shrinking to the header first drops every old data row. Then 0 lines give 2 rows (one empty
    // data row) and 5 lines give 6 rows.
    grid.setRowCount(1);
    grid.setRowCount(1 + std::max<int>(static_cast<int>(lines.size()), 1));
    // Indexed by grid row like the grid itself, so entry 0 stays unused.
    m_faultyLines.assign(static_cast<std::size_t>(grid.rowCount()), QString());
    m_loadedPath = found;
    for (int n = 1; n <= lines.size(); ++n) {
        const QString &line = lines[n - 1];
        // A line that is too short is skipped, and its row stays empty so later lines keep their
        // row numbers.
        if (line.size() < ShortestProductLine)
            continue;
        bool error = false;
        // Each faulty line gets its own warning, and loading goes on with the next line.
        ParseProductColorLine(n, line, error);
        if (error)
            platform::MessageDlg(tableFileMessage(QStringLiteral("Error in line %1 of ").arg(n), path, {}),
                                 platform::MsgDlgType::Warning, platform::mbOK);
    }
}

void Tcooreftableform::ParseProductColorLine(int row, const QString &line, bool &error)
{
    const ProductLine p = ReadProductLine(line);
    platform::Grid &grid = *AdvStringGrid1;
    grid.setCell(ColProductID, row, p.productId);
    error = p.faulty;
    for (int i = 0; i < 3; ++i)
        grid.setCell(ColL + i, row,
                     error ? QStringLiteral("0") : kit::FloatToStrF(p.values[i], kit::FloatFormat::Fixed, 8, 3));
    // The bound check keeps a call with a row beyond the loaded line count from writing past the
    // vector.
    if (error && row < static_cast<int>(m_faultyLines.size()))
        m_faultyLines[row] = line;
}

void Tcooreftableform::NumberRowsAndSizeColumns()
{
    platform::Grid &grid = *AdvStringGrid1;
    for (int row = 1; row < grid.rowCount(); ++row)
        grid.setCell(0, row, QString::number(row));
    for (int col = 1; col < grid.colCount(); ++col) {
        grid.resizeColumnToContents(col);
        // Adds 20 pixels to the width fitted to the contents as padding.
        grid.setColumnWidth(col, grid.columnWidth(col) + 20);
    }
}

void Tcooreftableform::SaveProductColorTable()
{
    if (m_loadedPath.isEmpty())
        return;
    const platform::Grid &grid = *AdvStringGrid1;
    std::vector<TableRow> rows;
    for (int row = 1; row < grid.rowCount(); ++row) {
        // Every data row goes in, empty ones too, built from the cell texts; OkTableLines decides
        // which lines are written.
        TableRow r{grid.cell(ColProductID, row), grid.cell(ColL, row), grid.cell(ColA, row), grid.cell(ColB, row),
                   {}, false};
        if (row < static_cast<int>(m_faultyLines.size()) && !m_faultyLines[row].isEmpty()) {
            r.faulty = true;
            r.faultyLine = m_faultyLines[row];
        }
        rows.push_back(r);
    }
    kit::WriteTextLines(m_loadedPath, OkTableLines(rows));
}

namespace {

// The L*, a*, b* texts of a data row, when all three are there and convert.
bool rowColour(const platform::Grid &grid, int row, cie::Triple &lab)
{
    // Returns false for the header row. For a data row it reads the three cells with
    // ReferenceNumberRule and stops at the first one not taken, which can leave lab partly filled.
    if (row < grid.fixedRows())
        return false;
    for (int i = 0; i < 3; ++i) {
        const kit::TypedValue typed = kit::ReadTyped(grid.cell(Tcooreftableform::ColL + i, row), ReferenceNumberRule());
        if (!typed.taken())
            return false;
        lab[i] = typed.value;
    }
    return true;
}

} // namespace

void Tcooreftableform::AdvStringGrid1GetCellColor(int row, int col, QBrush &brush, QFont &font)
{
    // The header row gets a bold font and no swatch.
    if (row == 0) {
        font.setBold(true);
        return;
    }
    if (col != ColColor)
        return;
    cie::Triple lab{};
    const platform::Grid &grid = *AdvStringGrid1;
    // With any of the three cells empty the brush is left as it is. Filled cells that fail to read
    // give white. A faulty row shows 0, 0, 0, so it reads and is painted as that colour.
    bool filled = true;
    for (int i = 0; i < 3; ++i)
        filled = filled && !grid.cell(ColL + i, row).isEmpty();
    if (!filled)
        return;
    brush = rowColour(grid, row, lab) ? QBrush(core::ColorFromValue(static_cast<int32_t>(cie::LabToColor(lab))))
                                      : QBrush(Qt::white);
}

void Tcooreftableform::AdvStringGrid1ClickCell(int row, int col)
{
    cie::Triple lab{};
    // Only a click on the row-number column acts, and only when cooform exists and the row's three
    // values read.
    if (col != 0 || !cooform || !rowColour(*AdvStringGrid1, row, lab))
        return;
    Tcooform &form = *cooform;
    const QString productId = AdvStringGrid1->cell(ColProductID, row);
    // Any page other than TimePage counts as the chart page.
    const bool chart = form.PageControl1->tabIndex() != Tcooform::TimePage;
    QLineEdit *pid = chart ? form.EditPID : form.cooProductID;
    const std::array<QLineEdit *, 3> edits = chart ? std::array{form.EditLREF, form.Editaref, form.Editbref}
                                                   : std::array{form.cooLRef, form.cooAref, form.coobREF};
    pid->setText(productId);
    for (int i = 0; i < 3; ++i)
        edits[i]->setText(kit::FixedText(lab[i], 2));
    // Calling the exit handler makes the form reread the new texts and recolour its reference
    // panel.
    if (chart)
        form.EditLREFExit();
    else
        form.cooLRefExit();
}

void Tcooreftableform::okbtnClick()
{
    // If the save throws, the exception is shown and the dialog stays open.
    try {
        SaveProductColorTable();
        done(platform::mrOk);
    } catch (const std::exception &e) {
        platform::Application::ShowException(e);
    }
}

void Tcooreftableform::cancelbtnClick()
{
    done(platform::mrCancel);
}

void Tcooreftableform::FindbtnClick()
{
    // The find dialog is destroyed when this method returns, whatever the result.
    auto find = std::make_unique<Tfinddlg>(this);
    if (platform::ShowModal(find.get()) != platform::mrOk)
        return;
    int col = 0;
    int row = 0;
    if (FindInGrid(*AdvStringGrid1, find->findtext->text(), find->options(), col, row))
        AdvStringGrid1->setCurrentCell(row, col);
    else
        platform::MessageDlg(QStringLiteral("Text not found"), platform::MsgDlgType::Information, platform::mbOK, this);
}

} // namespace colour
