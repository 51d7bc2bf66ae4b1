/*
 * Builds the "FWHM" window and the menu commands that show it or switch the FWHM marks on the
 * chart. FindFwhmPeaks copies the chosen channel's scope row into m_spectrum, finds and refines
 * its peaks into m_peaks, and converts their positions to wavelengths. FillFwhmGrid then writes
 * those peaks as text into the grid. A refresh runs on showing, after a changed valid count, and
 * at the next display frame after the scan-processing hook fires. Later steps read the grid text
 * rather than m_peaks: a row click sends its wavelength to the cursor edit, and "Save as..."
 * writes the rows as lines.
 */
#include "mainwindow/tools/TFWHMForm.h"

#include "core/settings/typedfields.h"

#include "core/device/detectorcaps.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/frameclock.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace mainwindow {

// Points to the first form constructed and is cleared by that form's destructor. The menu commands
// reach it through fwhmForm(), which creates the form on first use.
TFWHMForm *FWHMForm = nullptr;

using core::global;
using core::MainUi;

namespace {

constexpr int kPeakFormWidth = 306;
constexpr int kColumnWidth = 88;
constexpr int kPeakGridTop = 96;
constexpr int kGridHeight = 320;
// Five blanks join the three cells of each saved line.
const QString kFwmSeparator = QStringLiteral("     ");

double wavelengthAt(int channel, float pixel)
{
    return core::PixelToWavelength(static_cast<uint8_t>(channel), global.WavelengthCoefs, pixel);
}

// The grid is refreshed once per display frame, so cells whose text has not changed are left
// untouched.
void setIfChanged(platform::Grid &grid, int col, int row, const QString &text)
{
    if (grid.cell(col, row) != text)
        grid.setCell(col, row, text);
}

// Creates the form without a parent on first use. The constructor already stores it in FWHMForm,
// so the assignment here stores the same pointer.
TFWHMForm &fwhmForm()
{
    if (!FWHMForm)
        FWHMForm = new TFWHMForm;
    return *FWHMForm;
}

} // namespace

kit::FieldRule PeakCountRule()
{
    return kit::FieldRule::Whole(0, platform::PeakTableSize)
        .toldAs(QStringLiteral("Incorrect Input!"), kit::Telling::ErrorBox);
}

// Clears both outputs first, so an inactive channel leaves every record empty and FillFwhmGrid
// writes no rows.
void FindFwhmPeaks(int channel, int count, platform::PeakSpectrum &spectrum, platform::PeakTable &peaks)
{
    const core::Global &g = global;
    spectrum.fill(0.0f);
    peaks.fill(platform::PeakRecord{});
    if (!core::ChannelIsActive(channel))
        return;
    const std::size_t ch = static_cast<std::size_t>(channel);
    // The copy is bounded by the row's pixel count, the spectrum buffer and StopPixel. For
    // example, a 2048-pixel row with a StopPixel of 3647 copies pixels 0 .. 2047, and pixels past
    // the stop stay 0.
    const int pixels = std::min(core::RowPixels(channel, g.ScopeData), platform::PeakSpectrumLength);
    const int stop = std::min<int>(g.MeasConfigs[ch].StopPixel, pixels - 1);
    const std::vector<double> &scope = g.ScopeData[ch];
    for (int p = 0; p <= stop; ++p)
        spectrum[static_cast<std::size_t>(p)] = static_cast<float>(scope[static_cast<std::size_t>(p)]);
    platform::findpeaks(count, g.MaxCounts, spectrum, peaks);
    platform::splinepeaks(count, spectrum, peaks);
    // The count is clamped to the table, so a negative count or one above PeakTableSize never
    // indexes outside it. Conversion stops at the first record whose valid is not above 1.
    const int asked = std::clamp(count, 0, platform::PeakTableSize);
    for (int j = 0; j < asked && peaks[static_cast<std::size_t>(j)].valid > 1; ++j) {
        platform::PeakRecord &r = peaks[static_cast<std::size_t>(j)];
        // The peak position is a pixel value; it is turned into a wavelength with the global
        // calibration coefficients.
        r.wavelength = static_cast<float>(wavelengthAt(channel, r.position));
    }
}

