/*
 * An editor for the three LCh description tables (L, C and H), showing one table at a time in a
 * grid whose row 0 holds the headers. StartEditing copies the three description files to backup
 * files in the data directory. After that, each table switch saves the shown table to its file
 * before loading the next one. OK keeps the files and drops the backups; Cancel copies the backups
 * back. The header letter in row 0 records which table the grid holds. LchRowCount and one spare
 * row after it bound the rows in use. m_filling keeps the code's own cell writes from counting as
 * typing.
 */
#include "colour/TLCHForm.h"

#include "colour/TlabchartF.h"
#include "colour/formparts.h"
#include "colour/lchtables.h"
#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace colour {

using core::global;

TLCHForm *LCHForm = nullptr;

namespace {

// Indexed by table kind: 0 is L, 1 is C, 2 is H. ShownKind reads the header letter back through
// the same string.
const char *const kTableLetters = "LCH";
const char *const kBackups[3] = {"tempL.bak", "tempC.bak", "tempH.bak"};

// Min and max values as fixed-point text, with 8 and 3 as the width and digit arguments passed to
// kit::FloatToStrF.
QString numberText(float x)
{
    return kit::FloatToStrF(x, kit::FloatFormat::Fixed, 8, 3);
}

// The whole file is copied as bytes; when FindFile finds no source, the target is left as it was.
void copyIfPresent(const QString &from, const QString &to)
{
    const QString found = kit::FindFile(from);
    if (!found.isEmpty())
        kit::WriteFileBytes(to, kit::ReadFileBytes(found));
}

void removeIfPresent(const QString &path)
{
    const QString found = kit::FindFile(path);
    if (!found.isEmpty())
        platform::RemoveFile(found);
}

// labchartF may be null, so the L*a*b* plane is repainted only when that form exists.
void repaintPlane()
{
    if (labchartF)
        labchartF->Paintab->update();
}

} // namespace

