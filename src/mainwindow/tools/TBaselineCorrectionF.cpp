/*
 * A dialog for marking x-coordinates on one chart series and turning them into a baseline. The
 * marks are held in MarkedX and MarkedY, counted by MarkedPointCount, and listed in a one-column
 * grid under a fixed header row. The baseline is drawn into BaselineLineSeries and the marks into
 * BaselineMarkSeries. The combo box picks the series by its title, and saving or loading writes or
 * reads .bcf files holding the connection kind and the marked x values. MarkedPointsSaved decides
 * whether changing the series or closing first asks to save. Every button and signal runs through
 * platform::RunHandler.
 */
#include "mainwindow/tools/TBaselineCorrectionF.h"

#include "mainwindow/chart/mainchart.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace mainwindow {

// Set by the first dialog constructed and cleared only by that same dialog's destructor.
TBaselineCorrectionF *BaselineCorrectionF = nullptr;

using core::global;

namespace {

const QString kHeader = QStringLiteral("x [cm-1]");
const QString kFilter = QStringLiteral("Baseline Correction File|*.BCF");
// The grid is built with 64 rows, then reset cuts it to the header plus one empty row.
constexpr int kDesignRows = 64;
constexpr int kEmptyRows = 2;

// A combo box that says when its list is about to drop down.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    // Calls onDropDown before the list opens, so a handler can refill the items the user is about
    // to see.
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

platform::ChartSeries *chartSeries(int index)
{
    // Null when there is no main chart or the index lies outside its series, so callers can skip
    // missing series.
    platform::Chart *chart = MainChart();
    return chart && index >= 0 && index < chart->seriesCount() ? &chart->series(index) : nullptr;
}

void clearSeries(int index)
{
    if (platform::ChartSeries *s = chartSeries(index))
        s->clear();
}

// The series a baseline can be made for: the master's, the first slave's and the saved graphs'.
std::vector<int> candidateSeries()
{
    // The master and the first slave are series 0 and 1; saved graph slot k is series
    // FirstDisplaySeries + k.
    std::vector<int> series{0, 1};
    for (int slot = 0; slot < core::SavedGraphSlots; ++slot)
        series.push_back(FirstDisplaySeries + slot);
    return series;
}

} // namespace

