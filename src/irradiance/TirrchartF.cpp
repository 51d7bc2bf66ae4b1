// The irradiance chart window: its controls and layout, the set-up of a run with its unit list and
// diagram, the tool bar and edits, and the window's own events.
#include "irradiance/TirrchartF.h"

#include "core/acquisition/autointtime.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TIrrChartInfoF.h"
#include "irradiance/TirrSettingsForm.h"
#include "mainwindow/chart/mainchart.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/fontscale.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tickclock.h"
#include "state/cie/cietables.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace irradiance {

// The window the irradiance code reaches through this pointer. The constructor sets it only when
// it is still null, so the first window made keeps it. The destructor clears it only if it points
// at that window.
TirrchartF *irrchartF = nullptr;

using core::global;

namespace {

// The graph sizes in pixels, placed by hand inside "graphs". The counts chart sits below the small
// irradiance graph at y = 209 + 4 = 213 and ends at 422. The chromaticity diagram sits right of
// the small graph at x = 313 + 8 = 321, as a 423-pixel square. The expanded irradiance graph
// covers 743 × 423 from x = 2.
constexpr int kSmallWidth = 313;
constexpr int kSmallHeight = 209;
constexpr int kExpandedLeft = 2;
constexpr int kExpandedWidth = 743;
constexpr int kExpandedHeight = 423;

// btnSize's caption while the graph is small. expanded() and btnSizeClick compare the caption with
// it, so the caption is also the size state.
const QString kExpand = QStringLiteral("Expand Size");

// A label with an object name, so that the window's controls can be found by name.
QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A group box with an object name, made the same way as label().
QGroupBox *group(const QString &caption, const char *name, QWidget *parent)
{
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

// A control of the settings form shown by its own flag, as the form sets it (a group around it
// may be hidden, the page may be behind another one).
bool shownOnPage(const QWidget *w)
{
    // isHidden reads only the widget's own flag. isVisible would also need every ancestor shown,
    // and the settings form is usually closed while the chart runs.
    return !w->isHidden();
}

bool checked(const QCheckBox *box) { return box->isChecked(); }

// Sets both the button and the window roles, so one call colours tool buttons and labels alike.
// Without auto-fill, a label would not paint its background colour.
void setColours(QWidget *w, const QColor &text, const QColor &back)
{
    QPalette p = w->palette();
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Button, back);
    p.setColor(QPalette::Window, back);
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

// The main window is made visible through the window model, not through a widget pointer.
void showMainWindow()
{
    core::MainUi().setVisible(ui::Form1, true);
}

} // namespace

// Builds the tool bar, the scrollable body with the three graphs and the result groups, then wires
// the handlers and the window model.
TirrchartF::TirrchartF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("irrchartF"));
    setWindowTitle(QStringLiteral("Irradiance Chart Measurements"));
    // No border icons: the window is left by Exit. Set here, as flags changed on a shown window
    // hide it.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    // Only a starting size: showEvent fits the window to the screen's free area.
    resize(1200, 700);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    // Tool bar.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(2, 2, 2, 2);
    // Each tool button is added to the bar in the order it is made, so the order of these calls is
    // the order on screen.
    auto tool = [this, bar](const QString &caption, const QString &hint, const char *name) {
        auto *b = new QToolButton(Panel2);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    Exbtn = tool(QStringLiteral("&Exit"), QStringLiteral("Return to Main Window"), "Exbtn");
    StartPauseButton = tool(QStringLiteral("&Pause"), QStringLiteral("Pause/Start Data Collection"), "StartPauseButton");
    SpeedButton1 = tool(QStringLiteral("Dark"), QStringLiteral("Save Dark"), "SpeedButton1");
    setColours(SpeedButton1, Qt::white, Qt::black);
    btnACcal = tool(QStringLiteral("Auto"), QStringLiteral("AutoConfigure Integrationtime"), "btnACcal");
    // The check state is mirrored into the window model by bindModel, so the automatic integration
    // time can uncheck it.
    btnACcal->setCheckable(true);
    btnInfo = tool(QStringLiteral("&Info"), {}, "btnInfo");
    btnSave = tool(QStringLiteral("Save"), {}, "btnSave");
    btnOpen = tool(QStringLiteral("Open"), {}, "btnOpen");
    bar->addSpacing(12);
    bar->addWidget(label(QStringLiteral("Integration time [ms]:"), "lblInttime", Panel2));
    edtInttime = new QLineEdit(Panel2);
    edtInttime->setObjectName(QStringLiteral("edtInttime"));
    edtInttime->setMaximumWidth(90);
    bar->addWidget(edtInttime);
    bar->addWidget(label(QStringLiteral("Average:"), "lblAverage", Panel2));
    edtAverage = new QLineEdit(Panel2);
    edtAverage->setObjectName(QStringLiteral("edtAverage"));
    edtAverage->setMaximumWidth(70);
    bar->addWidget(edtAverage);
    bar->addStretch(1);
    outer->addWidget(Panel2);

    // The graphs with the radiometric lines below them, the other result groups beside them; all
    // of it scrolls where the screen is too small.
    auto *scroll = new platform::NaturalScrollArea(this);
    scroll->setObjectName(QStringLiteral("BodyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto *page = new QWidget(scroll);
    auto *body = new QHBoxLayout(page);
    body->setContentsMargins(0, 0, 0, 0);
    auto *graphColumn = new QVBoxLayout;
    auto *groupColumn = new QVBoxLayout;
    body->addLayout(graphColumn);
    body->addLayout(groupColumn, 1);

    // The graphs, placed by hand: the irradiance graph has a small and an expanded size.
    auto *graphs = new QWidget(page);
    graphs->setObjectName(QStringLiteral("graphs"));
    // Fixed at the expanded size plus a margin, so both the small and the expanded layouts fit
    // without the layout moving the hand-placed charts.
    graphs->setFixedSize(kExpandedWidth + 4, kExpandedHeight + 4);
    graphColumn->addWidget(graphs);

    ChartWatts = new platform::Chart(graphs);
    ChartWatts->setObjectName(QStringLiteral("ChartWatts"));
    ChartWatts->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    ChartWatts->setLegendVisible(false);
    // The live irradiance graph is red. Series6 and Series7 are the two saved graphs.
    Series4 = &ChartWatts->addSeries(platform::SeriesKind::FastLine);
    Series4->setColor(Qt::red);
    Series6 = &ChartWatts->addSeries(platform::SeriesKind::FastLine);
    Series7 = &ChartWatts->addSeries(platform::SeriesKind::FastLine);
    // The saved graphs' slots: inactive, blue and green like their title lines.
    Series6->setVisible(false);
    Series7->setVisible(false);
    Series6->setColor(Qt::blue);
    Series7->setColor(Qt::green);
    ChartWatts->setTitleAlignment(Qt::AlignLeft);
    ChartWatts->setTitleLineColor(0, Qt::blue);
    ChartWatts->setTitleLineColor(1, Qt::green);
    // The context menu of the saved graphs' title lines.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Delete1 = PopupMenu1->addAction(QStringLiteral("Remove from Chart"));
    ShowInfo1 = PopupMenu1->addAction(QStringLiteral("Show Info"));
    ConverttoASCII1 = PopupMenu1->addAction(QStringLiteral("Convert to ASCII"));
    ConverttoExcel1 = PopupMenu1->addAction(QStringLiteral("Convert to Excel"));
    // The unit box is a child of ChartWatts at (50, 2), so it moves with the graph in both sizes.
    ChartComboBox = new QComboBox(ChartWatts);
    ChartComboBox->setObjectName(QStringLiteral("ChartComboBox"));
    ChartComboBox->setFont(fixed);
    ChartComboBox->move(50, 2);
    ChartComboBox->resize(250, ChartComboBox->sizeHint().height());
    // The saved graphs' title lines start right of the unit box.
    ChartWatts->setTitleIndent(ChartComboBox->x() + ChartComboBox->width() + 6);
    // btnSize is also a child of ChartWatts. smallLayout and btnSizeClick move it to the graph's
    // bottom-left corner for each size.
    btnSize = new QPushButton(kExpand, ChartWatts);
    btnSize->setObjectName(QStringLiteral("btnSize"));
    lblPrintUnit = label({}, "lblPrintUnit", ChartWatts);
    lblPrintUnit->hide();

    ChartCounts = new platform::Chart(graphs);
    ChartCounts->setObjectName(QStringLiteral("ChartCounts"));
    ChartCounts->setGeometry(kExpandedLeft, kSmallHeight + 4, kSmallWidth, kSmallHeight);
    ChartCounts->leftAxis().setTitle(QStringLiteral("A/D Counts"));
    // The axis range for a 16-bit converter. StartIrradianceChart widens it to 70000 when
    // HighResAdc is set.
    ChartCounts->leftAxis().setMinMax(-100, 17000);
    ChartCounts->setZoomEnabled(false);
    ChartCounts->setPanningEnabled(false);
    ChartCounts->setLegendVisible(false);
    Series5 = &ChartCounts->addSeries(platform::SeriesKind::FastLine);
    Series5->setColor(Qt::red);
    lblSaturated = label(QStringLiteral("Saturated"), "lblSaturated", ChartCounts);
    setColours(lblSaturated, Qt::red, Qt::yellow);
    lblSaturated->move(60, 8);
    lblSaturated->hide();

    Chart1 = new platform::Chart(graphs);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // The diagram is square. Its axes cover 0..0.75 for x and 0..0.85 for y, fixed because zoom
    // and panning are off.
    Chart1->setGeometry(kSmallWidth + 8, 0, kExpandedHeight, kExpandedHeight);
    Chart1->setSquarePlotArea(true);
    Chart1->setLegendVisible(false);
    Chart1->setZoomEnabled(false);
    Chart1->setPanningEnabled(false);
    Chart1->bottomAxis().setMinMax(0, 0.75);
    Chart1->bottomAxis().setTitle(QStringLiteral("x"));
    Chart1->bottomAxis().setIncrement(0.1);
    Chart1->leftAxis().setMinMax(0, 0.85);
    Chart1->leftAxis().setTitle(QStringLiteral("y"));
    Chart1->leftAxis().setIncrement(0.1);
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    // A plain white background image for the diagram's plot area.
    Chart1->setBackgroundImage(white, true);
    // The spectral locus in the order of its wavelengths, closed by the line of purples; inside it
    // each direction from the white point shades to the colour of the locus it meets.
    Series1 = &Chart1->addSeries(platform::SeriesKind::Curve);
    Series1->setPenWidth(2);
    Series1->setPointerVisible(false);
    Series1->setFilled(true);
    Series1->setFillCentre(1.0 / 3, 1.0 / 3);
    Series2 = &Chart1->addSeries(platform::SeriesKind::Point);
    Series2->setPointerStyle(platform::PointerStyle::Circle);
    Series2->setColor(Qt::black);
    Series3 = &Chart1->addSeries(platform::SeriesKind::Line);
    Series3->setColor(Qt::red);
    Series3->setPenWidth(2);
    // The white point's label.
    connect(Chart1, &platform::Chart::afterDraw, this, [this](QPainter *painter) {
        if (Series2->count() == 0)
            return;
        painter->setPen(Qt::black);
        painter->drawText(QPoint(Series2->calcXPos(0) + 6, Series2->calcYPos(0) - 4), QStringLiteral("E"));
    });

    // The result groups, in a fixed-pitch font so that padded names line up.
    gbcolor = group(QStringLiteral("Colorimetry"), "gbcolor", this);
    gbcolor->setFont(fixed);
    {
        auto *grid = new QGridLayout(gbcolor);
        int row = 0;
        // Each pair names a member to set and that label's object name. Each label gets its own
        // row in column 0.
        for (auto [ptr, name] : {std::pair{&lblsmallx, "lblsmallx"}, {&lblsmally, "lblsmally"}, {&lblsmallz, "lblsmallz"},
                                 {&lblBigX, "lblBigX"}, {&lblBigY, "lblBigY"}, {&lblBigZ, "lblBigZ"}, {&lblu, "lblu"},
                                 {&lblv, "lblv"}, {&lblCRI, "lblCRI"}}) {
            *ptr = label({}, name, gbcolor);
            grid->addWidget(*ptr, row++, 0);
        }
        lblCT = label({}, "lblCT", gbcolor);
        lblK = label(QStringLiteral("Kelvin"), "lblK", gbcolor);
        lblDW = label({}, "lblDW", gbcolor);
        Label16 = label(QStringLiteral("nm"), "Label16", gbcolor);
        lblCDW = label({}, "lblCDW", gbcolor);
        Label17 = label(QStringLiteral("nm"), "Label17", gbcolor);
        lblPurity = label({}, "lblPurity", gbcolor);
        Label2 = label(QStringLiteral("%"), "Label2", gbcolor);
        // A value in column 0 and its unit in column 1. SetupIrradianceChart shows and hides each
        // pair with the same check box.
        for (auto [value, unit] : {std::pair{lblCT, lblK}, {lblDW, Label16}, {lblCDW, Label17}, {lblPurity, Label2}}) {
            grid->addWidget(value, row, 0);
            grid->addWidget(unit, row++, 1);
        }
        Label1 = label(QStringLiteral("Sample color:"), "Label1", gbcolor);
        // A label used as a colour swatch. Auto-fill lets its palette's background colour show.
        Panel1 = label({}, "Panel1", gbcolor);
        Panel1->setFixedSize(60, 20);
        Panel1->setAutoFillBackground(true);
        grid->addWidget(Label1, row, 0);
        grid->addWidget(Panel1, row, 1);
    }

    gbPeak = group(QStringLiteral("Peak Measurements"), "gbPeak", this);
    gbPeak->setFont(fixed);
    {
        auto *grid = new QGridLayout(gbPeak);
        edtFromPeak = new QLineEdit(gbPeak);
        edtFromPeak->setObjectName(QStringLiteral("edtFromPeak"));
        edtToPeak = new QLineEdit(gbPeak);
        edtToPeak->setObjectName(QStringLiteral("edtToPeak"));
        // Wavelengths up to four digits, with two decimals.
        for (QLineEdit *edit : {edtFromPeak, edtToPeak})
            platform::FitEditWidth(*edit, QStringLiteral("8888.88"));
        grid->addWidget(label(QStringLiteral("Evaluate (highest) peak"), "lblEvaluatePeak", gbPeak), 0, 0, 1, 5);
        grid->addWidget(label(QStringLiteral("from"), "lblPeakFrom", gbPeak), 1, 0);
        grid->addWidget(edtFromPeak, 1, 1);
        grid->addWidget(label(QStringLiteral("to"), "lblPeakTo", gbPeak), 1, 2);
        grid->addWidget(edtToPeak, 1, 3);
        grid->addWidget(label(QStringLiteral("nm"), "lblPeaknm", gbPeak), 1, 4);
        int row = 2;
        // One result line: the caption spans columns 0–1 and the value spans columns 2–3. An
        // optional "nm" label goes in column 4 when its slot is given. Each call moves to the next
        // row.
        auto line = [&](QLabel *&caption, const char *cname, const QString &text, QLabel *&value, const char *vname,
                        QLabel **nm, const char *nmName) {
            caption = label(text, cname, gbPeak);
            value = label({}, vname, gbPeak);
            grid->addWidget(caption, row, 0, 1, 2);
            grid->addWidget(value, row, 2, 1, 2);
            if (nm) {
                *nm = label(QStringLiteral("nm"), nmName, gbPeak);
                grid->addWidget(*nm, row, 4);
            }
            ++row;
        };
        line(lblFWHM, "lblFWHM", QStringLiteral("FWHM"), lblFWHMValue, "lblFWHMValue", &Label19, "Label19");
        line(lblCWL, "lblCWL", QStringLiteral("Center Wavelength"), lblCWLnmValue, "lblCWLnmValue", &Label15, "Label15");
        line(lblIntCWL, "lblIntCWL", QStringLiteral("Intensity*"), lblCWLIntensity, "lblCWLIntensity", nullptr, nullptr);
        line(lblPeakWL, "lblPeakWL", QStringLiteral("Peak Wavelength"), lblPeaknmValue, "lblPeaknmValue", &Label23, "Label23");
        line(lblIntPeak, "lblIntPeak", QStringLiteral("Intensity*"), lblPeakIntensity, "lblPeakIntensity", nullptr, nullptr);
        line(lblCentroid, "lblCentroid", QStringLiteral("Centroid"), lblCentroidnmValue, "lblCentroidnmValue", &Label27,
             "Label27");
        line(lblIntCentroid, "lblIntCentroid", QStringLiteral("Intensity*"), lblCentroidIntensity,
             "lblCentroidIntensity", nullptr, nullptr);
        // A row under the last line, spanning all five columns. Its text is set by
        // SetupIrradianceChart when the peak group is shown.
        lblUnitIntensity = label({}, "lblUnitIntensity", gbPeak);
        grid->addWidget(lblUnitIntensity, row, 0, 1, 5);
    }

    gbradio = group(QStringLiteral("Radiometry"), "gbradio", this);
    gbradio->setFont(fixed);
    {
        auto *grid = new QGridLayout(gbradio);
        grid->setVerticalSpacing(1);
        // One row per radiometric line, with four labels named lblRadio<n>a..d. Only the first
        // column's label gets this window's event filter.
        for (int i = 0; i < RadioLineCount; ++i) {
            const QString n = QString::number(i + 1);
            lblRadioA[i] = label({}, "", gbradio);
            lblRadioA[i]->setObjectName(QStringLiteral("lblRadio") + n + u'a');
            lblRadioA[i]->installEventFilter(this);
            lblRadioB[i] = label({}, "", gbradio);
            lblRadioB[i]->setObjectName(QStringLiteral("lblRadio") + n + u'b');
            lblRadioC[i] = label({}, "", gbradio);
            lblRadioC[i]->setObjectName(QStringLiteral("lblRadio") + n + u'c');
            lblRadioD[i] = label({}, "", gbradio);
            lblRadioD[i]->setObjectName(QStringLiteral("lblRadio") + n + u'd');
            grid->addWidget(lblRadioA[i], i, 0);
            grid->addWidget(lblRadioB[i], i, 1);
            grid->addWidget(lblRadioC[i], i, 2);
            grid->addWidget(lblRadioD[i], i, 3);
        }
        btnEdit = new QPushButton(QStringLiteral("Edit"), gbradio);
        btnEdit->setObjectName(QStringLiteral("btnEdit"));
        // The Edit button goes below the last line, in the fourth column.
        grid->addWidget(btnEdit, RadioLineCount, 3);
    }

    gbPhoto = group(QStringLiteral("Photometry"), "gbPhoto", this);
    gbPhoto->setFont(fixed);
    {
        auto *grid = new QGridLayout(gbPhoto);
        int row = 0;
        auto pair = [&](QLabel *&a, const char *an, const QString &at, QLabel *&b, const char *bn, const QString &bt) {
            a = label(at, an, gbPhoto);
            b = label(bt, bn, gbPhoto);
            grid->addWidget(a, row, 0);
            grid->addWidget(b, row++, 1);
        };
        // The padded captions line up their "=" signs because the group uses a fixed-pitch font.
        pair(lblPhotoLux1, "lblPhotoLux1", QStringLiteral("Illuminance        = "), lblPhotoLux2, "lblPhotoLux2",
             QStringLiteral("Lux"));
        pair(lblPhotoLumenr1, "lblPhotoLumenr1", QStringLiteral("Luminous Flux (r)  = "), lblPhotoLumenr2,
             "lblPhotoLumenr2", QStringLiteral("Lumen"));
        pair(lblPhotoLumene1, "lblPhotoLumene1", QStringLiteral("Luminous Flux (e)  = "), lblPhotoLumene2,
             "lblPhotoLumene2", QStringLiteral("Lumen"));
        pair(lblPhotoCandela1, "lblPhotoCandela1", QStringLiteral("Luminous Intensity = "), lblPhotoCandela2,
             "lblPhotoCandela2", QStringLiteral("Candela"));
    }

    grbEmitted = group(QStringLiteral("Experiment setup"), "grbEmitted", this);
    {
        auto *grid = new QGridLayout(grbEmitted);
        edtEmitdistance = new QLineEdit(grbEmitted);
        edtEmitdistance->setObjectName(QStringLiteral("edtEmitdistance"));
        edtEmitSteradians = new QLineEdit(grbEmitted);
        edtEmitSteradians->setObjectName(QStringLiteral("edtEmitSteradians"));
        grid->addWidget(label(QStringLiteral("Distance from pointsource to detector surface:"), "lblEmitDistance", grbEmitted), 0, 0);
        grid->addWidget(edtEmitdistance, 0, 1);
        grid->addWidget(label(QStringLiteral("meter"), "lblMeter", grbEmitted), 0, 2);
        grid->addWidget(label(QStringLiteral("Geometry of the pointsource:"), "lblEmitGeometry", grbEmitted), 1, 0);
        grid->addWidget(edtEmitSteradians, 1, 1);
        grid->addWidget(label(QStringLiteral("steradians"), "lblSteradians", grbEmitted), 1, 2);
    }

    // The left column holds the graphs with the radiometry group below them. The right column
    // holds colorimetry and peak side by side, then photometry and the experiment setup.
    graphColumn->addWidget(gbradio);
    graphColumn->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(gbcolor, 0, Qt::AlignTop);
    top->addWidget(gbPeak, 0, Qt::AlignTop);
    top->addStretch(1);
    groupColumn->addLayout(top);
    groupColumn->addWidget(gbPhoto, 0, Qt::AlignLeft);
    groupColumn->addWidget(grbEmitted);
    groupColumn->addStretch(1);
    scroll->setWidget(page);

    // The window starts in the small layout, with btnSize showing kExpand.
    smallLayout();

    // The handlers that can fail run inside platform::RunHandler. The start/pause, size, info,
    // remove and unit handlers are connected directly.
    connect(Exbtn, &QToolButton::clicked, this, [this] { platform::RunHandler([this] { ExbtnClick(); }); });
    connect(StartPauseButton, &QToolButton::clicked, this, &TirrchartF::StartPauseButtonClick);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { platform::RunHandler([this] { SpeedButton1Click(); }); });
    connect(btnSize, &QPushButton::clicked, this, &TirrchartF::btnSizeClick);
    connect(btnInfo, &QToolButton::clicked, this, &TirrchartF::btnInfoClick);
    connect(btnSave, &QToolButton::clicked, this, [this] { platform::RunHandler([this] { btnSaveClick(); }); });
    connect(btnOpen, &QToolButton::clicked, this, [this] { platform::RunHandler([this] { btnOpenClick(); }); });
    connect(ChartWatts, &platform::Chart::titleClicked, this, &TirrchartF::ChartWattsClickTitle);
    connect(Delete1, &QAction::triggered, this, &TirrchartF::Delete1Click);
    connect(ShowInfo1, &QAction::triggered, this, [this] { platform::RunHandler([this] { ShowInfo1Click(); }); });
    connect(ConverttoASCII1, &QAction::triggered, this,
            [this] { platform::RunHandler([this] { ConverttoASCII1Click(); }); });
    connect(ConverttoExcel1, &QAction::triggered, this,
            [this] { platform::RunHandler([this] { ConverttoExcel1Click(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnEditClick(); }); });
    // "activated" fires only for a user's choice. fillUnitList calls ChartComboBoxSelect itself
    // after filling the list.
    connect(ChartComboBox, &QComboBox::activated, this, [this](int) { ChartComboBoxSelect(); });
    edtInttime->installEventFilter(this);
    edtAverage->installEventFilter(this);
    bindModel();

    // Only the first window becomes the global one. A later one leaves the pointer as it is.
    if (!irrchartF)
        irrchartF = this;
}

// Clears the global pointer only when it points at this window.
TirrchartF::~TirrchartF()
{
    if (irrchartF == this)
        irrchartF = nullptr;
}

// The integration time and averages edits and the auto-configure button are the window model's
// elements: the automatic integration time writes them too, and what it writes acts at once. What
// the user types acts when the edit is left (Enter, or another control taking the keyboard).
void TirrchartF::bindModel()
{
    // The window model carries the edits' texts and the button's check state. Its changed signal
    // is where the program's writes reach these controls.
    core::WindowModel &model = core::MainUi();
    connect(&model, &core::WindowModel::changed, this, [this](const QString &name) {
        core::WindowModel &ui = core::MainUi();
        // The user's typing is put into the model by textEdited below, so the edit already holds
        // that text. The comparison then finds no difference, and a typed text is only taken when
        // the edit is left.
        if (name == ui::irrchartF_edtInttime || name == ui::irrchartF_edtAverage) {
            // Written by the program (the user's typing is in the model already): it acts at once.
            QLineEdit *edit = name == ui::irrchartF_edtInttime ? edtInttime : edtAverage;
            const QString text = ui.text(name);
            if (edit->text() != text) {
                edit->setText(text);
                if (edit == edtInttime)
                    edtInttimeChange();
                else
                    edtAverageChange();
            }
        } else if (name == ui::irrchartF_btnACcal) {
            // The button follows the model's check state, for instance when btnACcalClick unchecks
            // it through the model.
            btnACcal->setChecked(ui.checked(name));
        }
    });
    // textEdited fires only for the user's typing, never for setText. The flag tells
    // edtInttimeExit that there is something to take.
    connect(edtInttime, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_timeTyped = true;
        core::MainUi().setText(ui::irrchartF_edtInttime, text);
    });
    connect(edtAverage, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_averagesTyped = true;
        core::MainUi().setText(ui::irrchartF_edtAverage, text);
    });
    // The model gets the new state before the handler runs, so the handler and the model agree on
    // the button's state.
    connect(btnACcal, &QToolButton::clicked, this, [this] {
        core::MainUi().setChecked(ui::irrchartF_btnACcal, btnACcal->isChecked());
        platform::RunHandler([this] { btnACcalClick(); });
    });
}

