/*
 * Builds the Detector Test dialog and prepares channel 0's device for each test. Each Run button
 * sets the whole pixel range, the averages and (for hot pixels, only when the typed time is taken)
 * the integration time in channel 0's settings, mirrors them into the main window, drives the
 * shutter and light source, and arms a run flag or scan index that other code reads through the
 * header's accessors. FormShow must run first: it resets that run state, loads the criteria record
 * for the tested detector type and cooler, and numbers the batch's next detector. Save appends a
 * log line and writes a JPEG grab of the dialog beside it.
 */
#include "service/TDetectorTestF.h"

#include "core/acquisition/inttime.h"
#include "core/device/detectorlimits.h"
#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"
#include "platform/kr4107/kr4107.h"
#include "service/TDetectorDefaultsF.h"
#include "service/productionshare.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace service {

// Set by the first dialog constructed and cleared only by that same dialog's destructor, so a
// later instance never replaces it.
TDetectorTestF *DetectorTestF = nullptr;

namespace {

constexpr uint8_t kShutter = 3;      // digital output: 0 closed (dark), 1 open
constexpr uint8_t kLight = 0;        // PWM output of the light source
// Frequency of the light PWM for every detector type except 4; lightOff also uses it, with a duty
// of 0.
constexpr uint32_t kLightHertz = 300000;
// Used by lightOn only when the tested detector type is 4.
constexpr uint32_t kCooledLightHertz = 166667;
// Upper bound that scanCount writes back into a scan-count edit.
constexpr int kMostScans = 200;

// Every shutter, light and thermistor call in this file goes to this handle, so all tests act on
// channel 0's device.
int32_t handle0()
{
    return core::global.DeviceHandles[0];
}

uint8_t testedDetectorType()
{
    return core::global.DeviceConfigs[0].DetectorType;
}

bool testedWithCooler()
{
    // Any nonzero TecEnable counts as "with cooler"; it selects both the criteria record and the
    // log name.
    return core::global.DeviceConfigs[0].TecEnable != 0;
}

void shutter(uint8_t open)
{
    platform::QVX_SetDigOut(handle0(), kShutter, open);
}

void lightOff()
{
    // Duty 0 on the light output; FormShow, the noise test and the hot-pixel test use this to keep
    // the detector dark.
    platform::QVX_SetPwmOut(handle0(), kLight, kLightHertz, 0);
}

QLineEdit *testEdit(QWidget *parent, const char *name, const char *text = "", bool readOnly = false)
{
    auto *e = new QLineEdit(QLatin1String(text), parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton *testButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// autoFillBackground is needed so that the Window colour set by setPanelColour is actually painted
// behind the label.
QLabel *testPanel(QWidget *parent, const char *name)
{
    auto *p = new QLabel(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAlignment(Qt::AlignCenter);
    p->setMinimumSize(60, 22);
    p->setAutoFillBackground(true);
    return p;
}

// A scan count typed into edit, more than 200 cut to "200"; throws platform::EConvertError.
int scanCount(QLineEdit *edit)
{
    // Parsed twice: a value over 200 is rewritten first so the edit shows what is used, e.g. "350"
    // becomes "200" and 200 is returned. Zero and negative counts pass unchanged; unreadable text
    // throws from the first call with the edit untouched.
    if (kit::StrToInt(edit->text()) > kMostScans)
        edit->setText(QString::number(kMostScans));
    return kit::StrToInt(edit->text());
}

} // namespace

// Creates every widget with its default set-up and criteria values, lays them out in code, and
// connects each button, the menu action and the duty edit to a member handler.
TDetectorTestF::TDetectorTestF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DetectorTestF"));
    setWindowTitle(QStringLiteral("Detector Test"));
    // No border icons, a single border.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    btnTestNoise = testButton(this, "btnTestNoise", "Run &Noise Test");
    btnTestPRNU = testButton(this, "btnTestPRNU", "Run &PRNU Test");
    btnHotpix = testButton(this, "btnHotpix", "Run &Hotpixel Test");
    btnTestSN = testButton(this, "btnTestSN", "Run &S/N Test");
    btnTestAll = testButton(this, "btnTestAll", "Run &All");
    edtNrNoiseScans = testEdit(this, "edtNrNoiseScans", "100");
    Edit1 = testEdit(this, "Edit1", "100");
    edtPRNUScans = testEdit(this, "edtPRNUScans", "1");
    edtHotPixAvg = testEdit(this, "edtHotPixAvg", "1");
    edtIntTimeHotPix = testEdit(this, "edtIntTimeHotPix", "2000");
    edtHotpixscans = testEdit(this, "edtHotpixscans", "1");
    edtNrSNScans = testEdit(this, "edtNrSNScans", "100");
    Edit2 = testEdit(this, "Edit2", "45");
    edtCMaxNoise = testEdit(this, "edtCMaxNoise", "15");
    edtCavgNoise = testEdit(this, "edtCavgNoise", "12");
    edtAllowedHotPix = testEdit(this, "edtAllowedHotPix", "0");
    edtHotPixFactor = testEdit(this, "edtHotPixFactor", "10");
    edtCPRNU = testEdit(this, "edtCPRNU", "5");
    edtCavgPRNU = testEdit(this, "edtCavgPRNU", "3");
    edtCMinSN = testEdit(this, "edtCMinSN", "200");
    edtCAvgSN = testEdit(this, "edtCAvgSN", "150");
    edtOMaxNoise = testEdit(this, "edtOMaxNoise", "", true);
    edtOAvgNoise = testEdit(this, "edtOAvgNoise", "", true);
    edtOAtPixelNoise = testEdit(this, "edtOAtPixelNoise", "", true);
    edtONrHotPix = testEdit(this, "edtONrHotPix", "", true);
    edtOPRNU = testEdit(this, "edtOPRNU", "", true);
    edtOAvgPRNU = testEdit(this, "edtOAvgPRNU", "", true);
    edtOMinSN = testEdit(this, "edtOMinSN", "", true);
    edtOAtPixelSN = testEdit(this, "edtOAtPixelSN", "", true);
    edtOAvgSN = testEdit(this, "edtOAvgSN", "", true);
    panelNoise = testPanel(this, "panelNoise");
    panelHotPix = testPanel(this, "panelHotPix");
    panelPRNU = testPanel(this, "panelPRNU");
    PanelPRNU1 = testPanel(this, "PanelPRNU1");
    PanelPRNU2 = testPanel(this, "PanelPRNU2");
    PanelPRNU3 = testPanel(this, "PanelPRNU3");
    PanelSN = testPanel(this, "PanelSN");
    edtBatch = testEdit(this, "edtBatch", "test");
    edtBatch->setMaxLength(20);
    edtSeqNr = testEdit(this, "edtSeqNr", "0");
    btnDefault = testButton(this, "btnDefault", "&Default");
    btnNext = testButton(this, "btnNext", "Next");
    // Next starts disabled; FormShow and btnSaveClick enable it, and btnNextClick disables it
    // again.
    btnNext->setEnabled(false);
    btnSave = testButton(this, "btnSave", "Save");
    btnSave->setVisible(false);
    btnOK = testButton(this, "btnOK", "OK");
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    lblPRNU = new QLabel(Panel1);
    lblPRNU->setObjectName(QStringLiteral("lblPRNU"));
    btnStop = testButton(Panel1, "btnStop", "Stop");
    btnStop->setVisible(false);
    lblScans = new QLabel(this);
    lblScans->setObjectName(QStringLiteral("lblScans"));
    MainMenu1 = new QMenuBar(this);
    QMenu *menu = MainMenu1->addMenu(QStringLiteral("&Options"));
    SetDefaults1 = menu->addAction(QStringLiteral("Set Defaults"));
    SetDefaults1->setObjectName(QStringLiteral("SetDefaults1"));
    SetDefaults1->setEnabled(false);

    ChartWatts = new platform::Chart(this);
    ChartWatts->setObjectName(QStringLiteral("ChartWatts"));
    ChartWatts->bottomAxis().setTitle(QStringLiteral("Pixel number"));
    ChartWatts->leftAxis().setTitle(QStringLiteral("Standard Deviation "));
    DarkNoiseSeries = &ChartWatts->addSeries(platform::SeriesKind::Line, QStringLiteral("Dark Noise"));
    HotPixelSeries = &ChartWatts->addSeries(platform::SeriesKind::Bar, QStringLiteral("Hot Pixels"));
    HotPixelSeries->setColor(Qt::red);
    SignalNoiseSeries = &ChartWatts->addSeries(platform::SeriesKind::Line, QStringLiteral("Signal/Noise"));
    SignalNoiseSeries->setColor(Qt::darkGreen);
    ChartCounts = new platform::Chart(this);
    ChartCounts->setObjectName(QStringLiteral("ChartCounts"));
    ChartCounts->bottomAxis().setTitle(QStringLiteral("Pixel number"));
    ChartCounts->leftAxis().setTitle(QStringLiteral("A/D Counts"));
    // FormShow sets this same 0 to 16500 range again each time the dialog is prepared.
    ChartCounts->leftAxis().setMinMax(0, 16500);
    ChartCounts->setLegendVisible(false);
    CountsSeries = &ChartCounts->addSeries(platform::SeriesKind::Line, QStringLiteral("Counts"));
    FitSeries = &ChartCounts->addSeries(platform::SeriesKind::Line, QStringLiteral("Fit"));
    FitSeries->setColor(Qt::blue);

    // Layout: tests and set-ups on the left, criteria and results in the middle, charts right.
    auto *tests = new QGridLayout;
    int row = 0;
    // Puts the test button, a caption and the set-up edit in columns 0 to 2 of the current row,
    // then advances the row; rows without a button, such as "PRNU scans", are added by hand under
    // the button they belong to.
    const auto addRow = [&tests, &row, this](QWidget *a, const char *label, QWidget *b) {
        tests->addWidget(a, row, 0);
        tests->addWidget(new QLabel(QLatin1String(label), this), row, 1);
        tests->addWidget(b, row++, 2);
    };
    addRow(btnTestNoise, "Scans", edtNrNoiseScans);
    addRow(btnTestPRNU, "Averages", Edit1);
    tests->addWidget(new QLabel(QStringLiteral("PRNU scans"), this), row, 1);
    tests->addWidget(edtPRNUScans, row++, 2);
    addRow(btnHotpix, "Averages", edtHotPixAvg);
    tests->addWidget(new QLabel(QStringLiteral("Int. time [ms]"), this), row, 1);
    tests->addWidget(edtIntTimeHotPix, row++, 2);
    tests->addWidget(new QLabel(QStringLiteral("Scans"), this), row, 1);
    tests->addWidget(edtHotpixscans, row++, 2);
    addRow(btnTestSN, "Scans", edtNrSNScans);
    addRow(btnTestAll, "Light duty [%]", Edit2);
    tests->addWidget(lblScans, row++, 0, 1, 3);

    auto *criteria = new QGroupBox(QStringLiteral("Criteria"), this);
    auto *cgrid = new QGridLayout(criteria);
    // out is null only for the hot pixel factor, which has no result edit.
    const auto criteriaRow = [cgrid, criteria](int r, const char *label, QLineEdit *e, QLineEdit *out) {
        cgrid->addWidget(new QLabel(QLatin1String(label), criteria), r, 0);
        cgrid->addWidget(e, r, 1);
        if (out)
            cgrid->addWidget(out, r, 2);
    };
    criteriaRow(0, "Max. noise", edtCMaxNoise, edtOMaxNoise);
    criteriaRow(1, "Avg. noise", edtCavgNoise, edtOAvgNoise);
    cgrid->addWidget(edtOAtPixelNoise, 1, 3);
    // Column 3 holds each test's result panel beside the first row of its criteria and the "at
    // pixel" results beside the average rows; the three PRNU sub-panels share row 5.
    cgrid->addWidget(panelNoise, 0, 3);
    criteriaRow(2, "Allowed hot pixels", edtAllowedHotPix, edtONrHotPix);
    criteriaRow(3, "Hot pixel factor", edtHotPixFactor, nullptr);
    cgrid->addWidget(panelHotPix, 2, 3);
    criteriaRow(4, "Max. PRNU [%]", edtCPRNU, edtOPRNU);
    criteriaRow(5, "Avg. PRNU [%]", edtCavgPRNU, edtOAvgPRNU);
    cgrid->addWidget(panelPRNU, 4, 3);
    auto *subPanels = new QHBoxLayout;
    subPanels->addWidget(PanelPRNU1);
    subPanels->addWidget(PanelPRNU2);
    subPanels->addWidget(PanelPRNU3);
    cgrid->addLayout(subPanels, 5, 3);
    criteriaRow(6, "Min. S/N", edtCMinSN, edtOMinSN);
    criteriaRow(7, "Avg. S/N", edtCAvgSN, edtOAvgSN);
    cgrid->addWidget(edtOAtPixelSN, 7, 3);
    cgrid->addWidget(PanelSN, 6, 3);

    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(lblPRNU);
    panelLayout->addWidget(btnStop);

    auto *log = new QHBoxLayout;
    log->addWidget(new QLabel(QStringLiteral("Batch"), this));
    log->addWidget(edtBatch);
    log->addWidget(new QLabel(QStringLiteral("Nr."), this));
    log->addWidget(edtSeqNr);
    log->addWidget(btnNext);
    log->addWidget(btnSave);

    auto *left = new QVBoxLayout;
    left->addLayout(tests);
    left->addWidget(criteria);
    left->addWidget(Panel1);
    left->addLayout(log);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnDefault);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    left->addLayout(bottom);
    auto *charts = new QVBoxLayout;
    charts->addWidget(ChartWatts, 1);
    charts->addWidget(ChartCounts, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(charts, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(MainMenu1);
    outer->addLayout(body);
    resize(1100, 720);

    // Wraps a member handler in a slot that runs it through platform::RunHandler, so every button
    // below is dispatched the same way.
    const auto handler = [this](void (TDetectorTestF::*fn)()) {
        return [this, fn] { platform::RunHandler([this, fn] { (this->*fn)(); }); };
    };
    connect(btnTestNoise, &QPushButton::clicked, this, handler(&TDetectorTestF::btnTestNoiseClick));
    connect(btnTestPRNU, &QPushButton::clicked, this, handler(&TDetectorTestF::btnTestPRNUClick));
    connect(btnHotpix, &QPushButton::clicked, this, handler(&TDetectorTestF::btnHotpixClick));
    connect(btnTestSN, &QPushButton::clicked, this, handler(&TDetectorTestF::btnTestSNClick));
    connect(btnTestAll, &QPushButton::clicked, this, handler(&TDetectorTestF::btnTestAllClick));
    connect(btnDefault, &QPushButton::clicked, this, handler(&TDetectorTestF::btnDefaultClick));
    connect(btnNext, &QPushButton::clicked, this, handler(&TDetectorTestF::btnNextClick));
    connect(btnSave, &QPushButton::clicked, this, handler(&TDetectorTestF::btnSaveClick));
    connect(btnStop, &QPushButton::clicked, this, handler(&TDetectorTestF::btnStopClick));
    connect(btnOK, &QPushButton::clicked, this, handler(&TDetectorTestF::btnOKClick));
    connect(SetDefaults1, &QAction::triggered, this, handler(&TDetectorTestF::SetDefaults1Click));
    // The duty is stored only when editing finishes, not on each keystroke.
    connect(Edit2, &QLineEdit::editingFinished, this, handler(&TDetectorTestF::Edit2Exit));
    // Only the four main result panels are filtered; the PRNU sub-panels do not react to clicks.
    for (QLabel *p : {panelNoise, panelHotPix, panelPRNU, PanelSN})
        p->installEventFilter(this);

    if (!DetectorTestF)
        DetectorTestF = this;
}

TDetectorTestF::~TDetectorTestF()
{
    if (DetectorTestF == this)
        DetectorTestF = nullptr;
}

// The base filter still runs, so the click is not swallowed after the panel is reset.
bool TDetectorTestF::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a result panel returns it to the neutral colour.
    if (event->type() == QEvent::MouseButtonPress)
        for (QLabel *p : {panelNoise, panelHotPix, panelPRNU, PanelSN})
            if (watched == p)
                setPanelColour(p, {});
    return QDialog::eventFilter(watched, event);
}

// Reads the "resultColour" dynamic property; an unset or reset panel yields an invalid QColor,
// which is what neutral means here.
QColor TDetectorTestF::panelColour(const QLabel *p)
{
    return p->property("resultColour").value<QColor>();
}

// Stores the colour as a property for panelColour and btnSaveClick, and paints it; an invalid
// colour paints the parent's window colour instead, so the panel blends in.
void TDetectorTestF::setPanelColour(QLabel *p, const QColor &colour)
{
    p->setProperty("resultColour", colour);
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, colour.isValid() ? colour : p->parentWidget()->palette().color(QPalette::Window));
    p->setPalette(palette);
}

std::array<QLineEdit *, 8> TDetectorTestF::criteriaEdits() const
{
    // showCriteria pairs these with CriteriaTexts by index, so this order is the criteria record's
    // order.
    return {edtCMaxNoise, edtCavgNoise, edtAllowedHotPix, edtHotPixFactor, edtCPRNU, edtCavgPRNU, edtCMinSN, edtCAvgSN};
}

std::array<QLineEdit *, 9> TDetectorTestF::outputEdits() const
{
    return {edtOMaxNoise, edtOAvgNoise, edtOAtPixelNoise, edtONrHotPix, edtOPRNU, edtOAvgPRNU, edtOMinSN, edtOAtPixelSN, edtOAvgSN};
}

void TDetectorTestF::showCriteria(const DetectorCriteria &c)
{
    // Needs at least eight texts, one per criteria edit.
    const QStringList texts = CriteriaTexts(c);
    const auto edits = criteriaEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(texts[static_cast<qsizetype>(i)]);
}

// FitSeries is not cleared here; every panel is blanked and reset to neutral, and every result
// edit emptied.
void TDetectorTestF::clearResults()
{
    DarkNoiseSeries->clear();
    HotPixelSeries->clear();
    SignalNoiseSeries->clear();
    CountsSeries->clear();
    for (QLabel *p : {panelNoise, panelHotPix, panelPRNU, PanelPRNU1, PanelPRNU2, PanelPRNU3, PanelSN}) {
        setPanelColour(p, {});
        p->clear();
    }
    for (QLineEdit *e : outputEdits())
        e->clear();
}

// Prepares a fresh session. Run flags, run counters and scan indices are reset, with -1 meaning no
// noise or hot-pixel scan in progress. Both charts span channel 0's pixels, e.g. 2048 pixels give
// an axis from 0 to 2047, and 0 to 0 when there are none. Saturation detection is switched on in
// channel 0's settings.
void TDetectorTestF::FormShow()
{
    core::Global &g = core::global;
    m_prnuRunning = m_snRunning = m_runAll = false;
    lightOff();

    const int last = std::max<int>(g.DeviceConfigs[0].NrPixels - 1, 0);
    ChartCounts->leftAxis().setMinMax(0, 16500);
    ChartCounts->bottomAxis().setMinMax(0, last);
    ChartWatts->bottomAxis().setMinMax(0, last);
    g.MeasConfigs[0].SaturationDetection = 1;

    for (QLabel *p : {PanelPRNU1, PanelPRNU2, PanelPRNU3})
        p->setVisible(false);
    FitSeries->setVisible(false);
    FitSeries->setCurveFit(CountsSeries, 5);
    lblScans->setVisible(false);
    Panel1->setVisible(false);
    btnTestNoise->setEnabled(true);
    btnTestPRNU->setEnabled(true);
    m_noiseRuns = m_snRuns = m_prnuRuns = 0;
    m_noiseScan = m_hotPixelScan = -1;

    // Criteria are loaded before the batch folder is forced and the sequence number is chosen.
    btnDefaultClick();
    ForceFolder(g.ProgramDir + QStringLiteral("detector"));

    btnNext->setEnabled(true);
    // Clears the results, disables Next again and fills edtSeqNr with the next free number of the
    // batch.
    btnNextClick();

    const uint8_t type = testedDetectorType();
    // The duty table is reset on every show, so duties typed earlier are forgotten and Edit2 shows
    // DutyShown for the tested type.
    m_duties = DutyTable{};
    Edit2->setText(QString::number(DutyShown(type)));
    if (type == 4)
        edtIntTimeHotPix->setText(QStringLiteral("100"));
    if (const std::optional<QString> warning = GainWarning(type, g.DeviceConfigs[0].Gain[0]))
        platform::ShowMessage(*warning);
}

void TDetectorTestF::btnDefaultClick()
{
    const CriteriaTable table = LoadCriteria(CriteriaDefaults::TestWindow);
    // CriteriaRecordIndex is one-based; subtracting 1 turns it into the table index for this
    // detector type and cooler state.
    showCriteria(table[static_cast<std::size_t>(CriteriaRecordIndex(testedDetectorType(), testedWithCooler()) - 1)]);
}

// Edits the record for the current detector in the defaults dialog. The title comes from the
// dialog's name edit. On OK the values are read before the file is touched, so a conversion error
// writes nothing. An existing file is read and only this record replaced; with no file the other
// records start value-initialised.
void TDetectorTestF::SetDefaults1Click()
{
    TDetectorDefaultsF *dialog = DetectorDefaultsF;
    if (!dialog)
        return;
    dialog->FormShow();
    if (platform::ShowModal(dialog, dialog->Edit1->text()) != platform::mrOk)
        return;
    const DetectorCriteria values = dialog->values();
    const QString path = CriteriaFilePath();
    CriteriaTable table{};
    if (kit::FileExists(path))
        table = ReadCriteriaFile(path);
    table[static_cast<std::size_t>(CriteriaRecordIndex(testedDetectorType(), testedWithCooler()) - 1)] = values;
    WriteCriteriaFile(path, table);
    showCriteria(values);
}

// Covers the whole detector; with no pixels both start and stop are 0.
void TDetectorTestF::setRange()
{
    core::MeasConfig &m = core::global.MeasConfigs[0];
    m.StartPixel = 0;
    m.StopPixel = static_cast<uint16_t>(std::max<int>(core::global.DeviceConfigs[0].NrPixels - 1, 0));
}

// Writes the time to channel 0's settings and shows it, rounded to decimals, in the main window's
// integration time edit.
void TDetectorTestF::setIntegrationTime(float ms, int decimals)
{
    core::global.MeasConfigs[0].IntegrationTime = ms;
    core::MainUi().setText(ui::EditIntTime, kit::FixedText(ms, decimals));
}

void TDetectorTestF::setAverages(uint32_t averages)
{
    core::global.MeasConfigs[0].NrOfAverages = averages;
    core::MainUi().setText(ui::editAverage, QString::number(averages));
}

// Times are in ms, as setIntegrationTime takes them: 0.6 for type 4, 0.25 for types 5 to 7,
// otherwise channel 0's minimum.
float TDetectorTestF::lightIntegrationTime() const
{
    switch (testedDetectorType()) {
    case 4: return 0.6f;
    case 5: case 6: case 7: return 0.25f;
    default: return core::MinIntegrationTime(0);
    }
}

void TDetectorTestF::lightOn()
{
    const uint8_t type = testedDetectorType();
    // The duty comes from m_duties for the tested type, which Edit2Exit fills.
    platform::QVX_SetPwmOut(handle0(), kLight, type == 4 ? kCooledLightHertz : kLightHertz, m_duties.dutyFor(type));
}

// Dark noise set-up: closed shutter, light off, channel 0's minimum time and a single average. A
// bad scan count throws after the shutter and light are already set, leaving m_noiseScan as it
// was; otherwise scan index 0 marks the run as started and PRNU stays disabled.
void TDetectorTestF::btnTestNoiseClick()
{
    setPanelColour(panelNoise, {});
    setRange();
    setIntegrationTime(core::MinIntegrationTime(0), 2);
    ++m_noiseRuns;
    btnTestPRNU->setEnabled(false);
    shutter(0);
    lightOff();
    const int scans = scanCount(edtNrNoiseScans);
    setAverages(1);
    lblScans->setText(QStringLiteral("0 of ") + QString::number(scans));
    lblScans->setVisible(true);
    m_noiseScan = 0;
    DarkNoiseSeries->clear();
}

// Opens the shutter and lights the detector at the short light time. Averages below 1 become 1,
// e.g. "0" gives 1, and unreadable text throws after the shutter is already open. lblPRNU sits in
// Panel1, which this handler leaves hidden.
void TDetectorTestF::btnTestPRNUClick()
{
    shutter(1);
    setRange();
    const int averages = kit::StrToInt(Edit1->text());
    setAverages(static_cast<uint32_t>(std::max(averages, 1)));
    setIntegrationTime(lightIntegrationTime(), 2);
    lightOn();
    ++m_prnuRuns;
    for (QLabel *p : {panelPRNU, PanelPRNU1, PanelPRNU2, PanelPRNU3}) {
        setPanelColour(p, {});
        p->clear();
    }
    btnTestNoise->setEnabled(false);
    lblPRNU->setText(QStringLiteral("PRNU = "));
    FitSeries->setVisible(true);
    m_prnuRunning = true;
}

// Dark set-up with the typed averages and integration time. Typed text that channel 0 cannot take
// is reported, and the edit is reset to the time already in use, e.g. "abc" is replaced by that
// time with 2 decimals.
void TDetectorTestF::btnHotpixClick()
{
    shutter(0);
    lightOff();
    setRange();
    const int averages = kit::StrToInt(edtHotPixAvg->text());
    setAverages(static_cast<uint32_t>(std::max(averages, 1)));
    // A time the detector cannot take is told, and the test keeps the time in use, which the edit
    // then shows.
    const kit::TypedValue ms = kit::ReadTyped(edtIntTimeHotPix->text(), core::IntegrationTimeRule(0));
    if (ms.taken()) {
        setIntegrationTime(static_cast<float>(ms.value), 2);
    } else {
        core::TellTyped(ms, edtIntTimeHotPix, false);
        edtIntTimeHotPix->setText(kit::FixedText(core::global.MeasConfigs[0].IntegrationTime, 2));
    }
    shutter(0);
    lightOff();
    setPanelColour(panelHotPix, {});
    Panel1->setVisible(false);
    m_hotPixelScan = 0;
    // A readable factor below 3 is raised to "3", e.g. "2.5" becomes "3"; unreadable text is left
    // as typed.
    const kit::TypedValue factor = kit::ReadTyped(edtHotPixFactor->text(), kit::FieldRule::Single());
    if (factor.taken() && factor.value < 3)
        edtHotPixFactor->setText(QStringLiteral("3"));
}

void TDetectorTestF::btnTestSNClick()
{
    setRange();
    // Called only to cap the edit at 200; the returned count is not used.
    scanCount(edtNrSNScans);
    setAverages(1);
    setPanelColour(PanelSN, {});
    // During Run All the light is left as it is rather than switched on here.
    if (!m_runAll)
        lightOn();
    setIntegrationTime(lightIntegrationTime(), 2);
    lblScans->setText(QStringLiteral("Optimizing SN intensity"));
    lblScans->setVisible(true);
    ++m_snRuns;
    btnTestPRNU->setEnabled(false);
    shutter(1);
    m_snRunning = true;
    SignalNoiseSeries->clear();
}

// Clears everything, marks Run All and starts only the noise test; no later test is started in
// this handler.
void TDetectorTestF::btnTestAllClick()
{
    clearResults();
    m_runAll = true;
    btnTestNoiseClick();
}

// Returns true, after telling the user, when BatchNameSafe rejects the batch text.
bool TDetectorTestF::batchRefused() const
{
    if (BatchNameSafe(edtBatch->text()))
        return false;
    platform::MessageDlg(QStringLiteral("The batch \"%1\" cannot name a folder: leave out path separators and \"..\"")
                             .arg(edtBatch->text()),
                         platform::MsgDlgType::Error, platform::mbOK);
    return true;
}

QString TDetectorTestF::batchFolder(bool make) const
{
    // The folder is the share folder, then the detector's log name, then the batch name.
    const QString detector = kit::JoinPath(DetectorShareFolder(), DetectorLogName(testedDetectorType(), testedWithCooler()));
    const QString batch = kit::JoinPath(detector, edtBatch->text());
    if (make)
        ForceFolder(batch);
    return batch;
}

// Results are cleared and Next disabled even when the batch is refused.
void TDetectorTestF::btnNextClick()
{
    clearResults();
    btnNext->setEnabled(false);
    if (batchRefused())
        return;
    QString text = edtSeqNr->text();
    kit::NormalizeExpressionText(text);
    double number = 0;
    // Text that is not a finite number within ±1e9 goes through StrToInt, so the same conversion
    // error as elsewhere is raised.
    if (!kit::TryReadNumber(text, number) || !std::isfinite(number) || std::abs(number) > 1e9)
        kit::StrToInt(text);  // the conversion error
    // The typed number, truncated (e.g. "12.7" gives 12), is the start of the search for a free
    // number in the batch folder, which is not created here.
    const int s = NextFreeSequence(batchFolder(false), edtBatch->text(), static_cast<int>(std::trunc(number)));
    edtSeqNr->setText(SequenceText(s));
}

// Logs the current detector. The picture name is batch plus sequence text plus ".jpg", e.g. "test"
// and "12" give "test12.jpg", checked again as a file-name part.
void TDetectorTestF::btnSaveClick()
{
    if (batchRefused())
        return;
    const QString batch = edtBatch->text();
    const QString picture = batch + edtSeqNr->text() + QStringLiteral(".jpg");
    if (!kit::IsSafeFileNamePart(picture) || picture.contains(QLatin1String(".."))) {
        platform::MessageDlg(QStringLiteral("\"%1\" cannot name a picture").arg(picture), platform::MsgDlgType::Error,
                             platform::mbOK);
        return;
    }
    float volts = 0;
    platform::QVX_GetAnalogIn(handle0(), platform::QVX_AIN_BOARD_THERMISTOR, volts);
    const double board = core::BoardTemperature(volts);
    // -999 is logged as the detector temperature unless the detector is type 4 with its cooler on.
    double detector = -999;
    if (testedDetectorType() == 4 && testedWithCooler()) {
        float v = 0;
        platform::QVX_GetAnalogIn(handle0(), platform::QVX_AIN_DETECTOR_THERMISTOR, v);
        detector = core::DetectorTemperature(0, v);
    }
    // The dialog is grabbed before any file is written, so the picture shows the results as they
    // stand.
    const QImage image = grab().toImage();

    const QString folder = batchFolder(true);
    const QString log = kit::JoinPath(folder, batch + QStringLiteral(".txt"));
    // Rewritten whole, so that a failing disk leaves the log as it was.
    QStringList lines = kit::FileExists(log) ? kit::ReadTextLines(log) : QStringList{DetectorLogHeader(), QString()};
    DetectorLogEntry entry;
    const QDateTime now = kit::Now();
    entry.date = kit::DateToStr(now.date());
    entry.time = kit::TimeToStr(now.time());
    entry.picture = picture;
    entry.values = {edtOAvgNoise->text(), edtOMaxNoise->text(), edtOAvgPRNU->text(), edtOPRNU->text(),
                    edtOAvgSN->text(), edtOMinSN->text(), edtHotPixFactor->text(), edtONrHotPix->text()};
    // A visible single PRNU panel gives the word; otherwise the word is built from the three
    // sub-panels.
    const QString prnu = panelPRNU->isVisibleTo(this)
                             ? ResultWord(panelColour(panelPRNU), ResultPanel::PrnuOrSn)
                             : PrnuWord({panelColour(PanelPRNU1), panelColour(PanelPRNU2), panelColour(PanelPRNU3)});
    entry.words = {ResultWord(panelColour(panelNoise), ResultPanel::Noise),
                   ResultWord(panelColour(panelHotPix), ResultPanel::HotPixels), prnu,
                   ResultWord(panelColour(PanelSN), ResultPanel::PrnuOrSn)};
    entry.detector = DetectorLogName(testedDetectorType(), testedWithCooler());
    entry.boardTemperature = board;
    entry.detectorTemperature = detector;
    lines << DetectorLogLine(entry);
    kit::WriteTextLines(log, lines);

    // Written after the log, at JPEG quality 90; Next is enabled only once both writes have
    // returned.
    kit::WriteFileBytes(kit::JoinPath(folder, picture), platform::EncodeJpeg(image, 90));
    btnNext->setEnabled(true);
}

void TDetectorTestF::btnStopClick()
{
    // Only the main window's averages text is reset to 1; channel 0's settings keep their
    // averages.
    core::MainUi().setText(ui::editAverage, QStringLiteral("1"));
    Panel1->setVisible(false);
    btnTestNoise->setEnabled(true);
    btnTestPRNU->setEnabled(true);
}

void TDetectorTestF::btnOKClick()
{
    done(platform::mrOk);
}

void TDetectorTestF::Edit2Exit()
{
    // Clamped to 0–100, e.g. "150" stores 100; unreadable text throws before anything is stored.
    const int duty = std::clamp(kit::StrToInt(Edit2->text()), 0, 100);
    m_duties.store(testedDetectorType(), static_cast<uint8_t>(duty));
}

} // namespace service