TBaselineCorrectionF::TBaselineCorrectionF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BaselineCorrectionF"));
    setWindowTitle(QStringLiteral("Baseline Correction"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    AdvStringGrid2 = new platform::Grid(this);
    AdvStringGrid2->setObjectName(QStringLiteral("AdvStringGrid2"));
    AdvStringGrid2->setColCount(1);
    AdvStringGrid2->setFixedRows(1);
    AdvStringGrid2->setEditable(true);
    AdvStringGrid2->setColumnWidth(0, 100);
    clearGrid(kDesignRows);
    auto *marks = new QGroupBox(QStringLiteral("Marked x-coordinates"), this);
    (new QVBoxLayout(marks))->addWidget(AdvStringGrid2);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnSave = button("btnSave", "&Save");
    btnLoad = button("btnLoad", "&Load");
    btnClose = button("btnClose", "&Close");
    btnRefresh = button("btnRefresh", "&Refresh");

    chkShowBaseline = new QCheckBox(QStringLiteral("Show Baseline in Graph"), this);
    chkShowBaseline->setObjectName(QStringLiteral("chkShowBaseline"));
    chkCorrectBaseline = new QCheckBox(QStringLiteral("Apply Baseline Correction"), this);
    chkCorrectBaseline->setObjectName(QStringLiteral("chkCorrectBaseline"));
    auto *options = new QGroupBox(this);
    auto *optionColumn = new QVBoxLayout(options);
    optionColumn->addWidget(chkShowBaseline);
    optionColumn->addWidget(chkCorrectBaseline);

    rdgLinearOrSpline = new platform::RadioGroup(QStringLiteral("How to Connect Marked Points"), this);
    rdgLinearOrSpline->setObjectName(QStringLiteral("rdgLinearOrSpline"));
    rdgLinearOrSpline->addItem(QStringLiteral("Linearly"));
    rdgLinearOrSpline->addItem(QStringLiteral("Use Cubic Spline Interpolation"));
    // Index 0 means linear and 1 means spline; saving and BaselineSpline both read the index that
    // way.
    rdgLinearOrSpline->setItemIndex(0);

    auto *combo = new DropDownComboBox(this);
    combo->setObjectName(QStringLiteral("BCFComboBox"));
    combo->addItem(QStringLiteral("Master"));
    // The list is refilled from the current channels and saved graphs each time it drops down.
    combo->onDropDown = [this] { platform::RunHandler([this] { BCFComboBoxDropDown(); }); };
    BCFComboBox = combo;
    auto *applyRow = new QHBoxLayout;
    applyRow->addWidget(new QLabel(QStringLiteral("Apply correction to "), this));
    applyRow->addWidget(BCFComboBox, 1);

    auto *right = new QVBoxLayout;
    for (QPushButton *b : {btnSave, btnLoad, btnRefresh})
        right->addWidget(b);
    right->addWidget(options);
    right->addWidget(rdgLinearOrSpline);
    right->addLayout(applyRow);
    right->addStretch();
    right->addWidget(btnClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(marks);
    layout->addLayout(right);

    // Wraps a member handler so each signal runs it under RunHandler. btnSaveClick returns bool,
    // so it is connected with its own lambda instead.
    auto run = [this](void (TBaselineCorrectionF::*handler)()) {
        return [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); };
    };
    connect(btnSave, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnSaveClick(); }); });
    connect(btnLoad, &QPushButton::clicked, this, run(&TBaselineCorrectionF::btnLoadClick));
    connect(btnClose, &QPushButton::clicked, this, run(&TBaselineCorrectionF::btnCloseClick));
    connect(btnRefresh, &QPushButton::clicked, this, run(&TBaselineCorrectionF::btnRefreshClick));
    connect(chkShowBaseline, &QCheckBox::clicked, this, run(&TBaselineCorrectionF::chkShowBaselineClick));
    connect(rdgLinearOrSpline, &platform::RadioGroup::clicked, this, run(&TBaselineCorrectionF::rdgLinearOrSplineClick));
    connect(BCFComboBox, &QComboBox::activated, this, run(&TBaselineCorrectionF::BCFComboBoxChange));
    // Only a click on the header row runs the fixed-cell handler.
    connect(AdvStringGrid2, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row == 0)
            platform::RunHandler([this] { AdvStringGrid2FixedCellClick(); });
    });

    // reset runs before the dialog registers itself, leaving it with no marks and both check boxes
    // unchecked and disabled.
    reset();
    if (!BaselineCorrectionF)
        BaselineCorrectionF = this;
}

TBaselineCorrectionF::~TBaselineCorrectionF()
{
    if (BaselineCorrectionF == this)
        BaselineCorrectionF = nullptr;
}

QString TBaselineCorrectionF::seriesTitle(int series) const
{
    const platform::ChartSeries *s = chartSeries(series);
    return s ? s->title() : QString();
}

QString TBaselineCorrectionF::suggestedName() const
{
    const core::Global &g = global;
    // The master and the first slave get fixed names in the data folder; a saved graph is named
    // after its series title in the last opened folder.
    if (BaselineSeries == 0)
        return g.DataDir + QStringLiteral("BCMaster.bcf");
    if (BaselineSeries == 1)
        return g.DataDir + QStringLiteral("BCSlave1.bcf");
    return g.LastOpenDir + seriesTitle(BaselineSeries) + QStringLiteral(".bcf");
}

void TBaselineCorrectionF::clearGrid(int rows)
{
    AdvStringGrid2->clearContents();
    AdvStringGrid2->setRowCount(rows);
    // Row 0 holds the header text, which is written again after the cells are emptied.
    AdvStringGrid2->setCell(0, 0, kHeader);
}