void FillFwhmGrid(platform::Grid &grid, const platform::PeakTable &peaks, int channel, int count)
{
    // The found peaks come first; the list ends at the first record that holds none.
    int rows = 0;
    // Uses the same end rule as FindFwhmPeaks: stop at the first record whose valid is not above
    // 1, or at the clamped count.
    while (rows < std::clamp(count, 0, platform::PeakTableSize) && peaks[static_cast<std::size_t>(rows)].valid > 1)
        ++rows;
    for (int row = 0; row < rows; ++row) {
        const platform::PeakRecord &r = peaks[static_cast<std::size_t>(row)];
        setIfChanged(grid, 0, row, kit::Format(QStringLiteral("%7.3f"), {r.wavelength}));
        setIfChanged(grid, 1, row, kit::Format(QStringLiteral("%7.1f"), {r.intensity}));
        QString width;
        // A width is written only when both edges are more than 0.001 away from pixel 0. It is the
        // wavelength at the right edge minus the wavelength at the left edge, so a missing edge
        // leaves the FWHM cell empty.
        if (std::abs(r.left) > 0.001f && std::abs(r.right) > 0.001f)
            width = kit::Format(QStringLiteral("%7.3f"), {wavelengthAt(channel, r.right) - wavelengthAt(channel, r.left)});
        setIfChanged(grid, 2, row, width);
    }
    // Empties every row after the found peaks. When the count drops from 10 to 3, rows 3 and up
    // lose the previous refresh's text.
    for (int row = rows; row < FwhmGridRows; ++row)
        for (int col = 0; col < 3; ++col)
            setIfChanged(grid, col, row, QString());
}

// The grid is editable, so the lines carry whatever the cells hold at save time.
QStringList FwmLines(const platform::Grid &grid)
{
    QStringList lines;
    for (int row = 0; row < grid.rowCount() && !grid.cell(0, row).isEmpty(); ++row)
        lines << grid.cell(0, row) + kFwmSeparator + grid.cell(1, row) + kFwmSeparator + grid.cell(2, row);
    return lines;
}

QString WithFwmExtension(const QString &fileName)
{
    // Only the part after the last '/' is checked for a dot, so a dot in a folder name is not
    // taken as the extension. For example, "/data/run.1/spec" becomes "/data/run.1/spec.fwm",
    // while "a.FWM" is kept as it is.
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return extension.toUpper() == QLatin1String(".FWM") ? fileName : fileName + QStringLiteral(".fwm");
}

// Asks about dynamic dark support for channel 0 only. The advice is empty when dynamic dark
// correction is checked and supported, or when saved dark subtraction is checked. "\r" separates
// the message's lines.
QString FwhmBaselineAdvice()
{
    int32_t error = 0;
    const bool dynamicDark = core::SupportsDynamicDark(0, error);
    if ((MainUi().checked(ui::CorrectforDynamicDark1) && dynamicDark) || MainUi().checked(ui::SubtractSavedDark1))
        return {};
    if (dynamicDark)
        return QStringLiteral("FWHM calculation needs a baseline near zero\rSwitch On dynamic Dark Correction or \r"
                              "Save Dark, followed by Subtract Saved Dark");
    return QStringLiteral("FWHM calculation needs a baseline near zero\rSave Dark, followed by Subtract Saved Dark");
}