// A channel the per-channel tables hold: the chart channel is the channel count when none is chosen.
bool TirrchartF::validChannel(int ch)
{
    // chartChannel gives NrOfChannels when no channel is chosen, so that value fails here.
    // MaxChannels also bounds the index into the per-channel arrays.
    return ch >= 0 && ch < global.NrOfChannels && ch < core::MaxChannels;
}

bool TirrchartF::expanded() const
{
    // Any caption other than kExpand means the graph is expanded.
    return btnSize->text() != kExpand;
}

int TirrchartF::chartChannel() const
{
    // Without the settings form, the result is NrOfChannels, which validChannel refuses.
    return irrSettingsForm ? irrSettingsForm->GetIrrChartChannel() : global.NrOfChannels;
}

core::RadioSetup TirrchartF::setup() const
{
    // Received and emitted need their group shown by its own flag and their box checked. A sphere
    // setup is detector type 1 (Orbicel) with choice 0 (source inside the sphere). Without the
    // settings form, every flag stays at its default.
    core::RadioSetup s;
    const TirrSettingsForm *f = irrSettingsForm;
    if (!f)
        return s;
    s.received = shownOnPage(f->grbRadioReceived) && f->chkRadioReceived->isChecked();
    s.emitted = shownOnPage(f->grbRadioEmitted) && f->chkRadioEmitted->isChecked();
    s.sphere = f->rgDetectorType->itemIndex() == 1 && f->rgOrbicel->itemIndex() == 0;
    return s;
}