TLCHForm::TLCHForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LCHForm"));
    setWindowTitle(QStringLiteral("LCH description table"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QGridLayout(this);
    Label1 = named(new QLabel(QStringLiteral("Current description table"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setReadOnly(true);
    RadioGroup1 = named(new platform::RadioGroup(QString(), this), "RadioGroup1");
    for (const char *item : {"L - Table", "C - Table", "h - Table"})
        RadioGroup1->addItem(QLatin1String(item));
    RadioGroup1->setItemIndex(0);
    StringGrid1 = named(new platform::Grid(this), "StringGrid1");
    // Three columns: description, min and max. Row 0 is fixed and holds the headers, so data rows
    // are 1 to MaxRows, giving MaxRows + 1 rows in all.
    StringGrid1->setColCount(3);
    StringGrid1->setFixedRows(1);
    StringGrid1->setEditable(true);
    StringGrid1->setRowCount(MaxRows + 1);
    StringGrid1->setMinimumSize(420, 300);

    auto *panel = named(new QWidget(this), "Panel1");
    panel->setAutoFillBackground(true);
    QPalette blue = panel->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    panel->setPalette(blue);
    auto *buttons = new QHBoxLayout(panel);
    InsertBtn = named(new QPushButton(QStringLiteral("&Insert Row"), panel), "InsertBtn");
    copybtn = named(new QPushButton(QStringLiteral("&Copy Row"), panel), "copybtn");
    Deletebtn = named(new QPushButton(QStringLiteral("&Delete Row"), panel), "Deletebtn");
    for (QPushButton *b : {InsertBtn, copybtn, Deletebtn})
        buttons->addWidget(b);
    okbtn = named(new QPushButton(QStringLiteral("OK"), this), "okbtn");
    cancelbtn = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelbtn");

    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Edit1, 0, 1, 1, 2);
    layout->addWidget(RadioGroup1, 1, 0, 1, 3);
    layout->addWidget(StringGrid1, 2, 0, 1, 3);
    layout->addWidget(panel, 3, 0, 1, 3);
    layout->addWidget(okbtn, 4, 1);
    layout->addWidget(cancelbtn, 4, 2);
    SetHeaders(0);

    connect(RadioGroup1, &platform::RadioGroup::clicked, this, &TLCHForm::RadioGroup1Click);
    connect(InsertBtn, &QPushButton::clicked, this, &TLCHForm::InsertBtnClick);
    connect(copybtn, &QPushButton::clicked, this, &TLCHForm::copybtnClick);
    connect(Deletebtn, &QPushButton::clicked, this, &TLCHForm::DeletebtnClick);
    connect(okbtn, &QPushButton::clicked, this, &TLCHForm::okbtnClick);
    connect(cancelbtn, &QPushButton::clicked, this, &TLCHForm::cancelbtnClick);
    // Every cell write emits itemChanged; only changes made while m_filling is false count as
    // typing that can extend the rows in use.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            StringGrid1GetEditText(item->row());
    });
    if (!LCHForm)
        LCHForm = this;
}

TLCHForm::~TLCHForm()
{
    if (LCHForm == this)
        LCHForm = nullptr;
}

// kind must be 0, 1 or 2; it indexes kBackups directly.
QString TLCHForm::BackupFile(int kind)
{
    return global.DataDir + QLatin1String(kBackups[kind]);
}

void TLCHForm::SetHeaders(int kind)
{
    const QChar letter = QLatin1Char(kTableLetters[kind]);
    m_filling = true;
    StringGrid1->setCell(ColDescription, 0, QStringLiteral("Description"));
    StringGrid1->setCell(ColMin, 0, letter + QStringLiteral(" min"));
    StringGrid1->setCell(ColMax, 0, letter + QStringLiteral(" max"));
    m_filling = false;
}

// The header, not the radio group, tells which table is in the grid. For example "C min" gives 1.
// A letter that is not found falls back to 0.
int TLCHForm::ShownKind() const
{
    const QString header = StringGrid1->cell(ColMin, 0);
    const qsizetype kind = QByteArray(kTableLetters).indexOf(header.left(1).toLatin1());
    return kind < 0 ? 0 : static_cast<int>(kind);
}

void TLCHForm::StartEditing(int kind)
{
    const QString database = LchDatabaseFile;
    // Backups are taken before anything is loaded, so Cancel can restore the files as they were
    // when editing began.
    for (int k = 0; k < 3; ++k)
        copyIfPresent(LchDescriptionFile(database, k), BackupFile(k));
    setWindowTitle(QStringLiteral("Add/edit description table"));
    Edit1->setText(database);
    // The description column is three default column widths wide.
    StringGrid1->setColumnWidth(ColDescription, 3 * StringGrid1->horizontalHeader()->defaultSectionSize());
    RadioGroup1->setItemIndex(kind);
    SetHeaders(kind);
    StringGrid1->setCurrentCell(1, ColDescription);
    LoadLchGridTable(kind);
    show();
}

void TLCHForm::setRowCount(int rows)
{
    StringGrid1->setRowCount(std::min(rows, MaxRows) + 1);
}

void TLCHForm::clearRow(int row)
{
    for (int col = 0; col < 3; ++col)
        StringGrid1->setCell(col, row, QString());
}

void TLCHForm::ParseLchGridLine(int row, const QString &line, bool &error)
{
    // A faulty line still shows its description, but its min and max show "0"; the caller reports
    // the fault.
    const LchLine parsed = ParseLchLine(line);
    error = parsed.faulty;
    StringGrid1->setCell(ColDescription, row, parsed.Description);
    StringGrid1->setCell(ColMin, row, error ? QStringLiteral("0") : numberText(parsed.Min));
    StringGrid1->setCell(ColMax, row, error ? QStringLiteral("0") : numberText(parsed.Max));
}

void TLCHForm::LoadLchGridTable(int kind)
{
    const QString database = LchDatabaseFile;
    // On either missing file the grid and LchRowCount stay as they were.
    if (!kit::FileExists(database)) {
        platform::MessageDlg(database + QStringLiteral(" not found"), platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    const QString file = LchDescriptionFile(database, kind);
    if (!kit::FileExists(file)) {
        platform::MessageDlg(QStringLiteral("description table file ") + file + QStringLiteral(" not found"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    const QStringList lines = kit::ReadTextLines(file);
    // Lines after the 99th are ignored. Each faulty line brings up its own warning, with its
    // 1-based number.
    const int count = static_cast<int>(std::min<qsizetype>(lines.size(), MaxRows));
    m_filling = true;
    StringGrid1->setRowCount(MaxRows + 1);
    for (int n = 1; n <= count; ++n) {
        bool error = false;
        ParseLchGridLine(n, lines[n - 1], error);
        if (error)
            platform::MessageDlg(QStringLiteral("Error in line %1 of description table file ").arg(n) + file,
                                 platform::MsgDlgType::Warning, platform::mbOK);
    }
    for (int n = count + 1; n <= MaxRows; ++n)
        clearRow(n);
    // The grid keeps one spare row after the table. With 99 lines, setRowCount clamps to 99 + 1
    // rows, so no spare row is left.
    LchRowCount = count;
    setRowCount(LchRowCount + 1);
    m_filling = false;
}

void TLCHForm::SaveLchGridTable(int kind)
{
    const QString database = LchDatabaseFile;
    if (!kit::FileExists(database)) {
        platform::MessageDlg(database + QStringLiteral(" not found"), platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    QStringList lines;
    m_filling = true;
    // Only rows 1 to LchRowCount are written, empty ones included. Whatever LchLineText leaves in
    // the three strings is written back into the row's cells.
    for (int row = 1; row <= LchRowCount; ++row) {
        QString min = StringGrid1->cell(ColMin, row);
        QString max = StringGrid1->cell(ColMax, row);
        QString description = StringGrid1->cell(ColDescription, row);
        lines << LchLineText(min, max, description);
        StringGrid1->setCell(ColMin, row, min);
        StringGrid1->setCell(ColMax, row, max);
        StringGrid1->setCell(ColDescription, row, description);
    }
    m_filling = false;
    kit::WriteTextLines(LchDescriptionFile(database, kind), lines);
}

void TLCHForm::StringGrid1GetEditText(int row)
{
    // Typing in any row after the last one in use makes it the last. For example, with 3 rows in
    // use, typing in row 4 gives 4 rows in use and 6 grid rows.
    if (row > LchRowCount && row <= MaxRows) {
        LchRowCount = row;
        setRowCount(LchRowCount + 1);
    }
}

int TLCHForm::currentDataRow() const
{
    // With the header row current, or no row current, row 1 is taken.
    return std::max(StringGrid1->currentRow(), 1);
}

// Rows from..to (inclusive) moved by one row up (by -1) or down (by 1), from the far end.
void TLCHForm::moveRows(int from, int to, int by)
{
    m_filling = true;
    // Copying starts from the far end so no row is overwritten before it is read. moveRows(2, 4,
    // 1) copies 4 to 5, then 3 to 4, then 2 to 3.
    if (by > 0) {
        for (int row = to; row >= from; --row)
            for (int col = 0; col < 3; ++col)
                StringGrid1->setCell(col, row + 1, StringGrid1->cell(col, row));
    } else {
        for (int row = from; row <= to; ++row)
            for (int col = 0; col < 3; ++col)
                StringGrid1->setCell(col, row - 1, StringGrid1->cell(col, row));
    }
    m_filling = false;
}

void TLCHForm::InsertBtnClick()
{
    // A full table takes no further row: the last one would be lost.
    if (LchRowCount >= MaxRows)
        return;
    const int row = currentDataRow();
    // The grid first grows by one row so the last row in use has somewhere to move. With 3 rows in
    // use and row 2 current, rows 2 to 3 move to 3 to 4, row 2 is cleared, and 4 rows are in use.
    setRowCount(LchRowCount + 2);
    moveRows(row, LchRowCount, 1);
    m_filling = true;
    clearRow(row);
    m_filling = false;
    ++LchRowCount;
    setRowCount(LchRowCount + 1);
}

void TLCHForm::copybtnClick()
{
    if (LchRowCount >= MaxRows)
        return;
    const int row = currentDataRow();
    // The current row is not cleared, so it and the row below it hold the same texts. A current
    // row after the ones in use still shifts from itself.
    setRowCount(std::max(LchRowCount, row) + 2);
    moveRows(row, std::max(LchRowCount, row), 1);
    ++LchRowCount;
    setRowCount(LchRowCount + 1);
}

void TLCHForm::DeletebtnClick()
{
    const int row = currentDataRow();
    // Deleting starts only on a row in use. With 4 rows in use and row 2 deleted, rows 3 to 4 move
    // up to 2 to 3, row 4 is cleared, and 3 rows are in use.
    if (row > LchRowCount)
        return;
    moveRows(row + 1, LchRowCount, -1);
    m_filling = true;
    clearRow(LchRowCount);
    m_filling = false;
    --LchRowCount;
    setRowCount(LchRowCount + 1);
}

void TLCHForm::RadioGroup1Click()
{
    // The radio group already shows the new choice, so the table being left is found from the
    // headers and saved before they change.
    const int chosen = std::max(RadioGroup1->itemIndex(), 0);
    SaveLchGridTable(ShownKind());
    platform::Delay(100);
    SetHeaders(chosen);
    LoadLchGridTable(chosen);
}

void TLCHForm::okbtnClick()
{
    // The changes are kept, so the backups go. The tables are loaded again through
    // LoadLchDescriptionTables before the L*a*b* plane is repainted.
    SaveLchGridTable(ShownKind());
    platform::Delay(100);
    for (int k = 0; k < 3; ++k)
        removeIfPresent(BackupFile(k));
    LoadLchDescriptionTables();
    hide();
    repaintPlane();
}

void TLCHForm::cancelbtnClick()
{
    if (platform::MessageDlg(QStringLiteral("All changes that have been done in the Color Description Table will be "
                                            "lost. Are you sure you want to Cancel?"),
                             platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    // Each description file gets its backup back and the backup is removed. The tables are not
    // loaded again here.
    const QString database = LchDatabaseFile;
    for (int k = 0; k < 3; ++k) {
        copyIfPresent(BackupFile(k), LchDescriptionFile(database, k));
        removeIfPresent(BackupFile(k));
    }
    hide();
    repaintPlane();
}

} // namespace colour