TFWHMForm::TFWHMForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FWHMForm"));
    setWindowTitle(QStringLiteral("FWHM"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The height is 96 + 320 + 48 = 464: the grid ends at y 416, and the buttons sit below it.
    setFixedSize(kPeakFormWidth, kPeakGridTop + kGridHeight + 48);

    GroupBox1 = new QGroupBox(QStringLiteral("Select Channel"), this);
    GroupBox1->setGeometry(8, 4, 180, 52);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 20, 164, 24);
    GroupBox2 = new QGroupBox(QStringLiteral("Max # Peaks"), this);
    GroupBox2->setGeometry(196, 4, kPeakFormWidth - 204, 52);
    Edit1 = new QLineEdit(QStringLiteral("10"), GroupBox2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 20, kPeakFormWidth - 220, 24);
    // editingFinished fires both when the edit loses focus and when Enter is pressed.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { platform::RunHandler([this] { Edit1Exit(); }); });

    // Column headings: two lines above each column.
    const QString headings[3][2] = {{QString(QChar(0x03BB)), QStringLiteral("nm")},
                                    {QStringLiteral("Intensity"), QStringLiteral("Counts")},
                                    {QStringLiteral("FWHM"), QStringLiteral("nm")}};
    for (int col = 0; col < 3; ++col)
        for (int line = 0; line < 2; ++line) {
            auto *label = new QLabel(headings[col][line], this);
            label->setAlignment(Qt::AlignCenter);
            // The two heading lines sit at y 60 and 76, each 16 high, ending 4 pixels above the
            // grid's top at 96.
            label->setGeometry(10 + col * kColumnWidth, kPeakGridTop - 36 + line * 16, kColumnWidth, 16);
        }

    AdvStringGrid1 = new platform::Grid(this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setColCount(3);
    AdvStringGrid1->setRowCount(FwhmGridRows);
    AdvStringGrid1->setFixedRows(0);
    AdvStringGrid1->setFixedCols(0);
    AdvStringGrid1->setEditable(true);
    AdvStringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    AdvStringGrid1->setShowGrid(true);
    AdvStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AdvStringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AdvStringGrid1->setDefaultRowHeight(20);
    for (int col = 0; col < 3; ++col)
        AdvStringGrid1->setColumnWidth(col, kColumnWidth);
    AdvStringGrid1->setGeometry(8, kPeakGridTop, kPeakFormWidth - 16, kGridHeight);
    // cellClicked delivers (row, col), while the handler takes (col, row), hence the swapped
    // order.
    connect(AdvStringGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int col) { platform::RunHandler([=, this] { AdvStringGrid1ClickCell(col, row); }); });

    // 96 + 320 + 12 = 428. The 25-high buttons end at 453, inside the 464 height.
    const int buttonTop = kPeakGridTop + kGridHeight + 12;
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With the form 306 wide and its center at 153, "Close" spans 67 .. 142 and "Save as..." spans
    // 164 .. 239, leaving 11 on each side of the center.
    Button2->setGeometry(kPeakFormWidth / 2 - 86, buttonTop, 75, 25);
    connect(Button2, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { Button2Click(); }); });
    Savebtn = new QPushButton(QStringLiteral("Save as..."), this);
    Savebtn->setObjectName(QStringLiteral("Savebtn"));
    Savebtn->setGeometry(kPeakFormWidth / 2 + 11, buttonTop, 75, 25);
    // Enter in "Max # Peaks" takes the count; it closes nothing.
    for (QPushButton *button : {Button2, Savebtn})
        button->setAutoDefault(false);
    connect(Savebtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { SavebtnClick(); }); });

    // Each processed scan only requests a frame-timed refresh instead of rebuilding the table at
    // once.
    m_hooks.install(&core::Hooks::UpdateFwhmTable, [this] { UpdateFwhmTableAtNextFrame(); });
    if (!FWHMForm)
        FWHMForm = this;
}

TFWHMForm::~TFWHMForm()
{
    if (FWHMForm == this)
        FWHMForm = nullptr;
}

// Showing the refusal box can make the edit lose focus again, which fires editingFinished a second
// time. The flag makes that nested call return at once, and the rollback resets the flag to false
// when this call ends.
void TFWHMForm::Edit1Exit()
{
    // A refusal is told once, in front of this window (which stays on top), while the scans go on
    // with the count in use: the edit left again meanwhile takes nothing.
    if (m_countRefusalShown)
        return;
    const QScopedValueRollback<bool> shown(m_countRefusalShown, true);
    const int before = m_count;
    // Rebuilds only when the count actually changed, so leaving the edit with the same number does
    // no work.
    if (core::TakeLeftEdit(Edit1, PeakCountRule(), m_count) && m_count != before)
        UpdateFwhmTable();
}

void TFWHMForm::refresh(int count)
{
    // The channel is the combo box's index. No signal of the combo box is connected, so a new
    // choice shows at the next refresh.
    const int channel = ComboBox1->currentIndex();
    FindFwhmPeaks(channel, count, m_spectrum, m_peaks);
    FillFwhmGrid(*AdvStringGrid1, m_peaks, channel, count);
}

void TFWHMForm::UpdateFwhmTable()
{
    refresh(m_count);
}