double TirrchartF::waveAt(int pixel) const
{
    // 0 for a channel no table holds, or for a pixel outside the channel's wavelength table.
    const int ch = chartChannel();
    if (!validChannel(ch))
        return 0;
    const std::vector<double> &w = global.WavelengthData[ch];
    return pixel >= 0 && pixel < static_cast<int>(w.size()) ? w[pixel] : 0.0;
}

void TirrchartF::smallLayout()
{
    // ChartWatts takes the counts chart's x (2) at the top, at 313 × 209. btnSize sits at y = 186,
    // inside the bottom of that graph.
    ChartWatts->setGeometry(ChartCounts->x(), 0, kSmallWidth, kSmallHeight);
    btnSize->move(4, 186);
    btnSize->setText(kExpand);
}

void TirrchartF::showRunState()
{
    // The caption shows what a click will do: "&Pause" on yellow while measuring, "&Start" on
    // green while stopped.
    if (global.Measuring) {
        StartPauseButton->setText(QStringLiteral("&Pause"));
        setColours(StartPauseButton, Qt::black, Qt::yellow);
    } else {
        StartPauseButton->setText(QStringLiteral("&Start"));
        setColours(StartPauseButton, Qt::black, Qt::green);
    }
}

// Starts a run of the chart. Order matters: the channel check, then the set-up, then the
// measurement start, then showing the window, then the axes and edits.
void TirrchartF::StartIrradianceChart()
{
    core::Global &g = global;
    // Clears every main-window channel series.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        if (platform::ChartSeries *s = mainwindow::ChannelSeries(ch))
            s->clear();
    if (irrSettingsForm) {
        // The settings form's ICF buttons are hidden while the chart runs.
        irrSettingsForm->btnSaveIrrTimeSettings->setVisible(false);
        irrSettingsForm->btnLoadIrrTimeSettings->setVisible(false);
    }
    // A running intensity calibration or auto-adjust dark measurement is stopped by clearing its
    // flag.
    g.IntCalRunning = false;
    g.AutoAdjustDarkRunning = false;

    const int ch = chartChannel();
    // Without a chosen calibrated channel, the user is told and the main window comes back. The
    // chart window is not shown.
    if (!validChannel(ch)) {
        platform::MessageDlg(QStringLiteral("The irradiance chart needs a channel with an intensity calibration: "
                                            "choose one on the page \"Irradiance Chart\" of the irradiance settings."),
                             platform::MsgDlgType::Error, platform::mbOK);
        showMainWindow();
        return;
    }
    // A failing set-up brings the main window back before the error is shown. The run does not
    // start.
    try {
        SetupIrradianceChart();
    } catch (const std::exception &e) {
        showMainWindow();
        platform::Application::ShowException(e);
        return;
    }

    // Measurement starts if it was not running. This window never pauses a running measurement
    // here.
    if (!g.Measuring)
        StartPauseButtonClick();
    // Only a reminder: the run goes on without a saved dark.
    if (!g.DarkSaved[ch])
        platform::MessageDlg(QStringLiteral("Dark data has not been saved for ") + g.ChannelNames[ch] +
                                 QStringLiteral(". Block the light input, then Save Dark ") +
                                 QStringLiteral("by clicking the black button"),
                             platform::MsgDlgType::Information, platform::mbOK);

    // The channel check above passed, and chartChannel gives an invalid channel without the
    // settings form, so the form exists here.
    const TirrSettingsForm &f = *irrSettingsForm;
    ChartCounts->setVisible(f.chkDisplayCounts->isChecked());
    Chart1->setVisible(f.chkDisplayChrom->isChecked());
    smallLayout();
    // A window that is already shown keeps its state and size.
    if (!isVisible())
        showMaximized();

    const core::MeasConfig &m = g.MeasConfigs[ch];
    // The wavelength axes run from the wavelength at StartPixel to the one at StopPixel. waveAt
    // gives 0 for a pixel outside the table.
    const double first = waveAt(m.StartPixel);
    const double last = waveAt(m.StopPixel);
    ChartWatts->bottomAxis().setMinMax(first, last);
    ChartCounts->bottomAxis().setMinMax(first, last);
    ChartCounts->leftAxis().setMinMax(-100, g.HighResAdc ? 70000 : 17000);
    ChartWatts->setLegendVisible(false);

    const float time = m.IntegrationTime;
    const uint32_t averages = m.NrOfAverages;
    // Written through the model, so its changed handler fills the edits and takes the values
    // through edtInttimeChange and edtAverageChange. The time is rounded to two decimals on the
    // way.
    core::MainUi().setText(ui::irrchartF_edtInttime, kit::FixedText(time, 2));
    core::MainUi().setText(ui::irrchartF_edtAverage, QString::number(averages));
    // The Open button is offered only while the irradiance graph is shown.
    btnOpen->setVisible(ChartWatts->isVisibleTo(this));
    btnSave->setToolTip(QStringLiteral("Save data to: ") + g.IrrResultsFile);
    showRunState();
}

