#include "irradiance/TLampform.h"

#include "core/settings/typedfields.h"
#include "irradiance/TirrSettingsForm.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

namespace irradiance {

TLampform *Lampform = nullptr;

using core::global;

namespace {

constexpr int kLastLampRow = LampTableRows - 1;
const QString kLampSeparator = QStringLiteral("     ");

// A cell's text as the table is read (the lamp's values, the plot): a number in the system's
// format, in single precision; false when it holds none. The table is the lamp file's text.
bool lampTextNumber(const QString &text, float &number)
{
    double value = 0;
    try {
        value = kit::StrToFloat(text);
    } catch (const platform::EConvertError &) {
        return false;
    }
    // Beyond single precision the number is infinite, as the conversion to a single makes it.
    number = std::abs(value) <= FLT_MAX ? static_cast<float>(value) : value < 0 ? -INFINITY : INFINITY;
    return true;
}

bool lampCellNumber(const platform::Grid &table, int col, int row, float &number)
{
    return lampTextNumber(table.cell(col, row), number);
}

// A cell's text as a lamp file holds it reads back: one number, finite as a single.
bool readsBack(const QString &text)
{
    float value = 0;
    bool missing = false;
    try {
        kit::ParseFloatList(1, text, &value, missing);
    } catch (const platform::EConvertError &) {
        return false;
    }
    return !missing && std::isfinite(value);
}

// A lamp point's cell as the table shows what a lamp file holds: the wavelength with 2 decimals,
// the value with 5.
QString lampCellText(int col, float number)
{
    return col == 0 ? kit::FloatToStrF(number, kit::FloatFormat::Fixed, 8, 2)
                    : kit::FloatToStrF(number, kit::FloatFormat::Fixed, 15, 5);
}

// A typed cell holds nothing (the end of the table), or a number a single takes that the table
// reads and a saved lamp file gives back, both as typed and as the table then shows it. Else the
// text is told; false.
bool takeLampCell(platform::Grid &table, int col, const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    const kit::TypedValue typed = kit::ReadTyped(text, kit::FieldRule::Single());
    if (!typed.taken())
        return core::TellTyped(typed, &table, false);
    float number = 0;
    if (!lampTextNumber(text, number) || !readsBack(text) || !readsBack(lampCellText(col, number)))
        return core::RefuseTyped(&table, text, QStringLiteral("a number the lamp table and its file read back"), false);
    return true;
}

} // namespace

TLampform::TLampform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Lampform"));
    setWindowTitle(QStringLiteral("View/Edit Lamp Calibration Data"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    StringGrid1 = new platform::Grid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColCount(2);
    StringGrid1->setRowCount(LampTableRows);
    StringGrid1->setFixedRows(1);
    StringGrid1->setFixedCols(0);
    StringGrid1->setEditable(true);
    StringGrid1->setLaidOutWidths({100, 130});
    // 2499 rows always scroll; the viewer's width counts the bar.
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SaveasBtn = new QPushButton(QStringLiteral("Save As..."), this);
    SaveasBtn->setObjectName(QStringLiteral("SaveasBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // A typed cell holds a number a single takes, or nothing; any other text is told and the cell
    // keeps what it held.
    StringGrid1->OnCellTyped = [this](int col, int, const QString &text, bool &accept) {
        accept = takeLampCell(*StringGrid1, col, text);
    };
    connect(SaveasBtn, &QPushButton::clicked, this, &TLampform::SaveasBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TLampform::CloseBtnClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveasBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Calibration Filename:"), this));
    layout->addWidget(Edit1);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);

    if (!Lampform)
        Lampform = this;
}

TLampform::~TLampform()
{
    if (Lampform == this)
        Lampform = nullptr;
}

void TLampform::SaveasBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Save File As....");
    options.filter = QStringLiteral("Lamp Files|*.lmp");
    options.fileName = global.LampFile;
    options.defaultExt = QStringLiteral("lmp");
    const QString path = platform::SaveFileDialog(options);
    if (!path.isEmpty() && kit::MayOverwrite(path))
        kit::WriteTextLines(path, LampFileLines(*StringGrid1));
    CloseBtnClick();
}

void TLampform::CloseBtnClick()
{
    hide();
    if (irrSettingsForm)
        irrSettingsForm->ChartCounts->hide();
}

QStringList LampFileLines(const platform::Grid &table)
{
    QStringList lines;
    for (int row = 1; row < LampTableRows && !table.cell(0, row).isEmpty(); ++row)
        lines << table.cell(0, row) + kLampSeparator + table.cell(1, row);
    return lines;
}

namespace {

// The texts of a lamp file's points, read whole: wavelength and value of each non-empty line, at
// most a full table's. Throws platform::EInOutError naming the file and the line of a number that
// is malformed, not finite, or beyond what the table's cells hold.
QStringList readLampCells(const QString &path)
{
    const QStringList lines = kit::ReadTextLines(path);
    QStringList cells;
    for (int i = 0; i < lines.size() && cells.size() < 2 * kLastLampRow; ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        // "nan" or "inf" would be skipped as text, the point taking the next number or 0.
        if (kit::HoldsNonFiniteWord(line))
            kit::ThrowInvalidNumericInput(path, i + 1, line);
        float point[2];
        bool missing = false;
        try {
            kit::ParseFloatList(2, line, point, missing);
        } catch (const platform::EConvertError &) {
            kit::ThrowInvalidNumericInput(path, i + 1, line);
        }
        // A point whose cells would not read back from a saved file (a number beyond a single's
        // range shows as "INF", one too large for its field in the exponent form) is refused.
        const QString wavelength = lampCellText(0, point[0]);
        const QString value = lampCellText(1, point[1]);
        if (!readsBack(wavelength) || !readsBack(value))
            kit::ThrowInvalidNumericInput(path, i + 1, line);
        cells << wavelength << value;
    }
    return cells;
}

// The points into the table from row 1; the rows a longer table left are emptied.
void takeLampCells(platform::Grid &table, const QStringList &cells)
{
    int row = 1;
    for (qsizetype i = 0; i < cells.size(); i += 2, ++row) {
        table.setCell(0, row, cells[i]);
        table.setCell(1, row, cells[i + 1]);
    }
    for (; row <= kLastLampRow; ++row)
        for (int col = 0; col < 2; ++col)
            if (!table.cell(col, row).isEmpty())
                table.setCell(col, row, QString());
    // The viewer widens to its columns.
    table.setMinimumWidth(table.fitColumns());
}

// The lamp file of that name, or empty after the warning that it is not found.
QString foundLampFile(const QString &name)
{
    const QString path = name.isEmpty() ? QString() : kit::FindFile(name);
    if (path.isEmpty())
        platform::MessageDlg(QStringLiteral("Lamp Calibration File ") + name + QStringLiteral(" not found"),
                             platform::MsgDlgType::Warning, platform::mbOK);
    return path;
}

} // namespace

void LoadLampFile()
{
    if (!Lampform)
        return;
    const QString path = foundLampFile(global.LampFile);
    if (!path.isEmpty())
        takeLampCells(*Lampform->StringGrid1, readLampCells(path));
}

void SelectLampFile(const QString &path)
{
    const QString found = foundLampFile(path);
    if (found.isEmpty())
        return;
    const QStringList cells = readLampCells(found);
    global.LampFile = path;
    if (Lampform)
        takeLampCells(*Lampform->StringGrid1, cells);
}

void LampValueAt(double &value, int16_t &row, float wavelength)
{
    value = 0;
    if (!Lampform)
        return;
    const platform::Grid &table = *Lampform->StringGrid1;
    int r = row;
    float upperWavelength = 0;
    if (!lampCellNumber(table, 0, r, upperWavelength) || wavelength < upperWavelength)
        return;
    // Forward from the hint to the first row past the wavelength; the last row extrapolates.
    // Where the search ends without an interval (past the last point, or at a wavelength that is
    // no number), the hint stays there: the next larger wavelength ends there too, without walking
    // the rows before again.
    while (upperWavelength <= wavelength && r < kLastLampRow) {
        if (table.cell(0, r + 1).isEmpty()) {
            row = static_cast<int16_t>(r);
            return;  // at or past the last point
        }
        ++r;
        if (!lampCellNumber(table, 0, r, upperWavelength)) {
            row = static_cast<int16_t>(r);
            return;
        }
    }
    row = static_cast<int16_t>(r - 1);
    float lowerWavelength = 0;
    if (!lampCellNumber(table, 0, r - 1, lowerWavelength))
        return;
    float lower = 0;
    float upper = 0;
    if (!lampCellNumber(table, 1, r - 1, lower) || !lampCellNumber(table, 1, r, upper)) {
        value = -10;
        return;
    }
    // Two rows of one wavelength span no interval: no value.
    if (upperWavelength == lowerWavelength)
        return;
    const long double v = static_cast<long double>(lower) +
                          (static_cast<long double>(wavelength) - lowerWavelength) * (upper - static_cast<long double>(lower)) /
                              (static_cast<long double>(upperWavelength) - lowerWavelength);
    value = std::isfinite(v) ? static_cast<double>(v) : 0;
}

} // namespace irradiance