void TFWHMForm::UpdateFwhmTableAtNextFrame()
{
    // The refresh reads m_count when the frame comes, not when the request is made.
    platform::FrameClock::instance().request(this, [this] { refresh(m_count); });
}

void TFWHMForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows made by the program run FormShow. Shows from the window system, such as restoring
    // from minimized, do not repeat the advice or reset the channel.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
}

void TFWHMForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TFWHMForm::FormShow()
{
    const QString advice = FwhmBaselineAdvice();
    if (!advice.isEmpty())
        platform::ShowMessage(advice);
    AdvStringGrid1->clearContents();
    ComboBox1->clear();
    // The combo box is refilled on every show, which puts the selection back on channel 0.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        ComboBox1->addItem(global.ChannelNames[static_cast<std::size_t>(ch)]);
    ComboBox1->setCurrentIndex(0);
    UpdateFwhmTable();
}

void TFWHMForm::Button2Click()
{
    // close() goes through closeEvent, which runs FormClose.
    close();  // FormClose unchecks the items
}

void TFWHMForm::FormClose()
{
    MainUi().setChecked(ui::ShowAllFWHMandPeaks1, false);
    MainUi().setChecked(ui::ShowAllFWHM1, false);
}

// An empty or non-numeric row is not taken, so clicking below the found peaks does nothing.
void TFWHMForm::AdvStringGrid1ClickCell(int /*col*/, int row)
{
    // The table's own wavelength text.
    const kit::TypedValue wavelength = kit::ReadTyped(AdvStringGrid1->cell(0, row), kit::FieldRule::Double());
    if (!wavelength.taken())
        return;
    // The wavelength goes through the main window's EditWav text, and EditWavExit then acts on it
    // as if the user had typed it.
    MainUi().setText(ui::EditWav, kit::FixedText(wavelength.value, 3));
    EditWavExit();
}

void TFWHMForm::SavebtnClick()
{
    platform::FileDialogOptions options;
    options.dir = global.DataDir;
    options.fileName = global.DataDir + global.SerialText + QStringLiteral(".fwm");
    const QString chosen = platform::SaveFileDialog(options);
    if (chosen.isEmpty())
        return;
    // The overwrite question is asked for the name with its extension, which is the file actually
    // written.
    const QString path = WithFwmExtension(chosen);
    if (!kit::MayOverwrite(path))
        return;
    kit::WriteTextLines(path, FwmLines(*AdvStringGrid1));
}

// Flips its own item and then ShowAllFWHM1Click, which flips ShowAllFWHM1 and shows or hides the
// form to match.
void ShowAllFWHMandPeaks1Click()
{
    MainUi().setChecked(ui::ShowAllFWHMandPeaks1, !MainUi().checked(ui::ShowAllFWHMandPeaks1));
    ShowAllFWHM1Click();
}

void ShowAllFWHM1Click()
{
    // toggleChecked returns the new state, which decides whether the form is shown or hidden.
    const bool on = MainUi().toggleChecked(ui::ShowAllFWHM1);
    if (on) {
        fwhmForm().show();
        fwhmForm().raise();
    } else {
        fwhmForm().hide();
    }
}

void DisplayFWHMinGraphafterselection1Click()
{
    core::WindowModel &model = MainUi();
    if (model.checked(ui::DisplayFWHMinGraphafterselection1)) {
        model.setChecked(ui::DisplayFWHMinGraphafterselection1, false);
        RepaintMainChart();
        return;
    }
    model.setChecked(ui::DisplayFWHMinGraphafterselection1, true);
    // Turning the marks on starts their count again at 0.
    global.FwhmMarkCount = 0;
    platform::MessageDlg(QStringLiteral("FWHM enabled. Please make sure that the menu option \rSetup - Subtract Saved "
                                        "Dark has been enabled. Use the \rALT key in combination with a left mouse "
                                        "click on the peaks \rfor which the FWHM needs to be calculated"),
                         platform::MsgDlgType::Information, platform::mbOK);
}

void DisplayFWHM1Click()
{
    DisplayFWHMinGraphafterselection1Click();
    // The message is shown only when the toggle just switched the marks off.
    if (!MainUi().checked(ui::DisplayFWHMinGraphafterselection1))
        platform::ShowMessage(QStringLiteral("Display FWHM in graph switched off"));
}

} // namespace mainwindow
