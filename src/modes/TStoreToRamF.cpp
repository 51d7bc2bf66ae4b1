#include "modes/TStoreToRamF.h"

#include "core/acquisition/scanready.h"
#include "core/acquisition/startstop.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "platform/winmsg.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace modes {

TStoreToRamF *StoreToRamF = nullptr;

namespace {

using core::global;

const QString kFirmwareMessage =
    QStringLiteral("The Store To Ram application needs firmware version 20 or later!\r"
                   "You can verify your firmware version in the aboutbox.\r"
                   "Please update your firmware. You can download a utility from our\r"
                   "website to perform the update. Please note that you need a PC with\r"
                   "a serial port and the correct cable to do this.");

QLineEdit *namedEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QCheckBox *namedBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QGroupBox *group(QWidget *parent, const QString &caption)
{
    return new QGroupBox(caption, parent);
}

// A group of a lower and an upper edit with their unit.
QGroupBox *rangeGroup(QWidget *parent, const QString &caption, QLineEdit *lower, QLineEdit *upper, const QString &unit)
{
    QGroupBox *box = group(parent, caption);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Lower"), box), 0, 0);
    grid->addWidget(lower, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Upper"), box), 1, 0);
    grid->addWidget(upper, 1, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, box), 0, 2, 2, 1);
    return box;
}

// A read-only edit with its caption above it and its unit beside it.
QWidget *captioned(QWidget *parent, const QString &caption, QLineEdit *edit, const QString &unit)
{
    auto *w = new QWidget(parent);
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(caption, w), 0, 0, 1, 2);
    grid->addWidget(edit, 1, 0);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, w), 1, 1);
    return w;
}

platform::Chart *chart2D(QWidget *parent, const char *name, const QString &bottomTitle, platform::ChartSeries *&series)
{
    auto *chart = new platform::Chart(parent);
    chart->setObjectName(QLatin1String(name));
    chart->setLegendVisible(false);
    chart->bottomAxis().setTitle(bottomTitle);
    chart->leftAxis().setTitle(QStringLiteral("Counts"));
    chart->leftAxis().setMinMax(0, 17000);
    series = &chart->addSeries(platform::SeriesKind::FastLine);
    series->setColor(Qt::red);
    return chart;
}

QScrollBar *scanBar(QWidget *parent, const char *name)
{
    auto *bar = new QScrollBar(Qt::Vertical, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setSingleStep(1);
    bar->setPageStep(SeriesView::PageStep);
    bar->setVisible(false);
    return bar;
}

ViewRange rangeOf(const platform::ChartAxis &axis)
{
    return {axis.minimum(), axis.maximum()};
}

void setBar(QScrollBar *bar, const SeriesView::ScrollBar &state)
{
    const QSignalBlocker block(bar);
    bar->setRange(state.min, state.max);
    bar->setValue(state.position);
    bar->setSliderPosition(state.position);
    bar->setVisible(state.visible);
}

} // namespace