void TBaselineCorrectionF::reset()
{
    // The check boxes stay disabled until a load brings at least two marks.
    clearGrid(kEmptyRows);
    MarkedPointCount = 0;
    for (QCheckBox *box : {chkShowBaseline, chkCorrectBaseline}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
}

void TBaselineCorrectionF::BCFComboBoxDropDown()
{
    const core::Global &g = global;
    BCFComboBox->clear();
    // Lists, by series title, only channels 0 and 1 whose ChannelActive is 1 and the slots whose
    // SavedGraphShown is 1.
    for (int ch = 0; ch < 2; ++ch)
        if (g.ChannelActive[ch] == 1)
            BCFComboBox->addItem(seriesTitle(ch));
    for (int slot = 0; slot < core::SavedGraphSlots; ++slot)
        if (g.SavedGraphShown[slot] == 1)
            BCFComboBox->addItem(seriesTitle(FirstDisplaySeries + slot));
    // findText gives -1 when the current series is not listed, which leaves no item selected.
    BCFComboBox->setCurrentIndex(BCFComboBox->findText(seriesTitle(BaselineSeries)));
}

void TBaselineCorrectionF::BCFComboBoxChange()
{
    const QString chosen = BCFComboBox->currentText();
    const QString current = seriesTitle(BaselineSeries);
    // The question is asked only when the choice differs, marks exist and they are unsaved. The
    // marks are cleared afterwards in any case, even when the same series is chosen again.
    if (chosen != current && MarkedPointCount > 0 && !MarkedPointsSaved &&
        platform::MessageDlg(QStringLiteral("By changing the displayed spectrum, the marked points for %1 will be removed. "
                                            "Do you want to save the marked points for %1?")
                                 .arg(current),
                             platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo) == platform::mrYes) {
        btnSaveClick();
        MarkedPointsSaved = true;
    }
    clearSeries(BaselineMarkSeries);
    reset();
    clearSeries(BaselineLineSeries);
    // The first candidate whose title equals the chosen text becomes the baseline series; with no
    // match, BaselineSeries keeps its old value.
    for (int series : candidateSeries()) {
        if (seriesTitle(series) != chosen)
            continue;
        BaselineSeries = series;
        // The slot is the saved-graph index, and 0 for the master and the slave.
        BaselineSlot = static_cast<uint8_t>(series >= FirstDisplaySeries ? series - FirstDisplaySeries : 0);
        const platform::ChartSeries *s = chartSeries(series);
        if (platform::ChartSeries *marks = chartSeries(BaselineMarkSeries); marks && s)
            marks->setColor(s->color());
        break;
    }
}

bool TBaselineCorrectionF::btnSaveClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Save Baseline Correction File");
    options.fileName = suggestedName();
    options.dir = kit::FolderOf(options.fileName);
    options.filter = kFilter;
    // Loops so that a refused overwrite opens the dialog again; a cancelled dialog returns false
    // without writing.
    for (;;) {
        QString path = platform::SaveFileDialog(options);
        if (path.isEmpty())
            return false;
        // A name without an extension gets .bcf; a name with any other extension is kept as it is.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".bcf");
        if (!kit::MayOverwrite(path))
            continue;
        // Writes the spline flag and the first MarkedPointCount x values.
        WriteBaselineFile(path, rdgLinearOrSpline->itemIndex() == 1,
                          std::span<const double>(MarkedX.data(), static_cast<std::size_t>(MarkedPointCount)));
        MarkedPointsSaved = true;
        return true;
    }
}

