/*
 * Runs the chemometry calibration dialog, where each channel gets a peak band, a concentration
 * unit, a grid of calibration points, a fitted line with its coefficients, and a chart.
 * LoadChemCalFile copies a channel's .cal file into the shared global state and, while the form
 * exists, shows the file. FormShow starts on channel 0 and loads its file, or writes an example
 * file when it has none. Read puts one measured absorbance into the current grid row. Calculate
 * fits the grid's points and may save them to a .cal file, then makes the fit the channel's line
 * in memory. Closing the form saves the per-channel file list to chem.ini.
 */
#include "history/Tcalibrationform.h"

#include "core/device/Terrorf.h"
#include "core/settings/appsettings.h"
#include "history/chemometry.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace history {

Tcalibrationform *calibrationform = nullptr;

using core::global;

namespace {

// These indices must follow the order of the addSeries calls in the constructor, because series(s)
// looks each series up by position.
enum ChemSeries { ActualPoints, ActualLine, NewPoints, NewLine };

// Row 0 holds the headings, so rows 1 .. ChemPointCount hold points 1 .. ChemPointCount.
constexpr int kGridRows = ChemPointCount + 1;
const QString kChemIni = QStringLiteral("chem.ini");

// Places a caption 72 px left of its edit and 4 px lower, so the caption text lines up with the
// edit's text. Both widgets are parented to parent. Only the edit is returned.
QLineEdit *chemEdit(const QString &caption, const char *name, QWidget *parent, int left, int top, int width)
{
    auto *label = new QLabel(caption, parent);
    label->setGeometry(left, top + 4, 70, 16);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left + 72, top, width, 22);
    return edit;
}

QPushButton *chemButton(const QString &caption, const char *name, QWidget *parent, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

// Fixed notation with three decimals, e.g. 0.4 gives "0.400".
QString threeDecimals(long double x)
{
    return kit::FloatToStrF(static_cast<double>(x), kit::FloatFormat::Fixed, 15, 3);
}

// The stored calibration's points hold this one, both coordinates within 0.001.
bool isCalibratedPoint(long double x, long double y)
{
    const core::Global &g = global;
    // The count is clamped so a bad ChemCalPointCount cannot index past the arrays. The 0.001
    // tolerance covers the rounding of threeDecimals: a value shown with three decimals and read
    // back differs by at most 0.0005.
    for (int k = 0; k < std::clamp(g.ChemCalPointCount, 0, ChemPointCount); ++k)
        if (std::abs(g.ChemCalAbs[static_cast<std::size_t>(k)] - x) <= 0.001L &&
            std::abs(g.ChemCalConc[static_cast<std::size_t>(k)] - y) <= 0.001L)
            return true;
    return false;
}

// The row holds a point of the stored calibration.
bool holdsCalibratedPoint(const platform::Grid &grid, int row)
{
    const kit::TypedValue x = kit::ReadTyped(ChemGridCell(grid, 1, row), ChemNumberRule());
    const kit::TypedValue y = kit::ReadTyped(ChemGridCell(grid, 2, row), ChemNumberRule());
    // A cell that is empty or does not convert leaves taken() false, so such a row never counts as
    // calibrated.
    return x.taken() && y.taken() && isCalibratedPoint(x.value, y.value);
}

void showConcentrationAgain()
{
    // Refreshes the main window's concentration display, but only while chemometry is checked and
    // the history entry exists.
    if (core::MainUi().checked(ui::ChemEnabled1) && mainwindow::Form1 && mainwindow::Form1->entries().history)
        mainwindow::Form1->entries().history->ShowChemDisplay();
}

} // namespace

