/*
 * Wavelength calibration dialog: finds peaks in a channel's current spectrum, matches them with
 * literature lines, lets the user type standard wavelengths in the central grid column, fits a
 * pixel-to-wavelength polynomial and, after limit checks and a confirmation, stores, saves and
 * certifies it. m_grid holds the grid's model; showGrid copies it into the widget under m_showing
 * so the change signal does not copy it back, and cellEdited copies user edits in. A peak search
 * sets KalChannel, which the calculation then follows to its instrument. The
 * ServiceApplicationEntry functions reach the dialog through Kalform.
 */
#include "service/TKalform.h"

#include "core/device/wavecalfiles.h"
#include "core/device/windowconfig.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/radiogroup.h"
#include "platform/regression.h"
#include "service/calcertificate.h"
#include "service/serviceapplication.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <limits>

namespace service {

// Set by every constructor, so the last dialog built wins; cleared only when that one is
// destroyed.
TKalform *Kalform = nullptr;

using core::global;

namespace {

QPushButton *kalButton(const QString &caption, const char *name, QWidget *parent, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

QLabel *heading(const QString &text, const QString &family, QWidget *parent, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setFont(QFont(family, 9));
    label->move(left, top);
    return label;
}

void errorBox(const QString &text, QWidget *owner)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK, owner);
}

} // namespace