void TBaselineCorrectionF::btnLoadClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Open Baseline Correction File");
    options.filter = kFilter;
    // Any name may be typed, which is why the existence check below is needed.
    options.anyName = true;
    const QString suggestion = suggestedName();
    if (kit::FileExists(suggestion)) {
        options.fileName = suggestion;
        options.dir = kit::FolderOf(suggestion);
    }
    // Only the first selected file is used; value(0) gives an empty string when nothing was
    // chosen.
    const QString path = platform::OpenFilesDialog(options).value(0);
    if (path.isEmpty())
        return;
    if (!kit::FileExists(path)) {
        platform::MessageDlg(path + QStringLiteral(" not found. No baseline correction file loaded. "),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    // The file's connection kind sets both the radio group and BaselineSpline before its marks
    // replace the old ones.
    const BaselineFile file = ReadBaselineFile(kit::FindFile(path));
    rdgLinearOrSpline->setItemIndex(file.connection);
    BaselineSpline = file.connection == 1;
    clearSeries(BaselineMarkSeries);
    clearGrid(kEmptyRows);
    MarkedPointCount = 0;
    for (double x : file.marks) {
        MarkedX[static_cast<std::size_t>(MarkedPointCount)] = x;
        ++MarkedPointCount;
        // Each mark adds a row and fills the one above the new last row. Starting from the header
        // plus one empty row, three marks fill rows 1 to 3 and leave row 4 empty, with two
        // decimals each.
        AdvStringGrid2->setRowCount(AdvStringGrid2->rowCount() + 1);
        AdvStringGrid2->setCell(0, MarkedPointCount, kit::Format(QStringLiteral("%.2f"), {x}));
    }
    // A baseline needs at least two marks, so only then can it be shown or applied.
    if (MarkedPointCount >= 2) {
        chkShowBaseline->setEnabled(true);
        chkCorrectBaseline->setEnabled(true);
    }
}

void TBaselineCorrectionF::chkShowBaselineClick()
{
    platform::ChartSeries *line = chartSeries(BaselineLineSeries);
    // Draws a black line of width 2 through the marks, joined linearly or by spline as
    // BaselineSpline says. When the box is unchecked or there are no marks, the line is cleared.
    if (line && chkShowBaseline->isChecked() && MarkedPointCount > 0) {
        line->setVisible(true);
        line->setColor(Qt::black);
        line->setPenWidth(2);
        std::vector<double> x;
        std::vector<double> y;
        const auto n = static_cast<std::size_t>(MarkedPointCount);
        BaselinePoints(std::span<const double>(MarkedX.data(), n), std::span<const double>(MarkedY.data(), n),
                       BaselineSpline, x, y);
        line->setData(x, y);
    } else if (line) {
        line->clear();
    }
    // While correction is on, the marks are taken off the chart.
    if (chkCorrectBaseline->isChecked())
        clearSeries(BaselineMarkSeries);
}

void TBaselineCorrectionF::rdgLinearOrSplineClick()
{
    // The flag is updated first so the redraw uses the new connection kind.
    BaselineSpline = rdgLinearOrSpline->itemIndex() == 1;
    chkShowBaselineClick();
}

void TBaselineCorrectionF::AdvStringGrid2FixedCellClick()
{
    const int rows = AdvStringGrid2->rowCount();
    // Acts only when row 1 is empty: every later row moves up one and the last row becomes empty.
    // For example, rows "", "500.00", "" become "500.00", "", "".
    if (rows < 2 || !AdvStringGrid2->cell(0, 1).isEmpty())
        return;
    for (int row = 1; row + 1 < rows; ++row)
        AdvStringGrid2->setCell(0, row, AdvStringGrid2->cell(0, row + 1));
    AdvStringGrid2->setCell(0, rows - 1, QString());
}

void TBaselineCorrectionF::btnCloseClick()
{
    // With nothing to lose, the dialog is reset and hidden without asking.
    if (MarkedPointCount == 0 || MarkedPointsSaved) {
        reset();
        hide();
        return;
    }
    const QString title = seriesTitle(BaselineSeries);
    const int answer = platform::MessageDlg(
        QStringLiteral("By closing this form, the marked points for %1 will be removed. "
                       "Do you want to save the marked points for %1?")
            .arg(title),
        platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo | platform::mbCancel);
    if (answer == platform::mrYes) {
        btnSaveClick();
        reset();
        MarkedPointsSaved = true;
        hide();
    } else if (answer == platform::mrNo) {
        reset();
        hide();
    } else {
        // Cancel keeps the dialog open with its marks and counts them as unsaved.
        MarkedPointsSaved = false;
    }
}

void TBaselineCorrectionF::closeEvent(QCloseEvent *event)
{
    // The window's close button asks as the Close button does; Cancel keeps it open.
    event->ignore();
    // The close is always ignored here; btnCloseClick hides the dialog itself unless Cancel is
    // chosen.
    platform::RunHandler([this] { btnCloseClick(); });
}

} // namespace mainwindow