// Shows the result groups and lines the settings form's chart page asks for, loads the radiometric
// lines, then fills the unit list and draws the diagram.
void TirrchartF::SetupIrradianceChart()
{
    const TirrSettingsForm &f = *irrSettingsForm;
    const core::RadioSetup s = setup();

    gbcolor->setVisible(checked(f.chkColor));
    if (checked(f.chkColor)) {
        // Each label is paired with the box that shows it. Unit labels (Kelvin, nm, %) share the
        // box of their value.
        const std::pair<QLabel *, QCheckBox *> shown[] = {
            {lblsmallx, f.chkSmallx}, {lblsmally, f.chkSmally}, {lblsmallz, f.chkSmallz}, {lblBigX, f.chkBigx},
            {lblBigY, f.chkBigY},     {lblBigZ, f.chkBigZ},     {lblu, f.chku},           {lblv, f.chkv},
            {lblCT, f.chkColorTemp},  {lblK, f.chkColorTemp},   {lblCRI, f.chkCRI},       {lblDW, f.chkDW},
            {Label16, f.chkDW},       {lblCDW, f.chkCDW},       {Label17, f.chkCDW},      {lblPurity, f.chkPurity},
            {Label2, f.chkPurity}};
        for (const auto &[l, box] : shown)
            l->setVisible(checked(box));
    }

    gbPeak->setVisible(checked(f.chkPeak));
    if (checked(f.chkPeak)) {
        const std::pair<std::vector<QLabel *>, QCheckBox *> shown[] = {
            {{lblFWHM, lblFWHMValue, Label19}, f.chkFWHM},
            {{lblCWL, lblCWLnmValue, Label15}, f.chkCWLnm},
            {{lblIntCWL, lblCWLIntensity}, f.chkCWLAmp},
            {{lblPeakWL, lblPeaknmValue, Label23}, f.chkPeaknm},
            {{lblIntPeak, lblPeakIntensity}, f.chkPeakAmp},
            {{lblCentroid, lblCentroidnmValue, Label27}, f.chkCentroidnm},
            {{lblIntCentroid, lblCentroidIntensity}, f.chkCentroidAmp}};
        for (const auto &[labels, box] : shown)
            for (QLabel *l : labels)
                l->setVisible(checked(box));
        // The unit of the intensities marked with "*".
        lblUnitIntensity->setText(QStringLiteral("* unit \u00B5Watt/cm\u00B2"));
    }

    gbPhoto->setVisible(checked(f.chkPhoto));
    if (checked(f.chkPhoto)) {
        // Received photometry needs the received radiometry choice and the photometry group shown.
        // Lux and the received flux also need their own box shown. Emitted photometry needs the
        // emitted group shown.
        const bool photo = shownOnPage(f.grbPhoto);
        const bool received = s.received && photo;
        const bool emitted = photo && shownOnPage(f.grbPhotoEmitted);
        auto both = [](QLabel *a, QLabel *b, bool on) {
            a->setVisible(on);
            b->setVisible(on);
        };
        both(lblPhotoLux1, lblPhotoLux2, received && shownOnPage(f.chkLux) && checked(f.chkLux));
        both(lblPhotoLumenr1, lblPhotoLumenr2, received && shownOnPage(f.chkLumen1) && checked(f.chkLumen1));
        both(lblPhotoLumene1, lblPhotoLumene2, emitted && checked(f.chkLumen2));
        both(lblPhotoCandela1, lblPhotoCandela2, emitted && checked(f.chkCandela));
        // Inside a sphere, only the emitted flux line can stay. chkLumen3 shows it even with
        // chkLumen2 unchecked, and the other three lines are hidden whatever their boxes say.
        if (s.sphere) {
            if (checked(f.chkLumen3))
                both(lblPhotoLumene1, lblPhotoLumene2, true);
            both(lblPhotoLumenr1, lblPhotoLumenr2, false);
            both(lblPhotoLux1, lblPhotoLux2, false);
            both(lblPhotoCandela1, lblPhotoCandela2, false);
        }
    }

    gbradio->setVisible(checked(f.chkRadio));
    // The radiometric lines are loaded whether or not radiometry is shown. The labels are updated
    // when radiometry or photometry is shown.
    LoadRadioIni();
    if (checked(f.chkRadio) || checked(f.chkPhoto))
        UpdateRadioLabels();

    // Reads the photometry labels' own flags, as the steps above just set them. That is why this
    // comes after them.
    const bool photoEmitted = !gbPhoto->isHidden() && (!lblPhotoLumene1->isHidden() || !lblPhotoCandela1->isHidden());
    const bool radioEmitted = shownOnPage(f.grbRadio) && shownOnPage(f.grbRadioEmitted) && checked(f.chkRadioEmitted);
    // The distance and steradians edits are shown only outside a sphere, and only when an emitted
    // photometric line or emitted radiometry is shown.
    grbEmitted->setVisible(!s.sphere && (photoEmitted || radioEmitted));
    if (!grbEmitted->isHidden()) {
        // Shown with three decimals.
        edtEmitdistance->setText(kit::FixedText(irrChart.EmitDistance, 3));
        edtEmitSteradians->setText(kit::FixedText(irrChart.EmitSteradians, 3));
    }

    ChartWatts->setVisible(checked(f.chkDisplayIntensity));
    ChartCounts->setVisible(checked(f.chkDisplayCounts));
    Chart1->setVisible(checked(f.chkDisplayChrom));
    // Refills the unit list before the diagram is drawn. The list depends on the radiometry
    // group's visibility set above.
    fillUnitList();
    if (checked(f.chkDisplayChrom))
        drawDiagram();
}

