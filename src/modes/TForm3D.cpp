/*
 * Loads a set of saved graph files as one series and shows it as a surface, a spectrum chart and a
 * chart of one pixel over the measurement numbers. The shared series helpers build the widgets and
 * keep them in step with m_view; this file adds the file load, the titles that depend on the file
 * kind, the zoom and the chart report. A load replaces SavedGraphs, over which m_source is built
 * and which m_view reads. It then sets up m_view and calls apply, which redraws and fills in the
 * file name and file date of the current measurement.
 */
#include "modes/TForm3D.h"

#include "files/rtfwriter.h"
#include "modes/scanfiles.h"
#include "modes/serieslayout.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/dialogs.h"
#include "platform/jpeg.h"
#include "platform/radiogroup.h"
#include "state/global.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace modes {

// Points to the first TForm3D built while none is registered; only that same instance clears it
// again in its destructor.
TForm3D *Form3D = nullptr;

namespace {

// Titles of a kind: the spectrum chart's group, the series chart's group, the counts range's
// group, and the value axes'.
struct KindTitles {
    // Each field points at a string literal, so showKind can wrap it in QLatin1String without any
    // copy going out of scope.
    const char *spectrum, *series, *range, *axis;
};

// Scope, and any value the switch does not list, fall through to the counts titles after the
// switch; for example, GraphKind::Scope gives "2D Counts vs Wavelength".
KindTitles titlesOf(GraphKind kind)
{
    switch (kind) {
    case GraphKind::Absorbance:
        return {"2D Absorbance vs Wavelength", "2D Absorbance vs Measurement #", "Select Absorbance Range",
                "Absorbance [AU]"};
    case GraphKind::Transmittance:
        return {"2D Transmittance vs Wavelength", "2D Transmittance vs Measurement #", "Select Transmittance Range",
                "Transmittance [%]"};
    case GraphKind::Irradiance:
        return {"2D Irradiance vs Wavelength", "2D Irradiance vs Measurement #", "Select Irradiance Range",
                "Irradiance [uWatt/cm2]"};
    case GraphKind::Scope:
        break;
    }
    return {"2D Counts vs Wavelength", "2D Counts vs Measurement #", "Select Counts Range", "Counts"};
}

} // namespace

TForm3D::TForm3D(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3D"));
    setWindowTitle(QStringLiteral("3D Display of Saved Graphs"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("&File"));
    btnLoad = file->addAction(QStringLiteral("&Load into 3D Graph"));
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    Exit1 = file->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));

    // --- the order of the files and the surface's view: the column on the left ---
    SortOrderGroup = new platform::RadioGroup(QStringLiteral("Input File Sort Order"), this);
    SortOrderGroup->setObjectName(QStringLiteral("SortOrderGroup"));
    SortOrderGroup->addItem(QStringLiteral("Alphabetically"));
    SortOrderGroup->addItem(QStringLiteral("File Date/Time"));
    // Index 0 sorts by name; btnLoadClick treats only index 1 as date order.
    SortOrderGroup->setItemIndex(0);

    auto *controls = new QWidget(this);
    controls->setFixedWidth(210);
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(SortOrderGroup);
    // The group returned here becomes CountsGroup, whose title showKind changes to fit the loaded
    // file kind.
    CountsGroup = AddSeriesViewControls(this, column, EdtLowScan, EdtUpScan, "Scan",
                                        QStringLiteral("Select Measurement # Range"), {});
    SaveGraphsButton = new QPushButton(QStringLiteral("Save Graphs"), this);
    SaveGraphsButton->setObjectName(QStringLiteral("SaveGraphsButton"));
    auto *save = new QGroupBox(QStringLiteral("Save Graphs to Disk"), controls);
    (new QVBoxLayout(save))->addWidget(SaveGraphsButton);
    column->addWidget(save);
    column->addStretch();

    // --- the surface, the spectrum and the series of one pixel ---
    const SeriesChartGroups groups = AddSeriesCharts(
        this, controls, QStringLiteral("Measurement #"), QStringLiteral("2D Counts vs Measurement #"), 90, [this] {
            // AddSeriesCharts calls this lambda to build the extra read-outs under the spectrum,
            // so these edits exist before widgets(), apply or the report read them.
            EdtTimestamp = NamedEdit(this, "EdtTimestamp", true);
            EdtFilename = NamedEdit(this, "EdtFilename");
            EdtFileAge = NamedEdit(this, "EdtFileAge");
            EdtTimestamp->setFixedWidth(90);
            for (QLineEdit *edit : {EdtFilename, EdtFileAge})
                edit->setFixedWidth(150);
            return std::vector<QWidget *>{
                Captioned(this, QStringLiteral("Timestamp"), EdtTimestamp, QStringLiteral("ms")),
                Captioned(this, QStringLiteral("Filename"), EdtFilename, {}),
                Captioned(this, QStringLiteral("File Date/Time"), EdtFileAge, {})};
        });
    SpectrumGroup = groups.spectrum;
    SeriesGroup = groups.trace;
    // The menu bar goes on the layout that AddSeriesCharts returns, which puts it above the whole
    // window.
    groups.layout->setMenuBar(menu);
    platform::FitToScreen(*this, {1240, 860});

    // Each handler is wrapped so that it runs through platform::RunHandler and not straight from
    // the signal.
    auto run = [](auto handler) { return [handler] { platform::RunHandler(handler); }; };
    connect(btnLoad, &QAction::triggered, this, run([this] { btnLoadClick(); }));
    connect(Exit1, &QAction::triggered, this, run([this] { Exit1Click(); }));
    connect(SaveGraphsButton, &QPushButton::clicked, this, run([this] { SaveGraphsButtonClick(); }));
    ConnectSeriesControls(this);

    if (!Form3D)
        Form3D = this;
}