// Takes the file named in ChemModelFiles[ch] for channel ch. The channel stored in the file is
// overwritten with ch before the check. A channel out of range, or a refused file, leaves the
// global state untouched.
void LoadChemCalFile(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    core::Global &g = global;
    const QString path = g.ChemModelFiles[static_cast<std::size_t>(ch)];
    ChemCalFile file = ReadChemCalFile(path);
    file.channel = ch;
    const QString refusal = ChemCalFileError(path, file);
    if (!refusal.isEmpty()) {
        platform::MessageDlg(refusal, platform::MsgDlgType::Error, platform::mbOK);
        return;
    }
    const auto c = static_cast<std::size_t>(file.channel);
    g.ChemPeak[c] = file.peak;
    g.ChemWidth[c] = file.width;
    g.ChemUnits[c] = file.unit;
    g.ChemCoefs[c] = {static_cast<double>(file.coefficients[0]), static_cast<double>(file.coefficients[1]),
                      static_cast<double>(file.coefficients[2]), static_cast<double>(file.standardDeviation)};
    // The point arrays are one set shared by all channels, so the last loaded file's points
    // replace those of any earlier channel.
    g.ChemCalPointCount = file.count;
    g.ChemCalAbs = file.absorbance;
    g.ChemCalConc = file.concentration;
    // The file is shown only when the form exists; at start-up the values go to memory alone.
    if (calibrationform)
        calibrationform->ShowCalFile(file);
}