TKalform::TKalform(QWidget *parent) : QDialog(parent)
{
    Kalform = this;
    setObjectName(QStringLiteral("Kalform"));
    setWindowTitle(QStringLiteral("Calibration"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(440, 520);

    // Headings over the grid's columns: lambda and delta lambda in the Symbol font.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 192, 36);
    heading(QStringLiteral("Present"), QStringLiteral("Arial"), Panel1, 8, 2);
    heading(QStringLiteral("l"), QStringLiteral("Symbol"), Panel1, 26, 18);
    heading(QStringLiteral("Standard"), QStringLiteral("Arial"), Panel1, 72, 2);
    heading(QStringLiteral("l"), QStringLiteral("Symbol"), Panel1, 94, 18);
    heading(QStringLiteral("Dl"), QStringLiteral("Symbol"), Panel1, 150, 10);
    heading(QStringLiteral("Lock"), QStringLiteral("Arial"), Panel1, 200, 10);  // beyond the panel's width

    AdvStringGrid1 = new platform::Grid(this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setColCount(3);
    AdvStringGrid1->setRowCount(KalRowCount);
    AdvStringGrid1->setFixedRows(0);
    AdvStringGrid1->setFixedCols(0);
    AdvStringGrid1->setFont(QFont(QStringLiteral("Courier New"), 9));
    AdvStringGrid1->setShowGrid(true);
    AdvStringGrid1->setEditable(true);
    AdvStringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    AdvStringGrid1->setDefaultRowHeight(18);
    AdvStringGrid1->setLaidOutWidths({64, 64, 64});
    AdvStringGrid1->setGeometry(8, 46, 220, 466);
    AdvStringGrid1->viewport()->installEventFilter(this);
    // A cell stays editable only in the standard column, and only if the grid already allowed it.
    AdvStringGrid1->OnCanEditCell = [](int, int col, bool &canEdit) { canEdit = canEdit && col == ColStandard; };
    AdvStringGrid1->OnGetCellColor = [this](int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                            QColor &) { brush = StandardCellColor(m_grid, row, col, m_literature); };
    // m_showing is set while showGrid fills the cells, so only user edits reach cellEdited.
    connect(AdvStringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_showing && item)
            cellEdited(item->row(), item->column());
    });
    // Leaving a row reformats it in the model and redraws the grid; previousRow is -1 when no cell
    // was current before.
    connect(AdvStringGrid1, &QTableWidget::currentCellChanged, this, [this](int, int, int previousRow, int) {
        if (previousRow < 0)
            return;
        ReformatRow(m_grid, previousRow);
        showGrid();
    });

    const int right = 240;
    Button4 = kalButton(QStringLiteral("Find Peaks"), "Button4", this, {right, 8, 190, 26});
    Button1 = kalButton(QStringLiteral("Calculate"), "Button1", this, {right, 40, 190, 26});
    Button3 = kalButton(QStringLiteral("Sort by Wavelength"), "Button3", this, {right, 72, 190, 26});

    GroupBox2 = new QGroupBox(QStringLiteral("# Peaks"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(right, 106, 190, 52);
    Edit1 = new QLineEdit(QStringLiteral("5"), GroupBox2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 20, 80, 22);
    // The peak count must be a whole number of at least 1, stored in m_peakCount, and is checked
    // only while m_searchActive is set, so an inactive channel skips the check.
    m_fields.add(Edit1,
                 kit::FieldRule::Whole(1, std::numeric_limits<int32_t>::max()).toldAs(
                     QStringLiteral("Incorrect Input nr of peaks!")),
                 m_peakCount)
        .usedWhen([this] { return m_searchActive; });
    m_fields.show();

    GroupBox3 = new QGroupBox(QStringLiteral("Select Channel"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(right, 164, 190, 52);
    ComboBox1 = new QComboBox(GroupBox3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 20, 174, 24);

    RadioGroup1 = new platform::RadioGroup(QStringLiteral("Max Fit Order"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(right, 222, 190, 70);
    RadioGroup1->addItem(QStringLiteral("2"));
    RadioGroup1->addItem(QStringLiteral("3"));
    // Index 1 selects order 3 as the default maximum fit order.
    RadioGroup1->setItemIndex(1);

    chk2nd = new QCheckBox(QStringLiteral("include 2nd order peaks"), this);
    chk2nd->setObjectName(QStringLiteral("chk2nd"));
    chk2nd->setGeometry(right, 298, 190, 20);

    rglitpeaks = new platform::RadioGroup(QStringLiteral("Literature Peaks"), this);
    rglitpeaks->setObjectName(QStringLiteral("rglitpeaks"));
    rglitpeaks->setGeometry(right, 324, 190, 70);
    rglitpeaks->addItem(QStringLiteral("Default"));
    rglitpeaks->addItem(QStringLiteral("File"));
    rglitpeaks->setItemIndex(0);

    btnLock = kalButton(QStringLiteral("Lock All"), "btnLock", this, {right, 400, 92, 26});
    btnUnlock = kalButton(QStringLiteral("Unlock All"), "btnUnlock", this, {right + 98, 400, 92, 26});
    btnLock->setVisible(false);
    btnUnlock->setVisible(false);
    Button2 = kalButton(QStringLiteral("Close"), "Button2", this, {right, 486, 190, 26});

    Chart1 = new platform::Chart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setVisible(false);

    m_literature = BuiltInLiterature();

    const auto on = [this](QPushButton *button, void (TKalform::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
    };
    on(Button4, &TKalform::Run1Click);
    on(Button1, &TKalform::Button1Click);
    on(Button3, &TKalform::Button3Click);
    on(Button2, &TKalform::Button2Click);
    on(btnLock, &TKalform::btnLockClick);
    on(btnUnlock, &TKalform::btnUnlockClick);
    connect(rglitpeaks, &platform::RadioGroup::clicked, this,
            [this] { platform::RunHandler([this] { rglitpeaksClick(); }); });
    showGrid();
}

TKalform::~TKalform()
{
    if (Kalform == this)
        Kalform = nullptr;
}

void TKalform::showEvent(QShowEvent *event)
{
    // The channel names are refilled each time the dialog is shown.
    QDialog::showEvent(event);
    FormShow();
}

void TKalform::FormShow()
{
    m_choice.fillNames(*ComboBox1);
}

void TKalform::ShowDevicesAnew()
{
    // A hidden dialog skips the refresh; its names are refilled when it is next shown.
    if (isVisible())
        m_choice.showDevicesAnew(*ComboBox1);
}

bool TKalform::eventFilter(QObject *watched, QEvent *event)
{
    // A press outside the standard column turns editing off and explains why; the event still goes
    // on to the base filter.
    if (watched == AdvStringGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index = AdvStringGrid1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        const bool central = index.isValid() && index.column() == ColStandard;
        AdvStringGrid1->setEditable(central);
        if (!central)
            platform::MessageDlg(QStringLiteral("Please edit the\rcentral column only!"),
                                 platform::MsgDlgType::Information, platform::mbOK, this);
    }
    return QDialog::eventFilter(watched, event);
}

void TKalform::showGrid()
{
    m_showing = true;
    for (int row = 0; row < KalRowCount; ++row)
        for (int col = 0; col < 3; ++col)
            AdvStringGrid1->setCell(col, row, m_grid.cell(col, row));
    m_showing = false;
    AdvStringGrid1->viewport()->update();
}

// Out-of-range cells are ignored; otherwise the widget's text becomes the model's.
void TKalform::cellEdited(int row, int col)
{
    if (row < 0 || row >= KalRowCount || col < 0 || col > 2)
        return;
    m_grid.cell(col, row) = AdvStringGrid1->cell(col, row);
}

void TKalform::Run1Click()
{
    // A count of peaks that finds none is refused before the grid is touched: the rows and locks
    // of the last search stay.
    const int chosen = m_choice.channel(*ComboBox1, this);
    if (chosen < 0)
        return;
    const auto ch = static_cast<std::size_t>(chosen);
    // Set before the field check, so the peak count is checked only for an active channel.
    m_searchActive = global.ChannelActive[ch] == 1;
    if (!m_fields.checkAndApply())
        return;
    if (m_searchActive)
        m_fields.show();

    // Second-order lines are added for the built-in list when checked, and removed when unchecked
    // while the box is enabled; a literature file leaves them untouched.
    if (chk2nd->isChecked() && rglitpeaks->itemIndex() == 0)
        SetHigherOrderLines(m_literature, true);
    else if (!chk2nd->isChecked() && chk2nd->isEnabled())
        SetHigherOrderLines(m_literature, false);

    // Locked rows are collected before the buffers are cleared, so FillPeakRows can keep them.
    LockedCount = CollectLockedRows(m_grid, m_locked);
    m_spectrum.fill(0);
    m_peaks.fill(platform::PeakRecord{});
    KalChannel = chosen;
    // Paired with channelForCommand in Button1Click, which finds this search's channel again after
    // a device change.
    m_peakInstruments.take();
    m_peaksFound = true;

    int n = 0;
    if (global.ChannelActive[ch] == 1) {
        for (std::size_t i = 0; i < 5; ++i)
            m_coefs[i] = global.WavelengthCoefs[ch][i];
        // Copies the spectrum up to the stop pixel, limited by both the row length and the peak
        // buffer, e.g. stop pixel 2047 with 2048 pixels copies pixels 0 to 2047.
        const int pixels = std::min(core::RowPixels(KalChannel, global.ScopeData), platform::PeakSpectrumLength);
        const int last = std::min<int>(global.MeasConfigs[ch].StopPixel, pixels - 1);
        for (int p = 0; p <= last; ++p)
            m_spectrum[static_cast<std::size_t>(p)] = static_cast<float>(global.ScopeData[ch][static_cast<std::size_t>(p)]);
        n = m_peakCount;
        // More peaks than grid rows are reduced to the row count, with a message.
        if (n > KalRowCount) {
            platform::ShowMessage(QStringLiteral("Nr of peaks reduced to ") + QString::number(KalRowCount));
            n = KalRowCount;
        }
        platform::findpeaks(n, global.MaxCounts, m_spectrum, m_peaks);
        platform::splinepeaks(n, m_spectrum, m_peaks);
        platform::findwavelengths(n, m_peaks, m_coefs, m_literature.wavelengths, LineMatchTolerance,
                                  LiteratureLastIndex);
    }
    // An inactive channel leaves n at 0, so only the locked rows come back.
    FillPeakRows(m_peaks, n, m_locked, LockedCount, m_grid);
    showGrid();
}

void TKalform::Button1Click()
{
    GridRowUsed.fill(false);
    const CalibrationPoints points = CollectCalibrationPoints(m_grid);
    // The rows used are recorded even when the input is refused; the certificate later marks these
    // rows.
    GridRowUsed = points.used;
    if (points.inputError) {
        errorBox(QStringLiteral("Incorrect Input!"), this);
        return;
    }
    int count = ChooseCoefficientCount(points, RadioGroup1->itemIndex());

    // The peaks' own instrument, wherever a device change moved it since.
    if (m_peaksFound) {
        // Only after a peak search: a negative channel means the user cancelled, and nothing is
        // fitted.
        const int peaksChannel = m_peakInstruments.channelForCommand(KalChannel + 1, this);
        if (peaksChannel < 0)
            return;
        KalChannel = peaksChannel;
        m_peakInstruments.take();
    }
    const auto ch = static_cast<uint8_t>(std::clamp(KalChannel, 0, core::MaxChannels - 1));
    const float stopPixel = global.MeasConfigs[ch].StopPixel;
    const double presentEnd = core::PixelToWavelength(ch, global.WavelengthCoefs, stopPixel);
    int allowedRange = MaxRangeChange;
    // Past LongWaveLimit the fit is forced to 3 coefficients and the allowed range change grows by
    // LongWaveExtraRange.
    if (presentEnd > LongWaveLimit) {
        count = 3;
        allowedRange = MaxRangeChange + LongWaveExtraRange;
    }

    std::array<long double, 5> coefs{};
    std::array<long double, KalRowCount> fitted{}, residuals{};
    long double deviation = 0, squares = 0;
    uint8_t error = 0;
    platform::calculateregression(points.count, count, points.x, points.y, coefs, fitted, residuals, deviation,
                                  squares, error);
    if (error != 0) {
        errorBox(QStringLiteral("Coefficients could not be calculated!"), this);
        return;
    }
    // Only the fitted coefficients are filled, the rest stay 0, so newEnd is what this polynomial
    // gives at the stop pixel.
    core::WavelengthCoefTable table{};
    for (int i = 0; i < count; ++i)
        table[ch][static_cast<std::size_t>(i)] = static_cast<double>(coefs[static_cast<std::size_t>(i)]);
    const double newEnd = core::PixelToWavelength(ch, table, stopPixel);

    if (!CalibrationWithinLimits(global.WavelengthCoefs[ch][0], static_cast<double>(coefs[0]), presentEnd, newEnd,
                                 allowedRange)) {
        errorBox(kit::Format(QStringLiteral("This Calibration would change\ryour Intercept by more than %d nm\r"
                                            "or your Maximum Range by more than %d nm !!\r\rPlease Check your Setup !!"),
                             {MaxInterceptChange, allowedRange}),
                 this);
        return;
    }
    // The range start shown is coefficient 0, the intercept.
    const QString question = kit::Format(
        QStringLiteral("%d Points Used\r\rCalculated Calibration Coefficients are:\r\r"
                       "Intercept     : %e\rCoefficient 1 : %e\rCoefficient 2 : %e\rCoefficient 3 : %e\r"
                       "Coefficient 4 : %e\r\rSt. Deviation : %6.4f\rRange is from %4.0f nm to %4.0f nm\r\r"
                       "Do you want to SAVE these Coefficients ?"),
        {points.count, double(coefs[0]), double(coefs[1]), double(coefs[2]), double(coefs[3]), double(coefs[4]),
         double(deviation), double(coefs[0]), newEnd});
    if (platform::MessageDlg(question, platform::MsgDlgType::Confirmation, platform::mbOK | platform::mbCancel,
                             this) != platform::mrOk)
        return;
    storeCalibration(coefs, count, newEnd, deviation, points);
}

// Coefficients beyond count are stored as 0. If saving throws, the previous coefficients are
// restored so memory matches the file, and the error is passed on.
void TKalform::storeCalibration(const std::array<long double, 5> &coefs, int count, double rangeEnd,
                                long double deviation, const CalibrationPoints &points)
{
    const auto ch = static_cast<uint8_t>(KalChannel);
    const std::array<double, 5> previous = global.WavelengthCoefs[ch];
    for (int i = 0; i < 5; ++i)
        global.WavelengthCoefs[ch][static_cast<std::size_t>(i)] =
            i < count ? static_cast<double>(coefs[static_cast<std::size_t>(i)]) : 0.0;
    try {
        const core::UserSave userSave;
        core::SaveWavelengthCalibration(ch);
    } catch (...) {
        // The file keeps the old polynomial: so do the coefficients.
        global.WavelengthCoefs[ch] = previous;
        throw;
    }
    // The present wavelengths and the correlation are recomputed from the stored coefficients.
    RefreshPresentWavelengths(m_grid, ch, global.WavelengthCoefs);
    showGrid();
    Correlation = CalibrationCorrelation(ch, points.count, global.WavelengthCoefs, points.x, points.y);
    // The new polynomial reaches the pixels and the chart even when the certificate fails.
    const auto reconfigure = [] {
        core::ConfigureMainWindow(false);
        if (mainwindow::Form1)
            mainwindow::Form1->grresetbtnClick();
    };
    // The main window is reconfigured whether the certificate is written or throws, and the error
    // is rethrown afterwards.
    try {
        writeCertificate(coefs, rangeEnd, deviation);
    } catch (...) {
        reconfigure();
        throw;
    }
    reconfigure();
}

void TKalform::writeCertificate(const std::array<long double, 5> &coefs, double rangeEnd, long double deviation)
{
    const auto ch = static_cast<std::size_t>(KalChannel);
    const QString serial = platform::FixedText(global.SecureBlocks[ch].SerialNumber);
    const QString path = CertificateFileName(global.ProgramDir, serial, global.ChannelLabels[ch]);
    // An empty path means the serial cannot name a file: the used-row marks are cleared and no
    // certificate is written.
    if (path.isEmpty()) {
        GridRowUsed.fill(false);
        platform::MessageDlg(QStringLiteral("The serial number \"%1\" cannot name a file: no calibration "
                                            "certificate was written.")
                                 .arg(serial),
                             platform::MsgDlgType::Warning, platform::mbOK, this);
        return;
    }
    // SerialText is updated only when a certificate path exists.
    global.SerialText = serial;
    CertificateData data;
    data.coefs = coefs;
    data.rangeEnd = rangeEnd;
    data.deviation = deviation;
    data.correlation = Correlation;
    data.channel = static_cast<uint8_t>(ch);
    data.serial = serial;
    data.channelName = global.ChannelNames[ch];
    data.date = kit::Now().date();
    std::array<QString, KalRowCount> standards;
    for (int row = 0; row < KalRowCount; ++row)
        standards[static_cast<std::size_t>(row)] = m_grid.cell(ColStandard, row);
    kit::WriteFileBytes(path, CertificateBytes(data, global.WavelengthCoefs, GridRowUsed, m_grid.pixels, standards));
}

void TKalform::Button3Click()
{
    SortByPresent(m_grid);
    showGrid();
}

void TKalform::Button2Click()
{
    // Only hides; the dialog, its grid and its locks stay for the next show.
    hide();
}

void TKalform::rglitpeaksClick()
{
    // Default restores the built-in lines and frees the second-order box, unchecked.
    if (rglitpeaks->itemIndex() == 0) {
        chk2nd->setChecked(false);
        chk2nd->setEnabled(true);
        RestoreBuiltInLines(m_literature);
        m_literatureChoice = 0;
        return;
    }
    const QString path = platform::OpenFileDialog(QString(), global.ProgramDir,
                                                  QStringLiteral("literature peaks|*.lit"));
    if (path.isEmpty()) {
        // A cancelled file dialog fills every literature wavelength with -1.0.
        m_literature.wavelengths.fill(-1.0f);
    } else {
        // A refused file leaves the lines in use, and the choice that shows them.
        try {
            ReadLiteratureFile(path, m_literature);
        } catch (...) {
            // A file that cannot be read puts the radio back on the previous choice and leaves the
            // box alone before the error is passed on.
            rglitpeaks->setItemIndex(m_literatureChoice);
            throw;
        }
    }
    chk2nd->setChecked(false);
    chk2nd->setEnabled(false);
    m_literatureChoice = 1;
}

void TKalform::btnLockClick()
{
    for (int row = 0; row < KalRowCount; ++row) {
        // Rows with a negative lock are left alone; the others lock only when both present and
        // standard cells hold text.
        if (m_grid.lock[static_cast<std::size_t>(row)] < 0)
            continue;
        const bool filled = !m_grid.cell(ColPresent, row).isEmpty() && !m_grid.cell(ColStandard, row).isEmpty();
        m_grid.lock[static_cast<std::size_t>(row)] = filled ? 1 : 0;
    }
}

void TKalform::btnUnlockClick()
{
    // Only positive locks are cleared; negative ones stay.
    for (int8_t &lock : m_grid.lock)
        if (lock > 0)
            lock = 0;
}

// The main window's "Perform New Calibration".

void ServiceApplicationEntry::SetCalibrationCaption(const QString &caption)
{
    // Each entry does nothing when no dialog exists.
    if (Kalform)
        Kalform->setWindowTitle(caption);
}

void ServiceApplicationEntry::ShowCalibration()
{
    if (!Kalform)
        return;
    Kalform->show();
    Kalform->raise();
    Kalform->activateWindow();
}

void ServiceApplicationEntry::RunPeakSearch()
{
    // Calls Run1Click directly, not through platform::RunHandler as the button does.
    if (Kalform)
        Kalform->Run1Click();
}

void ServiceApplicationEntry::ShowDevicesAnew()
{
    if (Kalform)
        Kalform->ShowDevicesAnew();
}

} // namespace service