TForm3D::~TForm3D()
{
    if (Form3D == this)
        Form3D = nullptr;
}

SeriesWidgets TForm3D::widgets() const
{
    // The order must follow the SeriesWidgets fields: the measurement-number range edits and
    // EdtTimestamp fill the slots that the Store To Ram window fills with its time edits.
    return {Chart_3D,    Series1,    Chart_2D1,  FastLineSeries1, Chart_2D2,    FastLineSeries2,
            ScrollBar1,  ScrollBar2, EdtLowWav,  EdtUpWav,        EdtLowScan,   EdtUpScan,
            EdtLowCount, EdtUpCount, EdtMeasNum, EdtTimestamp,    edtpixel,     edtwavelength};
}

void TForm3D::apply()
{
    // The file edits change only when ApplySeriesView reports a changed spectrum and a series has
    // been loaded. QStringList::value gives an empty string for an index out of range, and the
    // date index is checked by hand, so f = -1 empties both edits.
    if ((ApplySeriesView(m_view, widgets()) & SeriesView::SpectrumChanged) && m_loaded) {
        const int f = m_view.currentScan();
        EdtFilename->setText(SavedGraphs.names.value(f));
        EdtFileAge->setText(f >= 0 && f < SavedGraphs.count()
                                ? QLocale::c().toString(SavedGraphs.dates[static_cast<std::size_t>(f)],
                                                        QStringLiteral("dd/MMM/yyyy hh:mm:ss"))
                                : QString());
    }
}

void TForm3D::showKind(GraphKind kind)
{
    // Retitles the three group boxes and the left axis of all three charts, so the charts keep the
    // labels of the last loaded kind.
    const KindTitles t = titlesOf(kind);
    SpectrumGroup->setTitle(QLatin1String(t.spectrum));
    SeriesGroup->setTitle(QLatin1String(t.series));
    CountsGroup->setTitle(QLatin1String(t.range));
    Chart_2D1->leftAxis().setTitle(QLatin1String(t.axis));
    Chart_2D2->leftAxis().setTitle(QLatin1String(t.axis));
    Chart_3D->leftAxis().setTitle(QLatin1String(t.axis));
}

// --- the load --------------------------------------------------------------------------------------