// Lists the units for the current set-up and selects the unit in force when the list has it.
void TirrchartF::fillUnitList()
{
    const core::RadioSetup s = setup();
    ChartComboBox->clear();
    ChartComboBox->addItems(ChartUnitItems(!gbradio->isHidden(), s));
    QString text = core::RadioParamListText(irrChart.IrrChartUnit);
    int at = ChartComboBox->findText(text);
    // Falls back to the first item when the unit's text is empty or not in the list. For an empty
    // list the index is -1 and the text is empty.
    if (at < 0 || text.isEmpty()) {
        at = ChartComboBox->count() > 0 ? 0 : -1;
        text = ChartComboBox->itemText(0);
    }
    ChartComboBox->setCurrentIndex(at);
    ChartComboBox->setEditText(text);
    // Writes the choice back, so the stored unit follows any fallback above.
    ChartComboBoxSelect();
}

void TirrchartF::ChartComboBoxSelect()
{
    // The unit is read from the box's text. The sphere flag and the unit in force go along with
    // it.
    irrChart.IrrChartUnit = ChartUnitFromText(ChartComboBox->currentText(), setup().sphere, irrChart.IrrChartUnit);
}

// Redraws the chromaticity diagram for the observer chosen on the settings form: the white point
// at (1/3, 1/3), then the spectral locus.
void TirrchartF::drawDiagram()
{
    Series2->clear();
    Series2->add(1.0 / 3, 1.0 / 3, Qt::black);
    Series1->clear();
    // The title is cleared first and centred. ChartWatts keeps its own left alignment.
    Chart1->setTitle({});
    Chart1->setTitleAlignment(Qt::AlignHCenter);
    const bool deg2 = irrSettingsForm->rgobserver->itemIndex() == 0;
    Chart1->setTitle(deg2 ? QStringLiteral("CIE 1931 (2 degrees standard observer) Chromaticity Diagram")
                          : QStringLiteral("CIE 1964 (10 degrees standard observer) Chromaticity Diagram"));
    const cie::Observer observer = deg2 ? cie::Observer::Deg2 : cie::Observer::Deg10;
    const cie::Table &table = cie::SpectralChromaticity(observer);
    const int cx = table.column("x");
    const int cy = table.column("y");
    auto point = [&](int nm) {
        // Integer division maps every whole nanometre to a table row. For a table starting at 380
        // nm in 5 nm steps, 380–384 nm all give row 0 and 385 nm gives row 1. So several points
        // share one position while their colour changes.
        const int row = (nm - table.firstWavelength()) / table.step();
        const Rgb c = WavelengthToRGB(nm);
        Series1->add(table.value(cx, row), table.value(cy, row), QColor(c.r, c.g, c.b));
    };
    for (int nm = cie::LocusFirstWavelength; nm <= cie::LocusLastWavelength(observer); ++nm)
        point(nm);
    // Adding the first wavelength again closes the curve with the line of purples.
    point(cie::LocusFirstWavelength);  // the line of purples back to the start
}