Tcalibrationform::Tcalibrationform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("calibrationform"));
    setWindowTitle(QStringLiteral("Chemometry Settings"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(1022, 560);

    auto *variables = new QGroupBox(QStringLiteral("Select Variables"), this);
    variables->setGeometry(8, 8, 300, 150);
    auto *channelLabel = new QLabel(QStringLiteral("Channel"), variables);
    channelLabel->setGeometry(8, 26, 70, 16);
    ComboBox1 = new QComboBox(variables);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(80, 22, 150, 24);
    Peakedit = chemEdit(QStringLiteral("Peak at"), "Peakedit", variables, 8, 54, 80);
    PeakWidthEdit = chemEdit(QStringLiteral("Width"), "PeakWidthEdit", variables, 8, 84, 80);
    for (int top : {58, 88}) {
        auto *nm = new QLabel(QStringLiteral("nm"), variables);
        nm->setGeometry(166, top, 30, 16);
    }
    ConcUnitEdit = chemEdit(QStringLiteral("Conc. Unit"), "ConcUnitEdit", variables, 8, 114, 80);

    btnClearData = chemButton(QStringLiteral("Start New Calibration (Clear Data)"), "btnClearData", this, {8, 166, 300, 26});
    FitOrder = new platform::RadioGroup(QStringLiteral("Fit Order of Calibration Line"), this);
    FitOrder->setObjectName(QStringLiteral("FitOrder"));
    FitOrder->setGeometry(8, 200, 300, 70);
    FitOrder->addItem(QStringLiteral("First Order / Linear (Default)"));
    FitOrder->addItem(QStringLiteral("Second Order / Quadratic"));
    FitOrder->setItemIndex(0);

    Label11 = new QLabel(this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setGeometry(8, 278, 300, 16);
    edtfchan = new QLineEdit(this);
    edtfchan->setObjectName(QStringLiteral("edtfchan"));
    // Read-only: the file name changes only through Load, a save in Calculate, or an example file.
    edtfchan->setReadOnly(true);
    edtfchan->setGeometry(8, 298, 220, 22);
    LoadFileBtn = chemButton(QStringLiteral("Load"), "LoadFileBtn", this, {236, 296, 72, 26});

    ReadBtn = chemButton(QStringLiteral("Read Absorbance for point 1"), "ReadBtn", this, {8, 334, 300, 26});
    CalculateBtn = chemButton(QStringLiteral("Calculate New Calibration Line"), "CalculateBtn", this, {8, 366, 300, 26});
    CloseBtn = chemButton(QStringLiteral("Exit"), "CloseBtn", this, {8, 526, 300, 26});

    auto *points = new QGroupBox(QStringLiteral("Calibration Points"), this);
    points->setGeometry(316, 8, 330, 380);
    StringGrid1 = new platform::Grid(points);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColCount(4);
    StringGrid1->setRowCount(kGridRows);
    StringGrid1->setFixedRows(1);
    StringGrid1->setFixedCols(1);
    StringGrid1->setEditable(true);
    StringGrid1->setShowGrid(true);
    StringGrid1->setDefaultRowHeight(20);
    StringGrid1->setLaidOutWidths({40, 56, 56, 56});
    StringGrid1->setGeometry(8, 20, 314, 352);

    auto *coefficients = new QGroupBox(QStringLiteral("Calibration Line Coefficients"), this);
    coefficients->setGeometry(316, 396, 330, 156);
    Coef0Edit = chemEdit(QStringLiteral("Intercept"), "Coef0Edit", coefficients, 8, 22, 150);
    Coef1Edit = chemEdit(QStringLiteral("Coef. #1"), "Coef1Edit", coefficients, 8, 54, 150);
    Coef2Edit = chemEdit(QStringLiteral("Coef. #2"), "Coef2Edit", coefficients, 8, 86, 150);
    Coef3Edit = chemEdit(QStringLiteral("St. Dev."), "Coef3Edit", coefficients, 8, 118, 150);
    // Read-only: only a loaded file or a fit sets the coefficients.
    for (QLineEdit *edit : {Coef0Edit, Coef1Edit, Coef2Edit, Coef3Edit})
        edit->setReadOnly(true);

    Chart1 = new platform::Chart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // Wide enough for the bottom axis's labels to stand apart; the legend in the bottom right
    // corner, which a rising calibration line leaves free.
    Chart1->setGeometry(654, 8, 360, 544);
    Chart1->setLegendTopPos(100);
    Chart1->bottomAxis().setTitle(QStringLiteral("Absorbance"));
    Chart1->leftAxis().setTitle(QStringLiteral("Conc"));
    // The order of these four series fixes the indices used by ChemSeries.
    Chart1->addSeries(platform::SeriesKind::Point, QStringLiteral("Actual Points")).setColor(Qt::blue);
    Chart1->addSeries(platform::SeriesKind::Line, QStringLiteral("Actual Line")).setColor(Qt::blue);
    Chart1->addSeries(platform::SeriesKind::Point, QStringLiteral("New Points")).setColor(Qt::red);
    Chart1->addSeries(platform::SeriesKind::Line, QStringLiteral("New Line")).setColor(Qt::red);

    // Routes every button's click through platform::RunHandler to its member handler.
    const auto on = [this](QPushButton *button, void (Tcalibrationform::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
    };
    on(btnClearData, &Tcalibrationform::btnClearDataClick);
    on(LoadFileBtn, &Tcalibrationform::LoadFileBtnClick);
    on(ReadBtn, &Tcalibrationform::ReadBtnClick);
    on(CalculateBtn, &Tcalibrationform::CalculateBtnClick);
    on(CloseBtn, &Tcalibrationform::CloseBtnClick);
    // activated fires only on a user's choice. The setCurrentIndex in LoadFileBtnClick therefore
    // does not reach ComboBox1Select, and that handler loads the file itself.
    connect(ComboBox1, &QComboBox::activated, this, [this] { platform::RunHandler([this] { ComboBox1Select(); }); });
    // The signal gives the row first, and the handler takes the column first, hence the swapped
    // arguments.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { StringGrid1SelectCell(col, row); });
    // A band of 0.01 nm or less holds no absorbance.
    const auto tenths = [](double nm) { return kit::Format(QStringLiteral("%5.1f"), {nm}); };
    // Binds the two band edits to m_band[0] and m_band[1]. check() validates the edits, apply()
    // copies them into m_band, and show() writes m_band back with "%5.1f", e.g. 10 as " 10.0".
    m_bandFields.add(Peakedit, ChemNumberRule(), m_band[0])
        .shownAs(tenths)
        .add(PeakWidthEdit, ChemNumberRule().above(0.01), m_band[1])
        .shownAs(tenths);
    // Set last, once every widget exists, so LoadChemCalFile never reaches a half-built form.
    calibrationform = this;
}

Tcalibrationform::~Tcalibrationform()
{
    if (calibrationform == this)
        calibrationform = nullptr;
}

// Callers treat a negative result as "no channel" and do nothing.
int Tcalibrationform::channel()
{
    return m_choice.channel(*ComboBox1, this);
}

void Tcalibrationform::ShowDevicesAnew()
{
    // While the form is hidden nothing is refreshed; FormShow refills the channel names on the
    // next show.
    if (!isVisible())
        return;
    m_choice.showDevicesAnew(*ComboBox1);
    setFileLabel();
}

void Tcalibrationform::showEvent(QShowEvent *event)
{
    // Only a show made by the program reloads the form. A show sent by the window system, such as
    // a restore from minimised, keeps the grid's edits.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
    QDialog::showEvent(event);
}

void Tcalibrationform::closeEvent(QCloseEvent *event)
{
    platform::RunHandler([this] { FormClose(); });
    QDialog::closeEvent(event);
}

// Restarts on channel 0 each time the form is shown. If channel 0's file exists, ChemDir becomes
// that file's folder and the file loads. Otherwise ChemDir becomes data/chem under the program
// folder, the folder is created, and an example file is written there. The chem.ini list is then
// saved, so a new example file name is recorded at once.
void Tcalibrationform::FormShow()
{
    core::Global &g = global;
    m_choice.fillNames(*ComboBox1);
    FitOrder->setItemIndex(0);
    setFileLabel();
    if (kit::FileExists(g.ChemModelFiles[0])) {
        g.ChemDir = kit::FolderOf(kit::FindFile(g.ChemModelFiles[0]));
        LoadChemCalFile(0);
    } else {
        g.ChemDir = g.ProgramDir + QStringLiteral("data/chem/");
        QDir().mkpath(g.ChemDir);
        MakeExampleCalibration(0);
    }
    showChannelBand();
    const core::Global::ChemCoefficients &c = g.ChemCoefs[0];
    showCoefficients(c.c0, c.c1, c.c2, c.StandardDeviation);
    // The headings go into row 0 and the point numbers into column 0. Those cells are fixed, so
    // edits cannot reach them.
    StringGrid1->setCell(0, 0, QStringLiteral("Points"));
    StringGrid1->setCell(1, 0, QStringLiteral("Abs."));
    StringGrid1->setCell(2, 0, QStringLiteral("Conc."));
    StringGrid1->setCell(3, 0, QStringLiteral("Conc.'"));
    for (int row = 1; row < kGridRows; ++row)
        StringGrid1->setCell(0, row, QString::number(row));
    StringGrid1->fitColumns();
    showConcentrationAgain();
    core::HoldInPlaceOfRefused(kChemIni, [] { core::SaveChemModelList(kChemIni); });
}

void Tcalibrationform::ComboBox1Select()
{
    // A negative channel means nothing is chosen, and the selection is then ignored.
    if (const int ch = channel(); ch >= 0)
        selectChannel(ch);
}

// A channel without an existing file gets an example calibration. The example replaces the grid
// and writes example<ch>.cal, which becomes the channel's file.
void Tcalibrationform::selectChannel(int ch)
{
    FitOrder->setItemIndex(0);
    setFileLabel();
    if (kit::FileExists(global.ChemModelFiles[static_cast<std::size_t>(ch)]))
        LoadChemCalFile(ch);
    else
        MakeExampleCalibration(ch);
    showChannelBand();
}

void Tcalibrationform::setFileLabel()
{
    // Does nothing while no channel is chosen.
    const int chosen = m_choice.channelNow(*ComboBox1);
    if (chosen < 0)
        return;
    const auto ch = static_cast<std::size_t>(chosen);
    Label11->setText(QStringLiteral("Actual Calibration Filename (") + global.ChannelNames[ch] + QStringLiteral("):"));
}

void Tcalibrationform::showChannelBand()
{
    const int chosen = m_choice.channelNow(*ComboBox1);
    if (chosen < 0)
        return;
    const auto ch = static_cast<std::size_t>(chosen);
    const core::Global &g = global;
    edtfchan->setText(FileNameOnly(g.ChemModelFiles[ch]));
    showBand(g.ChemPeak[ch], g.ChemWidth[ch]);
    ConcUnitEdit->setText(g.ChemUnits[ch]);
}

void Tcalibrationform::showBand(double peak, double width)
{
    // The values go through m_band, so the edits take the tenths format of the bindings.
    m_band = {peak, width};
    m_bandFields.show();
}

void Tcalibrationform::showCoefficients(double c0, double c1, double c2, double deviation)
{
    // Scientific notation with five decimals, e.g. 0.5 gives "5.00000e-01".
    Coef0Edit->setText(kit::Format(QStringLiteral("%8.5e"), {c0}));
    Coef1Edit->setText(kit::Format(QStringLiteral("%8.5e"), {c1}));
    Coef2Edit->setText(kit::Format(QStringLiteral("%8.5e"), {c2}));
    Coef3Edit->setText(kit::Format(QStringLiteral("%8.5f"), {deviation}));
}

void Tcalibrationform::ShowCalFile(const ChemCalFile &file)
{
    // A fit order of 1 selects the quadratic fit; any other value selects linear.
    FitOrder->setItemIndex(file.fitOrder == 1 ? 1 : 0);
    showBand(file.peak, file.width);
    ConcUnitEdit->setText(file.unit);
    showCoefficients(static_cast<double>(file.coefficients[0]), static_cast<double>(file.coefficients[1]),
                     static_cast<double>(file.coefficients[2]), static_cast<double>(file.standardDeviation));
    // Rows past file.count are blanked, so points left from a longer calibration do not remain.
    for (int row = 1; row < kGridRows; ++row) {
        const auto k = static_cast<std::size_t>(row - 1);
        const bool used = row <= file.count;
        StringGrid1->setCell(1, row, used ? threeDecimals(file.absorbance[k]) : QString());
        StringGrid1->setCell(2, row, used ? threeDecimals(file.concentration[k]) : QString());
        StringGrid1->setCell(3, row, used ? threeDecimals(file.fitted[k]) : QString());
    }
    Chart1->leftAxis().setTitle(QStringLiteral("conc. [") + file.unit + QStringLiteral("]"));
    Chart1->leftAxis().setAutomatic(true);
    Chart1->bottomAxis().setAutomatic(true);
    // Copies the file's points into the grid type so showLine can draw them.
    ChemGridPoints points;
    points.count = file.count;
    points.absorbance = file.absorbance;
    points.concentration = file.concentration;
    showLine(points, file.fitted.data());
}

// "Actual Points" and "Actual Line" the points and the line at them; the two "New" series cleared.
void Tcalibrationform::showLine(const ChemGridPoints &points, const long double *fitted)
{
    for (int s : {ActualPoints, ActualLine, NewPoints, NewLine})
        Chart1->series(s).clear();
    // Clamped like isCalibratedPoint, so a bad count cannot run past the arrays.
    for (int k = 0; k < std::clamp(points.count, 0, ChemPointCount); ++k) {
        const auto i = static_cast<std::size_t>(k);
        Chart1->series(ActualPoints).add(double(points.absorbance[i]), double(points.concentration[i]));
        Chart1->series(ActualLine).add(double(points.absorbance[i]), double(fitted[i]));
    }
}

void Tcalibrationform::rebuildNewPoints()
{
    // Draws as "New Points" only the grid points that do not match a stored calibrated point. A
    // row left from the loaded line therefore stays only in "Actual Points".
    const ChemGridPoints points = ReadChemGrid(*StringGrid1);
    platform::ChartSeries &series = Chart1->series(NewPoints);
    series.clear();
    for (int k = 0; k < points.count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!isCalibratedPoint(points.absorbance[i], points.concentration[i]))
            series.add(double(points.absorbance[i]), double(points.concentration[i]));
    }
}

// The point a reading goes to: the grid's current row, the first point while the heading or no
// row is current.
int Tcalibrationform::readRow() const
{
    // currentRow() gives -1 when no cell is current and 0 for the heading, and both become 1. Row
    // 5 stays 5.
    return std::max(StringGrid1->currentRow(), 1);
}

void Tcalibrationform::StringGrid1SelectCell(int, int)
{
    // Keeps the button's caption naming the point that the next reading fills.
    ReadBtn->setText(QStringLiteral("Read Absorbance for point ") + QString::number(readRow()));
}

void Tcalibrationform::ReadBtnClick()
{
    core::Global &g = global;
    const int ch = channel();
    if (ch < 0)
        return;
    const auto c = static_cast<std::size_t>(ch);
    // An absorbance needs both dark and reference data for this channel.
    if (!g.DarkSaved[c] || !g.ReferenceSaved[c]) {
        const QString name = g.ChannelNames[c];
        core::ShowErrorMessage(QStringLiteral("Not possible to read absorbance value"),
                               QStringLiteral("Reference and dark data has not been saved or loaded for ") + name,
                               QStringLiteral("Save or load reference and dark data first for ") + name +
                                   QStringLiteral("  channel"));
        return;
    }
    // Kept only once the band they make lies within the channel's range: a refused value changes
    // nothing.
    if (!m_bandFields.check())
        return;
    const QString rangeError = ChemBandRangeError(ch, m_bandFields.value(Peakedit), m_bandFields.value(PeakWidthEdit));
    if (!rangeError.isEmpty()) {
        platform::MessageDlg(rangeError, platform::MsgDlgType::Error, platform::mbOK, this);
        return;
    }
    // The band and unit are stored per channel before the reading, so ChemBandAbsorbance and
    // writeCalFile see the new band.
    m_bandFields.apply();
    g.ChemPeak[c] = m_band[0];
    g.ChemWidth[c] = m_band[1];
    g.ChemUnits[c] = ConcUnitEdit->text();
    const int row = readRow();
    // The question is asked only when the row holds a loaded point. Answering No keeps the grid,
    // though the band and unit are already stored.
    if (holdsCalibratedPoint(*StringGrid1, row) &&
        platform::MessageDlg(QStringLiteral("Point %1 belongs to the loaded calibration line.\rReplace its absorbance "
                                            "with the new reading?")
                                 .arg(row),
                             platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo, this) != platform::mrYes)
        return;
    // Only the absorbance column changes; the row's concentration stays as typed.
    StringGrid1->setCell(1, row, kit::Format(QStringLiteral("%6.3f"), {ChemBandAbsorbance(ch)}));
    rebuildNewPoints();
}

bool Tcalibrationform::fitGridLine(ChemGridPoints &points, ChemLine &line)
{
    // The out-parameter points is filled even when the fit is refused. An unconverted cell ends
    // the fit with TellTyped's answer.
    points = ReadChemGrid(*StringGrid1);
    if (points.errors > 0)
        return core::TellTyped(points.refused, StringGrid1);
    const bool second = FitOrder->itemIndex() == 1;
    // m is the number of coefficients, 2 for linear and 3 for quadratic, and at least that many
    // points are needed.
    const int m = second ? 3 : 2;
    if (points.count < m) {
        platform::MessageDlg(second ? QStringLiteral("At least 3 points are required for a second order calibration")
                                    : QStringLiteral("At least 2 points are required for a first order calibration"),
                             platform::MsgDlgType::Error, platform::mbOK, this);
        return false;
    }
    line = FitChemLine(points, m);
    if (!line.ok) {
        platform::MessageDlg(QStringLiteral("Calibration could not be calculated!"), platform::MsgDlgType::Error,
                             platform::mbOK, this);
        return false;
    }
    return true;
}

// Makes the fit channel ch's line in memory, then rewrites the grid with "%6.3f" values and the
// fitted concentrations. Rows past points.count are blanked.
void Tcalibrationform::applyLine(int ch, const ChemGridPoints &points, const ChemLine &line)
{
    const auto c = static_cast<std::size_t>(ch);
    global.ChemCoefs[c] = {double(line.coefficients[0]), double(line.coefficients[1]), double(line.coefficients[2]),
                           double(line.standardDeviation)};
    const core::Global::ChemCoefficients &coefficients = global.ChemCoefs[c];
    showCoefficients(coefficients.c0, coefficients.c1, coefficients.c2, coefficients.StandardDeviation);
    for (int row = 1; row < kGridRows; ++row) {
        const auto k = static_cast<std::size_t>(row - 1);
        const bool used = row <= points.count;
        const auto cell = [used](long double x) {
            return used ? kit::Format(QStringLiteral("%6.3f"), {double(x)}) : QString();
        };
        StringGrid1->setCell(1, row, cell(points.absorbance[k]));
        StringGrid1->setCell(2, row, cell(points.concentration[k]));
        StringGrid1->setCell(3, row, cell(line.fitted[k]));
    }
}

void Tcalibrationform::writeCalFile(const QString &path, int ch, const QString &unit, const ChemGridPoints &points,
                                    const ChemLine &line)
{
    const auto c = static_cast<std::size_t>(ch);
    ChemCalFile file;
    file.channel = ch;
    // The peak and width come from the global state, not the edits, so they must be stored before
    // the file is written.
    file.peak = global.ChemPeak[c];
    file.width = global.ChemWidth[c];
    file.unit = unit;
    file.fitOrder = FitOrder->itemIndex() == 1 ? 1 : 0;
    file.count = points.count;
    file.absorbance = points.absorbance;
    file.concentration = points.concentration;
    file.fitted = line.fitted;
    file.coefficients = line.coefficients;
    file.standardDeviation = line.standardDeviation;
    WriteChemCalFile(path, file);
}

void Tcalibrationform::CalculateBtnClick()
{
    core::Global &g = global;
    const int ch = channel();
    if (ch < 0)
        return;
    const auto c = static_cast<std::size_t>(ch);
    ChemGridPoints points;
    ChemLine line;
    if (!fitGridLine(points, line))
        return;
    // The new fit is drawn in red beside the loaded line, so the two can be compared before
    // answering.
    Chart1->series(NewPoints).clear();
    Chart1->series(NewLine).clear();
    for (int k = 0; k < points.count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        Chart1->series(NewPoints).add(double(points.absorbance[i]), double(points.concentration[i]));
        Chart1->series(NewLine).add(double(points.absorbance[i]), double(line.fitted[i]));
    }
    const QString question = kit::Format(
        QStringLiteral("%d Points Used\r\rCalculated New Calibration Line Coefficients are:\r\r"
                       "Intercept     : %8.5e\rCoefficient 1 : %8.5e\rCoefficient 2 : %8.5e\r\r"
                       "St. Deviation : %8.5f\r\rDo you want to save the new calibration line? "),
        {points.count, double(line.coefficients[0]), double(line.coefficients[1]), double(line.coefficients[2]),
         double(line.standardDeviation)});
    if (platform::MessageDlg(question, platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo, this) !=
        platform::mrYes) {
        // On No, the new line is dropped, and New Points are redrawn without the points of the
        // loaded line.
        Chart1->series(NewLine).clear();
        rebuildNewPoints();
        return;
    }

    platform::FileDialogOptions options;
    // The filter is a description and a pattern separated by "|".
    options.filter = QStringLiteral("Calibration files (*.cal)|*.CAL");
    options.dir = g.ChemDir;
    options.requiredExt = QStringLiteral("cal");
    options.overwritePrompt = true;
    const QString name = platform::SaveFileDialog(options);
    // A cancelled save still applies the line in memory below. The channel's file name and unit
    // change only when the file is written.
    if (!name.isEmpty()) {
        writeCalFile(name, ch, ConcUnitEdit->text(), points, line);
        g.ChemUnits[c] = ConcUnitEdit->text();
        g.ChemModelFiles[c] = name;
        edtfchan->setText(FileNameOnly(name));
    }
    applyLine(ch, points, line);
    g.ChemCalAbs = points.absorbance;
    g.ChemCalConc = points.concentration;
    g.ChemCalPointCount = points.count;
    // showLine clears the red series, since the new line is now the actual one.
    showLine(points, line.fitted.data());
    showConcentrationAgain();
}

// Callers reset FitOrder to linear first, so the example is fitted as a line. Values are scaled by
// ch + 1: channel 1 gets absorbances 0, 0.402, 0.796, 1.204 against 0, 200, 400, 600.
void Tcalibrationform::MakeExampleCalibration(int ch)
{
    core::Global &g = global;
    const auto c = static_cast<std::size_t>(ch);
    g.ChemModelFiles[c] = g.ChemDir + QStringLiteral("example") + QString::number(ch) + QStringLiteral(".cal");
    static constexpr double absorbances[] = {0, 0.201, 0.398, 0.602};
    static constexpr double concentrations[] = {0, 100, 200, 300};
    for (int k = 0; k < 4; ++k) {
        StringGrid1->setCell(1, k + 1, threeDecimals(absorbances[k] * (ch + 1)));
        StringGrid1->setCell(2, k + 1, threeDecimals(concentrations[k] * (ch + 1)));
    }
    const int n = core::RowPixels(ch, g.WavelengthData);
    if (ch < core::ChannelCount() && n > 0) {
        const int stop = std::clamp<int>(g.MeasConfigs[c].StopPixel, 0, n - 1);
        // The peak lies midway between the first wavelength and the one at the clamped stop pixel.
        // For example, 200 and 800 give 500.
        g.ChemPeak[c] = double(kit::Round((g.WavelengthData[c][0] + g.WavelengthData[c][static_cast<std::size_t>(stop)]) / 2));
    } else {
        // Used when the channel is not present or has no wavelength data.
        g.ChemPeak[c] = 340;
    }
    g.ChemWidth[c] = 10;
    g.ChemUnits[c] = QStringLiteral("mmol/l");

    ChemGridPoints points;
    ChemLine line;
    if (fitGridLine(points, line))
        applyLine(ch, points, line);
    // The example is the channel's loaded line: a reading into one of its points is asked about.
    g.ChemCalAbs = points.absorbance;
    g.ChemCalConc = points.concentration;
    g.ChemCalPointCount = points.count;
    // The axis ranges cover the top example point with a margin: 0.65 above 0.602 and 310 above
    // 300, each times ch + 1.
    Chart1->bottomAxis().setMinMax(0, 0.65 * (ch + 1));
    Chart1->leftAxis().setMinMax(0, 310.0 * (ch + 1));
    Chart1->leftAxis().setTitle(QStringLiteral("conc. [") + g.ChemUnits[c] + QStringLiteral("]"));
    showLine(points, line.fitted.data());
    // Writing the file means the next selection of this channel loads it instead of making another
    // example.
    writeCalFile(g.ChemModelFiles[c], ch, g.ChemUnits[c], points, line);
}

void Tcalibrationform::LoadFileBtnClick()
{
    core::Global &g = global;
    const QString chosen = platform::OpenFileDialog({}, g.ChemDir, QStringLiteral("Calibration files (*.cal)|*.CAL"));
    // A cancelled dialog or a name that no longer exists changes nothing.
    if (chosen.isEmpty() || !kit::FileExists(chosen))
        return;
    const QString path = kit::FindFile(chosen);
    const ChemCalFile file = ReadChemCalFile(path);
    const QString refusal = ChemCalFileError(path, file);
    if (!refusal.isEmpty()) {
        platform::MessageDlg(refusal, platform::MsgDlgType::Error, platform::mbOK, this);
        return;
    }
    // The file's own channel chooses the combo entry and the model list slot. LoadChemCalFile then
    // reads the file again from that slot.
    ComboBox1->setCurrentIndex(file.channel);
    g.ChemModelFiles[static_cast<std::size_t>(file.channel)] = path;
    edtfchan->setText(FileNameOnly(path));
    setFileLabel();
    LoadChemCalFile(file.channel);
    showConcentrationAgain();
}

void Tcalibrationform::btnClearDataClick()
{
    // Clears the edits and grid on screen and empties the chart. Setting ChemCalPointCount to 0
    // means no row counts as a loaded point. The channel's coefficients, band and file name in
    // memory are kept.
    Peakedit->setFocus(Qt::OtherFocusReason);
    for (QLineEdit *edit : {Peakedit, PeakWidthEdit, ConcUnitEdit, edtfchan, Coef0Edit, Coef1Edit, Coef2Edit, Coef3Edit})
        edit->clear();
    setFileLabel();
    for (int row = 1; row < kGridRows; ++row)
        for (int col = 1; col <= 3; ++col)
            StringGrid1->setCell(col, row, QString());
    Chart1->leftAxis().setTitle(QStringLiteral("concentration"));
    Chart1->leftAxis().setAutomatic(true);
    Chart1->bottomAxis().setAutomatic(true);
    for (int s : {ActualPoints, ActualLine, NewPoints, NewLine})
        Chart1->series(s).clear();
    global.ChemCalPointCount = 0;
}

void Tcalibrationform::CloseBtnClick()
{
    close();
}

void Tcalibrationform::FormClose()
{
    // The chem.ini list is saved while the UserSave object lives.
    const core::UserSave userSave;
    core::SaveChemModelList(kChemIni);
}

} // namespace history