void TForm3D::btnLoadClick()
{
    platform::FileDialogOptions options;
    options.dir = core::global.DataDir;
    options.filter = kGraphFileFilter;
    // The filter is preselected from the measurement mode (mode 0 selects filter 1); chosenFilter
    // then returns the filter the user actually picked.
    options.filterIndex = core::global.MeasMode + 1;
    options.multiSelect = true;
    int chosenFilter = options.filterIndex;
    QStringList paths = platform::OpenFilesDialog(options, chosenFilter);
    if (paths.isEmpty())
        return;
    // The cast below relies on filters 1..4 matching GraphKind values; clamping keeps out-of-range
    // indexes inside that range, so 0 becomes 1 and 7 becomes 4.
    FileKind = std::clamp(chosenFilter, 1, 4);
    const auto kind = static_cast<GraphKind>(FileKind);
    SortFileList(paths, SortOrderGroup->itemIndex() == 1 ? 1 : 0);
    std::optional<GraphSeries> series = LoadGraphSeries(paths, kind);
    // A failed load returns before anything is replaced, so the previous series, titles and view
    // stay as they were.
    if (!series)
        return;

    // The whole series at once, then its view.
    SavedGraphs = std::move(*series);
    m_loaded = true;
    showKind(kind);
    m_view.setPixelRange(SavedGraphs.startPixel, SavedGraphs.stopPixel);
    m_view.setDefaultMaxCount(SavedGraphs.defaultMaxCount);
    m_view.setTransposed(SwapBox->isChecked());
    m_view.setAutoscale(FullYBox->isChecked());
    // The data is already complete here, so the "expected" and "arrived" steps that a recording
    // window spreads over time follow one another at once.
    m_view.expectSeries();
    m_view.seriesArrived();
    apply();
}

void TForm3D::Exit1Click()
{
    close();
}

// --- the view ----------------------------------------------------------------------------------------

void TForm3D::ZoomBtnClick()
{
    takeChartAxes();
    m_view.setTransposed(SwapBox->isChecked());
    m_view.setAutoscale(FullYBox->isChecked());
    const SeriesView::RangeTexts typed = TypedRanges(widgets());
    // zoom returns a mask of the typed ranges it refused; apply redraws first, then
    // TellRefusedRanges reports them against the typed text.
    const unsigned refused = m_view.zoom(typed);
    m_view.chartsFollowView();
    apply();
    TellRefusedRanges(m_view, refused, typed, widgets());
}

// --- the report --------------------------------------------------------------------------------------

void TForm3D::SaveGraphsButtonClick()
{
    // SaveChartsReport calls this lambda with the writer and the user's comment. The body writes a
    // title, the comment, and then each chart as a quality-100 JPEG followed by its read-outs.
    // RtfEscape is applied to every edit text.
    SaveChartsReport(core::global.DataDir, [this](files::RtfWriter &rtf, const QByteArray &comment) {
        auto text = [](const QLineEdit *edit) { return files::RtfEscape(edit->text()); };
        rtf.line(R"(\f0 \fs24 \b Quintelle 3D Charts \b0)");
        rtf.line(R"(\par )" + comment);
        rtf.line(R"(\par )");
        rtf.jpegPicture(platform::EncodeJpeg(Chart_3D->toImage(), 100));
        rtf.line(R"(\par\par )");
        rtf.jpegPicture(platform::EncodeJpeg(Chart_2D1->toImage(), 100));
        // The run of spaces separates the two read-outs that share this paragraph.
        rtf.line(R"(\par Measurement # : )" + text(EdtMeasNum) + QByteArray(9, ' '));
        rtf.line("Timestamp : " + text(EdtTimestamp) + " ms");
        rtf.line(R"(\par Filename : )" + text(EdtFilename) + "  ");
        rtf.line("File Date/Time : " + text(EdtFileAge));
        rtf.line(R"(\par\par )");
        rtf.jpegPicture(platform::EncodeJpeg(Chart_2D2->toImage(), 100));
        rtf.line(R"(\par Pixel # : )" + text(edtpixel) + QByteArray(6, ' '));
        rtf.line("Wavelength : " + text(edtwavelength) + " nm");
        rtf.line(R"(\par )");
        // This brace closes the document's outermost RTF group, which this body does not open
        // itself.
        rtf.line("}");
    });
}

} // namespace modes