// --- tool bar -------------------------------------------------------------------------------------

void TirrchartF::StartPauseButtonClick()
{
    // After the shared start/stop command, the caption is made to match global.Measuring.
    core::StartStopbuttonClick(false);
    showRunState();
}

// Leaves the chart: hides the window, brings the main window back and issues the start/stop
// command twice, 100 ms apart.
void TirrchartF::ExbtnClick()
{
    // The flag is read by hideEvent, which runs inside hide(). A save error is then kept instead
    // of shown over the window that is going away.
    m_inExit = true;
    m_saveError = nullptr;
    hide();
    m_inExit = false;
    showMainWindow();
    core::StartStopbuttonClick(false);
    platform::WaitMilliseconds(100);
    core::StartStopbuttonClick(false);
    // A save error kept during hide() is shown only now, after the main window is back. exchange
    // clears it, so it is shown once.
    if (m_saveError) {
        const std::exception_ptr error = std::exchange(m_saveError, nullptr);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            platform::Application::ShowException(e);
        }
    }
}


// The black tool button saves a dark through the shared dark command.
void TirrchartF::SpeedButton1Click()
{
    core::darkbtnClick();
}

// The edits as the program writes them (the automatic integration time): taken at once by the
// channel's rules, a value beyond them limited, without a word.
void TirrchartF::edtInttimeChange()
{
    // Without a valid chart channel nothing is taken. A refused text leaves the channel's time as
    // it was.
    const int ch = chartChannel();
    if (!validChannel(ch))
        return;
    const kit::TypedValue time = kit::ReadTyped(edtInttime->text(), core::IntegrationTimeRule(static_cast<uint8_t>(ch)).limited());
    if (!time.refused())
        global.MeasConfigs[ch].IntegrationTime = static_cast<float>(time.value);
}