TStoreToRamF::TStoreToRamF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StoreToRamF"));
    setWindowTitle(QStringLiteral("Store To Ram Application"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    // --- the run and the surface's view: the column on the left ---
    ChanSelectBox = new QComboBox(this);
    ChanSelectBox->setObjectName(QStringLiteral("ChanSelectBox"));
    EdtIntTime = namedEdit(this, "EdtIntTime");
    NrofRamscans = namedEdit(this, "NrofRamscans");
    StartButton1 = new QPushButton(QStringLiteral("Start"), this);
    StartButton1->setObjectName(QStringLiteral("StartButton1"));
    StopButton1 = new QPushButton(QStringLiteral("Stop"), this);
    StopButton1->setObjectName(QStringLiteral("StopButton1"));
    InvertDepthBox = namedBox(this, "InvertDepthBox", QStringLiteral("Invert Depth Axis"));
    InvertXBox = namedBox(this, "InvertXBox", QStringLiteral("Invert X Axis"));
    SwapBox = namedBox(this, "SwapBox", QStringLiteral("Transpose Axes"));
    FullYBox = namedBox(this, "FullYBox", QStringLiteral("Autoscale Y Axis"));
    FullYBox->setChecked(true);
    EdtLowWav = namedEdit(this, "EdtLowWav");
    EdtUpWav = namedEdit(this, "EdtUpWav");
    EdtLowTime = namedEdit(this, "EdtLowTime");
    EdtUpTime = namedEdit(this, "EdtUpTime");
    EdtLowCount = namedEdit(this, "EdtLowCount");
    EdtUpCount = namedEdit(this, "EdtUpCount");
    ZoomBtn = new QPushButton(QStringLiteral("Zoom"), this);
    ZoomBtn->setObjectName(QStringLiteral("ZoomBtn"));
    UnzoomBtn = new QPushButton(QStringLiteral("Unzoom"), this);
    UnzoomBtn->setObjectName(QStringLiteral("UnzoomBtn"));

    auto *controls = new QWidget(this);
    controls->setFixedWidth(210);
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *channel = group(controls, QStringLiteral("Select Channel"));
    (new QVBoxLayout(channel))->addWidget(ChanSelectBox);
    QGroupBox *intTime = group(controls, QStringLiteral("Select Integration Time"));
    auto *intTimeRow = new QHBoxLayout(intTime);
    intTimeRow->addWidget(EdtIntTime);
    intTimeRow->addWidget(new QLabel(QStringLiteral("ms"), intTime));
    QGroupBox *scans = group(controls, QStringLiteral("Requested # Scans to Ram"));
    (new QVBoxLayout(scans))->addWidget(NrofRamscans);
    QGroupBox *measurement = group(controls, QStringLiteral("Measurement"));
    auto *buttons = new QHBoxLayout(measurement);
    buttons->addWidget(StartButton1);
    buttons->addWidget(StopButton1);
    QGroupBox *adjust = group(controls, QStringLiteral("Adjust View"));
    auto *boxes = new QVBoxLayout(adjust);
    for (QCheckBox *box : {InvertDepthBox, InvertXBox, SwapBox, FullYBox})
        boxes->addWidget(box);
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(ZoomBtn);
    zoomRow->addWidget(UnzoomBtn);
    for (QWidget *w : std::initializer_list<QWidget *>{
             channel, intTime, scans, measurement, adjust,
             rangeGroup(controls, QStringLiteral("Select Wavelength Range"), EdtLowWav, EdtUpWav, QStringLiteral("nm")),
             rangeGroup(controls, QStringLiteral("Select Time Range"), EdtLowTime, EdtUpTime, QStringLiteral("ms")),
             rangeGroup(controls, QStringLiteral("Select Counts Range"), EdtLowCount, EdtUpCount, {})})
        column->addWidget(w);
    column->addLayout(zoomRow);
    column->addStretch();

    // --- the surface ---
    Chart_3D = new platform::SurfaceChart(this);
    Chart_3D->setObjectName(QStringLiteral("Chart_3D"));
    Chart_3D->setChart3DPercent(45);
    Chart_3D->setBackgroundColor(palette().color(QPalette::Window));
    Chart_3D->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    Chart_3D->leftAxis().setTitle(QStringLiteral("Counts"));
    Chart_3D->depthAxis().setTitle(QStringLiteral("Time [ms]"));
    Series1 = &Chart_3D->series();
    Series1->setColorRange(Qt::red, Qt::yellow);
    Series1->setPenStyle(platform::PenStyle::Dot);
    QGroupBox *surface = group(this, QStringLiteral("3D Graph"));
    (new QVBoxLayout(surface))->addWidget(Chart_3D);

    // --- the spectrum and the trace ---
    Chart_2D1 = chart2D(this, "Chart_2D1", QStringLiteral("Wavelength [nm]"), FastLineSeries1);
    ScrollBar1 = scanBar(this, "ScrollBar1");
    EdtMeasNum = namedEdit(this, "EdtMeasNum", true);
    EdtDeltaTime = namedEdit(this, "EdtDeltaTime", true);
    In3D1 = namedBox(this, "In3D1", QStringLiteral("3D"));
    Chart_2D2 = chart2D(this, "Chart_2D2", QStringLiteral("Time [ms]"), FastLineSeries2);
    ScrollBar2 = scanBar(this, "ScrollBar2");
    edtpixel = namedEdit(this, "edtpixel", true);
    edtwavelength = namedEdit(this, "edtwavelength", true);
    In3D2 = namedBox(this, "In3D2", QStringLiteral("3D"));

    auto chartGroup = [this](const QString &caption, platform::Chart *chart, QScrollBar *bar,
                             std::initializer_list<QWidget *> beside) {
        QGroupBox *box = group(this, caption);
        auto *row = new QHBoxLayout(box);
        row->addWidget(chart, 1);
        row->addWidget(bar);
        auto *side = new QVBoxLayout;
        for (QWidget *w : beside)
            side->addWidget(w);
        side->addStretch();
        row->addLayout(side);
        return box;
    };
    QGroupBox *spectrum = chartGroup(QStringLiteral("2D Counts vs Wavelength"), Chart_2D1, ScrollBar1,
                                     {captioned(this, QStringLiteral("Measurement #"), EdtMeasNum, {}),
                                      captioned(this, QStringLiteral("Time since start"), EdtDeltaTime, QStringLiteral("ms")),
                                      In3D1});
    QGroupBox *trace = chartGroup(QStringLiteral("2D Counts vs Time"), Chart_2D2, ScrollBar2,
                                  {captioned(this, QStringLiteral("Pixel #"), edtpixel, {}),
                                   captioned(this, QStringLiteral("Wavelength"), edtwavelength, QStringLiteral("nm")),
                                   In3D2});
    for (QLineEdit *edit : {EdtMeasNum, EdtDeltaTime, edtpixel, edtwavelength})
        edit->setFixedWidth(80);

    auto *charts = new QVBoxLayout;
    charts->addWidget(surface, 3);
    auto *lower = new QHBoxLayout;
    lower->addWidget(spectrum);
    lower->addWidget(trace);
    charts->addLayout(lower, 2);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(controls);
    layout->addLayout(charts, 1);
    resize(1180, 860);

    auto run = [](auto handler) { return [handler] { platform::RunHandler(handler); }; };
    connect(StartButton1, &QPushButton::clicked, this, run([this] { StartButton1Click(); }));
    connect(StopButton1, &QPushButton::clicked, this, run([this] { StopButton1Click(); }));
    connect(ZoomBtn, &QPushButton::clicked, this, run([this] { ZoomBtnClick(); }));
    connect(UnzoomBtn, &QPushButton::clicked, this, run([this] { UnzoomBtnClick(); }));
    connect(SwapBox, &QCheckBox::clicked, this, run([this] { SwapBoxClick(); }));
    connect(FullYBox, &QCheckBox::clicked, this, run([this] { FullYBoxClick(); }));
    connect(InvertDepthBox, &QCheckBox::clicked, this, run([this] { InvertDepthBoxClick(); }));
    connect(InvertXBox, &QCheckBox::clicked, this, run([this] { InvertXBoxClick(); }));
    connect(In3D1, &QCheckBox::clicked, this, run([this] { In3D1Click(); }));
    connect(In3D2, &QCheckBox::clicked, this, run([this] { In3D1Click(); }));
    connect(ChanSelectBox, &QComboBox::activated, this, run([this] { ChanSelectBoxChange(); }));
    connect(Chart_2D1, &platform::Chart::zoomed, this, run([this] { Chart_2D1Zoom(); }));
    connect(Chart_2D1, &platform::Chart::undoZoomed, this, run([this] { Chart_2D1UndoZoom(); }));
    connect(Chart_2D2, &platform::Chart::zoomed, this, run([this] { Chart_2D2Zoom(); }));
    connect(Chart_2D2, &platform::Chart::undoZoomed, this, run([this] { Chart_2D2UndoZoom(); }));
    connect(ScrollBar1, &QScrollBar::actionTriggered, this, [this](int action) {
        platform::RunHandler([&] { ScrollBar1Scroll(ScrollCodeOf(action), ScrollBar1->sliderPosition()); });
    });
    connect(ScrollBar2, &QScrollBar::actionTriggered, this, [this](int action) {
        platform::RunHandler([&] { ScrollBar2Scroll(ScrollCodeOf(action), ScrollBar2->sliderPosition()); });
    });
    connect(Chart_3D, &platform::SurfaceChart::afterDraw, this, [this](QPainter *p) { Chart_3DAfterDraw(p); });

    if (!StoreToRamF)
        StoreToRamF = this;
}

TStoreToRamF::~TStoreToRamF()
{
    if (StoreToRamF == this)
        StoreToRamF = nullptr;
}

bool TStoreToRamF::event(QEvent *e)
{
    if (const auto *m = platform::AsWindowMessage(e)) {
        if (m->message == platform::WM_STORETORAM && m->wParam == 0)
            platform::RunHandler([this] { OnStoreToRam(); });
        return true;
    }
    return QDialog::event(e);
}

void TStoreToRamF::showEvent(QShowEvent *event)
{
    // Restoring a minimised window is no new showing.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TStoreToRamF::closeEvent(QCloseEvent *event)
{
    platform::RunHandler([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TStoreToRamF::reject()
{
    close();
}

// --- binding ---------------------------------------------------------------------------------------

void TStoreToRamF::takeChartAxes()
{
    m_view.setSpectrumAxes(rangeOf(Chart_2D1->bottomAxis()), rangeOf(Chart_2D1->leftAxis()));
    m_view.setTraceAxes(rangeOf(Chart_2D2->bottomAxis()), rangeOf(Chart_2D2->leftAxis()));
}

void TStoreToRamF::apply()
{
    const unsigned changes = m_view.takeChanges();
    if (changes & SeriesView::SpectrumChanged) {
        const SeriesView::Curve &c = m_view.spectrum().curve;
        FastLineSeries1->setData(c.x, c.y);
        EdtMeasNum->setText(m_view.measNumText());
        EdtDeltaTime->setText(m_view.scanCoordinateText());
    }
    if (changes & SeriesView::TraceChanged) {
        const SeriesView::Curve &c = m_view.trace().curve;
        FastLineSeries2->setData(c.x, c.y);
        Chart_2D2->bottomAxis().setTitle(m_view.trace().bottomTitle);
        edtpixel->setText(m_view.pixelText());
        edtwavelength->setText(m_view.wavelengthText());
    }
    if (changes & SeriesView::SpectrumAxesChanged) {
        Chart_2D1->bottomAxis().setMinMax(m_view.spectrum().bottom.min, m_view.spectrum().bottom.max);
        Chart_2D1->leftAxis().setMinMax(m_view.spectrum().left.min, m_view.spectrum().left.max);
    }
    if (changes & SeriesView::TraceAxesChanged) {
        Chart_2D2->bottomAxis().setMinMax(m_view.trace().bottom.min, m_view.trace().bottom.max);
        Chart_2D2->leftAxis().setMinMax(m_view.trace().left.min, m_view.trace().left.max);
    }
    if (changes & SeriesView::SurfaceChanged) {
        const SeriesView::SurfaceView &s = m_view.surface();
        Series1->setPoints(s.points);
        Chart_3D->bottomAxis().setMinMax(s.bottom.min, s.bottom.max);
        Chart_3D->bottomAxis().setTitle(s.bottomTitle);
        Chart_3D->depthAxis().setMinMax(s.depth.min, s.depth.max);
        Chart_3D->depthAxis().setTitle(s.depthTitle);
        Chart_3D->leftAxis().setMinMax(s.left.min, s.left.max);
        const SeriesView::RangeTexts &t = m_view.rangeTexts();
        EdtLowWav->setText(t.lowWav);
        EdtUpWav->setText(t.upWav);
        EdtLowTime->setText(t.lowTime);
        EdtUpTime->setText(t.upTime);
        EdtLowCount->setText(t.lowCount);
        EdtUpCount->setText(t.upCount);
    }
    if (changes & SeriesView::ScrollBarsChanged) {
        setBar(ScrollBar1, m_view.scanBar());
        setBar(ScrollBar2, m_view.pixelBar());
    }
    if (changes & SeriesView::OverlayChanged)
        Chart_3D->requestReplot();
}

// --- showing and closing -----------------------------------------------------------------------

void TStoreToRamF::FormShow()
{
    const core::Global &g = global;
    DefaultMaxCount = g.HighResAdc ? 66000 : 17000;
    m_view.setDefaultMaxCount(DefaultMaxCount);
    ChanSelectBox->clear();
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        ChanSelectBox->addItem(g.ChannelNames[ch]);
    ChanSelectBox->setCurrentIndex(ChanSelectBox->count() > 0 ? 0 : -1);
    NrofRamscans->setText(kit::Format(QStringLiteral("%7d"), {100}));
    EdtIntTime->setText(kit::Format(QStringLiteral("%7.2f"), {g.MeasConfigs[0].IntegrationTime}));
}

void TStoreToRamF::ChanSelectBoxChange()
{
    const int ch = ChanSelectBox->currentIndex();
    if (ch >= 0 && ch < core::MaxChannels)
        EdtIntTime->setText(kit::Format(QStringLiteral("%7.2f"), {global.MeasConfigs[ch].IntegrationTime}));
}

void TStoreToRamF::FormClose()
{
    core::Global &g = global;
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        g.MeasConfigs[ch].StoreToRam = 0;
        if (const int32_t r = platform::QVX_PrepareMeasure(g.DeviceHandles[ch], g.MeasConfigs[ch]))
            platform::ShowMessage(QStringLiteral("error in PrepareMeasure, code ") + QString::number(r));
    }
    core::MainUi().setEnabled(ui::StartStopbutton, true);
}

// --- the run -----------------------------------------------------------------------------------

void TStoreToRamF::StartButton1Click()
{
    core::Global &g = global;
    RamChannel = ChanSelectBox->currentIndex();
    if (RamChannel < 0 || RamChannel >= core::MaxChannels || g.ChannelActive[RamChannel] != 1)
        return;
    const int32_t handle = g.DeviceHandles[RamChannel];

    platform::VersionText fpga{}, firmware{}, library{};
    if (platform::QVX_GetVersionInfo(handle, fpga, firmware, library) != 0) {
        platform::ShowMessage(QStringLiteral("Error in QVX_GetVersionInfo"));
        std::fill(std::begin(firmware), std::end(firmware), '\0');
    }
    const std::optional<int> version = FirmwareVersionOf(firmware);
    if (!version || *version < StoreToRamFirmware) {
        platform::MessageDlg(kFirmwareMessage, platform::MsgDlgType::Error, platform::mbOK);
        return;
    }

    // The count is settled before anything is ended, disabled or armed.
    int scans = kit::StrToInt(NrofRamscans->text());
    if (scans < 1) {
        platform::ShowMessage(QStringLiteral("The minimum number of scans is 1 !"));
        return;
    }
    if (scans > MaxStoreToRamScans) {
        platform::ShowMessage(QStringLiteral("The maximum number of scans is 65504 !"));
        NrofRamscans->setText(kit::Format(QStringLiteral("%7d"), {MaxStoreToRamScans}));
        scans = MaxStoreToRamScans;
    }
    core::MeasConfig &config = g.MeasConfigs[RamChannel];
    const int startPixel = config.StartPixel;
    const int stopPixel = config.StopPixel;
    if (!AllocateStoreToRamBuffers(scans, stopPixel - startPixel + 1)) {
        // The previous block is gone with its rows: the charts empty.
        m_view.expectSeries();
        m_view.seriesArrived();
        apply();
        platform::ShowMessage(QStringLiteral("Not enough memory!"));
        return;
    }
    m_source.setRun(RamChannel, startPixel);
    m_view.setPixelRange(startPixel, stopPixel);
    m_view.expectSeries();
    apply();
    core::SetStoreToRamWindow(this);

    // A time series ends as its Exit ends it; a measurement through the Start/Stop command.
    if (g.TimeSeriesRunning)
        core::CallHook(core::hooks.StopTimeSeries);
    if (core::StartStopShowsStop())
        core::StartStopbuttonClick(false);
    core::MainUi().setEnabled(ui::StartStopbutton, false);
    StartButton1->setEnabled(false);

    if (const std::optional<double> time = ReadTypedNumber(EdtIntTime->text()))
        config.IntegrationTime = static_cast<float>(*time);
    config.NrOfAverages = 1;
    config.StoreToRam = static_cast<uint16_t>(scans);
    if (const int32_t r = platform::QVX_PrepareMeasure(handle, config))
        platform::ShowMessage(QStringLiteral("Error in QVX_PrepareMeasData, code ") + QString::number(r));

    const int32_t r = platform::QVX_Measure(handle, core::MainWindowHandle(), 1);
    if (r == -1)
        platform::ShowMessage(QStringLiteral("Meas.Status: invalid parameter"));
    else if (r != 0)
        platform::ShowMessage(QStringLiteral("Meas.Status: start failed, code: ") + QString::number(r));
}

void TStoreToRamF::StopButton1Click()
{
    core::Global &g = global;
    const int ch = std::clamp<int>(RamChannel, 0, core::MaxChannels - 1);
    const int32_t handle = g.DeviceHandles[ch];
    if (const int32_t r = platform::QVX_StopMeasure(handle))
        platform::ShowMessage(QStringLiteral("error in QVX_StopMeasure, code ") + QString::number(r));
    g.MeasConfigs[ch].StoreToRam = 0;
    if (const int32_t r = platform::QVX_PrepareMeasure(handle, g.MeasConfigs[ch]))
        platform::ShowMessage(QStringLiteral("error in PrepareMeasure, code ") + QString::number(r));
    StartButton1->setEnabled(true);
}

void TStoreToRamF::OnStoreToRam()
{
    const int count = m_source.count();
    NrofRamscans->setText(kit::Format(QStringLiteral("%7d"), {count}));
    if (count > 0)
        global.StoreToRamStartTime = global.StoreToRamTimestamps[0];
    m_view.seriesArrived();
    apply();
    StartButton1->setEnabled(true);
}

// --- the view ----------------------------------------------------------------------------------

void TStoreToRamF::ScrollBar1Scroll(ScrollCode code, int trackPosition)
{
    m_view.scrollScan(code, trackPosition);
    apply();
}

void TStoreToRamF::ScrollBar2Scroll(ScrollCode code, int trackPosition)
{
    m_view.scrollPixel(code, trackPosition);
    apply();
}

void TStoreToRamF::Chart_2D1Zoom()
{
    takeChartAxes();
    m_view.spectrumZoomed(rangeOf(Chart_2D1->bottomAxis()), rangeOf(Chart_2D1->leftAxis()));
    apply();
}

void TStoreToRamF::Chart_2D1UndoZoom()
{
    takeChartAxes();
    m_view.spectrumUndoZoom();
    apply();
}

void TStoreToRamF::Chart_2D2Zoom()
{
    takeChartAxes();
    m_view.traceZoomed(rangeOf(Chart_2D2->bottomAxis()), rangeOf(Chart_2D2->leftAxis()));
    apply();
}

void TStoreToRamF::Chart_2D2UndoZoom()
{
    takeChartAxes();
    m_view.traceUndoZoom();
    apply();
}

void TStoreToRamF::ZoomBtnClick()
{
    m_view.setTransposed(SwapBox->isChecked());
    m_view.setAutoscale(FullYBox->isChecked());
    m_view.zoom({EdtLowWav->text(), EdtUpWav->text(), EdtLowTime->text(), EdtUpTime->text(), EdtLowCount->text(),
                 EdtUpCount->text()});
    apply();
}

void TStoreToRamF::UnzoomBtnClick()
{
    takeChartAxes();
    m_view.setTransposed(SwapBox->isChecked());
    m_view.setAutoscale(FullYBox->isChecked());
    m_view.unzoom();
    apply();
}

void TStoreToRamF::SwapBoxClick()
{
    ZoomBtnClick();
}

void TStoreToRamF::FullYBoxClick()
{
    ZoomBtnClick();
}

void TStoreToRamF::InvertDepthBoxClick()
{
    Chart_3D->depthAxis().setInverted(InvertDepthBox->isChecked());
}

void TStoreToRamF::InvertXBoxClick()
{
    Chart_3D->bottomAxis().setInverted(InvertXBox->isChecked());
}

void TStoreToRamF::In3D1Click()
{
    m_view.setSpectrumOverlay(In3D1->isChecked());
    m_view.setTraceOverlay(In3D2->isChecked());
    apply();
}

void TStoreToRamF::Chart_3DAfterDraw(QPainter *painter)
{
    if (!m_view.loaded())
        return;
    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine));
    auto draw = [&](const std::vector<platform::SurfacePoint> &line) {
        QPolygonF screen;
        for (const platform::SurfacePoint &p : line) {
            double y = Chart_3D->leftAxis().calcPositionF(p.y);
            // Far above the top (or below the picture) is drawn at the top.
            if (y < 0 || y > 10000)
                y = 0;
            screen << Chart_3D->calc3DPos(Chart_3D->bottomAxis().calcPositionF(p.x), y,
                                          Chart_3D->depthAxis().calcPositionF(p.z));
        }
        painter->drawPolyline(screen);
    };
    draw(m_view.traceOverlay());
    draw(m_view.spectrumOverlay());
}

} // namespace modes