// Remembers the time in force when the edit is entered, so leaving it can tell whether the time
// changed. The typed flag starts cleared.
void TirrchartF::edtInttimeEnter()
{
    const int ch = chartChannel();
    if (validChannel(ch))
        m_enteredTime = global.MeasConfigs[ch].IntegrationTime;
    m_timeTyped = false;
}

void TirrchartF::edtInttimeExit()
{
    const int ch = chartChannel();
    // Nothing to take unless the user typed since entering. A program's write has been taken by
    // edtInttimeChange already.
    if (!validChannel(ch) || !m_timeTyped)
        return;
    m_timeTyped = false;
    // Taken as the main window takes its time: a text that is no number, or a time limited to the
    // detector's range, is told with the range, and the edit shows the time in use.
    const core::MeasConfig &m = global.MeasConfigs[ch];
    // The edit goes back to the time in use when the text was refused or limited.
    if (!core::SetChannelIntegrationTime(static_cast<uint8_t>(ch), edtInttime->text().trimmed()))
        core::MainUi().setText(ui::irrchartF_edtInttime, kit::FixedText(m.IntegrationTime, 2));
    // A change of more than 0.001 ms against the time at entry brings the reminder to save a new
    // dark.
    if (std::fabs(double(m.IntegrationTime) - double(m_enteredTime)) > 0.001)
        platform::ShowMessage(QStringLiteral("Do not forget to Save Dark (black button) after changing the integration time"));
}

void TirrchartF::edtAverageChange()
{
    const int ch = chartChannel();
    if (!validChannel(ch))
        return;
    // Read by the averages rule, limited, and taken as a whole number. A refused text changes
    // nothing.
    const kit::TypedValue averages = kit::ReadTyped(edtAverage->text(), core::AveragesRule().limited());
    if (!averages.refused())
        global.MeasConfigs[ch].NrOfAverages = static_cast<uint32_t>(averages.whole());
}

void TirrchartF::edtAverageExit()
{
    const int ch = chartChannel();
    // As with the time: only typed text is taken, and only once per typing.
    if (!validChannel(ch) || !m_averagesTyped)
        return;
    m_averagesTyped = false;
    // As the main window's averages: 1 to 65535, told when limited or refused; the edit then shows
    // the averages in use.
    if (!core::SetChannelAverages(static_cast<uint8_t>(ch), edtAverage->text().trimmed()))
        core::MainUi().setText(ui::irrchartF_edtAverage, QString::number(global.MeasConfigs[ch].NrOfAverages));
}

void TirrchartF::btnACcalClick()
{
    const int ch = chartChannel();
    if (!validChannel(ch))
        return;
    // When the channel's search reports true, the button is unchecked through the model, and the
    // model's changed handler unchecks the widget.
    if (core::ChannelSearchButtonClick(ch, btnACcal->isChecked(), ui::irrchartF_btnACcal))
        core::MainUi().setChecked(ui::irrchartF_btnACcal, false);
}

void TirrchartF::btnSizeClick()
{
    // Expanding hides the counts chart and the diagram. ChartWatts then fills the graphs area at
    // 743 × 423 from x = 2, with btnSize at y = 400.
    if (btnSize->text() == kExpand) {
        Chart1->hide();
        ChartCounts->hide();
        ChartWatts->setGeometry(kExpandedLeft, 0, kExpandedWidth, kExpandedHeight);
        btnSize->move(4, 400);
        btnSize->setText(QStringLiteral("Small Size"));
        return;
    }
    // Shrinking shows the counts chart and the diagram again as the settings form's boxes ask.
    // Without the form, they stay hidden.
    if (irrSettingsForm) {
        ChartCounts->setVisible(irrSettingsForm->chkDisplayCounts->isChecked());
        Chart1->setVisible(irrSettingsForm->chkDisplayChrom->isChecked());
    }
    smallLayout();
}

void TirrchartF::btnInfoClick()
{
    const int ch = chartChannel();
    // Each of the info window, the settings form and a valid chart channel is needed. Without any
    // one of them the user is told and nothing is shown.
    if (!IrrChartInfoF || !irrSettingsForm || !validChannel(ch)) {
        platform::MessageDlg(QStringLiteral("There is no irradiance chart channel."), platform::MsgDlgType::Information,
                             platform::mbOK);
        return;
    }
    const TirrSettingsForm &f = *irrSettingsForm;
    const core::Global &g = global;
    TIrrChartInfoF &info = *IrrChartInfoF;
    info.GroupBox1->setTitle(QStringLiteral("Calibration settings"));
    info.lblSerialAndChannel->setText(QStringLiteral("Spectrometer: ") + g.SerialText + QStringLiteral("  Channel: ") +
                                      g.ChannelNames[ch]);
    // The fibre diameter is stored per channel. The same text serves both detector types'
    // captions.
    const QString diameter = QString::number(g.FiberDiameter[ch]) + QStringLiteral(" micron");
    if (f.rgDetectorType->itemIndex() == 0) {
        info.lblDetectorType->setText(QStringLiteral("DetectorType: Diffrel or Fiber"));
        info.lblDiameter->setText(QStringLiteral("Diameter Diffrel or Fiber: ") + diameter);
    } else {
        info.lblDetectorType->setText(f.rgOrbicel->itemIndex() == 0
                                          ? QStringLiteral("DetectorType: Orbicel, source inside sphere")
                                          : QStringLiteral("DetectorType: Orbicel, source outside sphere"));
        info.lblDiameter->setText(QStringLiteral("Diameter sampleport Orbicel: ") + diameter);
    }
    info.lblDFRFile->setText(QStringLiteral("Intensity Calibration Filename: ") + IntCalFileName);
    info.lblLampFile->setText(QStringLiteral("Integrationtime during calibration: ") +
                              kit::FixedText(g.IntCalIntegrationTime[ch], 2) + QStringLiteral(" ms"));
    info.lblSmoothing->setText(QStringLiteral("Smoothing during calibration: ") + QString::number(g.SmoothingPixels[ch]));
    // Only the results file's name is shown, without its folder.
    info.lblSaveFile->setText(QStringLiteral("Output parameters are saved to: ") + QFileInfo(g.IrrResultsFile).fileName());
    info.lblSaveSpectrum->setText(f.chkSaveIrrSpectrum->isChecked() ? QStringLiteral("Save irradiance spectrum?: Yes")
                                                                    : QStringLiteral("Save irradiance spectrum?: No"));
    info.lblSaveToJPG->setText(f.chkSaveToJPG->isChecked() ? QStringLiteral("Save irradiance chart to JPG?: Yes")
                                                          : QStringLiteral("Save irradiance chart to JPG?: No"));
    info.show();
    info.raise();
}

// --- window ---------------------------------------------------------------------------------------

// The window opens maximised; where no window manager does that, it takes the screen's free area
// all the same. Either way it stays inside that area.
void TirrchartF::showEvent(QShowEvent *e)
{
    // The visible flag is set before the base event runs. A maximised window may grow to the
    // screen's free area; otherwise it is held to its present size.
    global.IrrChartVisible = true;
    QDialog::showEvent(e);
    platform::FitToScreen(*this, isMaximized() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : size());
}

void TirrchartF::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // A spontaneous hide comes from the system, such as minimising. The window counts as visible
    // still and nothing is saved.
    if (e->spontaneous())
        return;  // minimised
    global.IrrChartVisible = false;
    // FormHide: the lines, the peak range and the geometry kept.
    try {
        // Saving on every hide the program makes keeps the lines, the peak range and the geometry.
        // During Exit a failure is kept for ExbtnClick to show.
        SaveRadioIni();
    } catch (const std::exception &error) {
        if (m_inExit)
            m_saveError = std::current_exception();
        else
            platform::Application::ShowException(error);
    }
}

// A close request of the window manager (or Escape) leaves as Exit does, so that the main window
// comes back.
void TirrchartF::closeEvent(QCloseEvent *e)
{
    // The close request itself is always refused. Exit does the hiding, so the main window and the
    // measurement follow.
    e->ignore();
    if (isVisible())
        platform::RunHandler([this] { ExbtnClick(); });
}

void TirrchartF::reject()
{
    // Escape and any other reject leave through Exit too, and only while the window is shown.
    if (isVisible())
        platform::RunHandler([this] { ExbtnClick(); });
}

} // namespace irradiance
