/*
 * Runs the straylight test on channel 0 of the device. The dialog charts the measured spectrum
 * with the chosen filter's integration range shaded, and can raise the integration time until the
 * scope's peak passes a saturation target. It measures a dark-corrected spectrum, turns it into a
 * straylight percentage, and writes an RTF report with a chart picture beside the saved raw scan.
 * FormShow sets the thresholds, the pixel and wavelength range and the filter choice that drawing,
 * measuring and reporting all read. Measuring fills m_result, which the report then uses.
 */
#include "service/TStrayLightTestForm.h"

#include "core/acquisition/darkref.h"
#include "core/device/detectorcaps.h"
#include "core/device/detectorlimits.h"
#include "files/spectrumfile70.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace service {

// The first form constructed registers itself here, and only that form clears the pointer again in
// its destructor.
TStrayLightTestForm *StrayLightTestForm = nullptr;

namespace {

// The name, inside DataDir, that MeasButtonClick saves its scan under and that ReportBtnClick
// moves the scan from.
const QString kStraySpectrum = QStringLiteral("~~STRAY.ROH");

// The first count values of a channel's row (fewer when the row is shorter).
std::span<const double> channelRow(const core::ChannelSpectra<double> &rows, int count)
{
    // Only the first row of the channel spectra is read, and empty spectra give an empty span.
    if (rows.empty())
        return {};
    const std::vector<double> &row = rows[0];
    // A negative count becomes 0, so a row of 2048 values with count 4096 gives 2048 values and
    // with count -1 gives none.
    return {row.data(), std::min<std::size_t>(row.size(), static_cast<std::size_t>(std::max(count, 0)))};
}

// Channel 0's usable pixel count is the smallest of the configured pixels, the wavelength row and
// the scope row, so indexes below it hold in both rows: 2048, 2048 and 1024 give 1024.
int channel0Pixels()
{
    const core::Global &g = core::global;
    return std::min({static_cast<int>(g.DeviceConfigs[0].NrPixels), static_cast<int>(channelRow(g.WavelengthData, core::MaxPixels).size()),
                     static_cast<int>(channelRow(g.ScopeData, core::MaxPixels).size())});
}

void errorBox(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}

// The channel's serial number as its protected block holds it (up to 9 characters).
QString serialOfChannel0()
{
    const char *s = core::global.SecureBlocks[0].SerialNumber;
    // strnlen stops at the field's size, so a serial that fills its field without a terminator is
    // still read only within it.
    return QString::fromLatin1(s, static_cast<qsizetype>(strnlen(s, sizeof core::global.SecureBlocks[0].SerialNumber)));
}

QPushButton *strayButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TStrayLightTestForm::TStrayLightTestForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StrayLightTestForm"));
    setWindowTitle(QStringLiteral("Straylight Test"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // FormCreate: on top of the main window.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // The filter list added here is rebuilt each time FormShow runs.
    MeasButton = strayButton(this, "MeasButton", QStringLiteral("Measure"));
    AutoIntBtn = strayButton(this, "AutoIntBtn", QStringLiteral("Auto Int. Time"));
    AutoIntBtn->setToolTip(QStringLiteral("Automatic integration time"));
    BitBtn2 = strayButton(this, "BitBtn2", QStringLiteral("Save Dark"));
    BitBtn2->setToolTip(QStringLiteral("Save dark"));
    RadioGroup1 = new platform::RadioGroup(QStringLiteral("Filter Type"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    for (const StrayFilter &f : StrayFilters())
        RadioGroup1->addItem(f.name);
    Label2 = new QLabel(QStringLiteral("Integrate to"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setEnabled(false);
    ReportBtn = strayButton(this, "ReportBtn", QStringLiteral("Report"));
    CloseBtn = strayButton(this, "CloseBtn", QStringLiteral("Close"));

    Chart1 = new platform::Chart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setMinimumSize(560, 360);
    Chart1->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    Chart1->leftAxis().setTitle(QStringLiteral("Counts"));
    Chart1->bottomAxis().setGridVisible(false);
    Chart1->leftAxis().setGridVisible(false);
    Chart1->setLegendVisible(false);
    Chart1->setTitleLines({});
    // Series1 is the measured curve and Series2 the shaded integration range. Series4 and Series5
    // are the blue limit lines, shown only while the report picture is taken.
    Series1 = &Chart1->addSeries(platform::SeriesKind::Line, QStringLiteral("Series1"));
    Series1->setColor(Qt::red);
    Series2 = &Chart1->addSeries(platform::SeriesKind::Area, QStringLiteral("Series2"));
    Series2->setAreaColor(Qt::white);
    Series2->setTransparency(90);
    Series4 = &Chart1->addSeries(platform::SeriesKind::Line, QStringLiteral("Series4"));
    Series4->setColor(Qt::blue);
    Series5 = &Chart1->addSeries(platform::SeriesKind::Line, QStringLiteral("Series5"));
    Series5->setColor(Qt::blue);

    auto *side = new QVBoxLayout;
    auto *tools = new QHBoxLayout;
    tools->addWidget(AutoIntBtn);
    tools->addWidget(BitBtn2);
    side->addLayout(tools);
    side->addWidget(RadioGroup1);
    side->addWidget(Label2);
    side->addWidget(Edit1);
    side->addWidget(MeasButton);
    side->addWidget(Edit4);
    side->addWidget(ReportBtn);
    side->addStretch();
    side->addWidget(CloseBtn);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(Chart1, 1);

    // Every handler runs through platform::RunHandler rather than being called from the signal
    // directly.
    connect(RadioGroup1, &platform::RadioGroup::clicked, this, [this] { platform::RunHandler([this] { RadioGroup1Click(); }); });
    connect(AutoIntBtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { AutoIntBtnClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { BitBtn2Click(); }); });
    connect(MeasButton, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { MeasButtonClick(); }); });
    connect(ReportBtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { ReportBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { CloseBtnClick(); }); });

    if (!StrayLightTestForm)
        StrayLightTestForm = this;
}

TStrayLightTestForm::~TStrayLightTestForm()
{
    if (StrayLightTestForm == this)
        StrayLightTestForm = nullptr;
}

void TStrayLightTestForm::FormShow()
{
    core::Global &g = core::global;
    core::MeasConfig &m = g.MeasConfigs[0];
    // The chart's count range and the saturation target depend on whether the device has the
    // high-resolution ADC.
    m_thresholds = StrayThresholdsFor(g.HighResAdc);

    int32_t error = 0;
    // When the device supports dynamic dark, it is switched on with a forget percentage of 100 and
    // the main window's checkbox is ticked to match. MeasButtonClick refuses to measure without
    // that checkbox.
    if (core::SupportsDynamicDark(0, error)) {
        m.DynamicDark = 1;
        m.ForgetPercentage = 100;
        core::MainUi().setChecked(ui::CorrectforDynamicDark1, true);
    }

    Series4->setVisible(false);
    Series5->setVisible(false);
    // Emptying and refilling the group keeps its items equal to StrayFilters on every show.
    while (RadioGroup1->count() > 0)
        RadioGroup1->deleteItem(0);
    for (const StrayFilter &f : StrayFilters())
        RadioGroup1->addItem(f.name);

    // The device's pixel range, kept inside its wavelength row.
    const int pixels = channel0Pixels();
    const std::span<const double> w = channelRow(g.WavelengthData, pixels);
    const int last = std::max(pixels - 1, 0);
    // The stop pixel is kept at or after the start: with 2048 pixels, StartPixel 10 and StopPixel
    // 3000 the range becomes 10 to 2047.
    m_startPixel = std::clamp<int>(m.StartPixel, 0, last);
    m_stopPixel = std::clamp<int>(m.StopPixel, m_startPixel, last);
    // An empty wavelength row gives 0 nm at both ends.
    m_startWavelength = w.empty() ? 0 : w[static_cast<std::size_t>(m_startPixel)];
    m_stopWavelength = w.empty() ? 0 : w[static_cast<std::size_t>(m_stopPixel)];

    const uint8_t type = g.DeviceConfigs[0].DetectorType;
    // The stop wavelength may be lowered for the detector type. For types other than 4 the stop
    // pixel follows it, truncated and kept between the start and the old stop, so pixel 1500.7
    // gives 1500. A negative pixel leaves the stop pixel unchanged.
    m_stopWavelength = StrayStopWavelength(type, m_stopWavelength);
    if (type != 4) {
        const float p = core::WavelengthToPixel(0, m_stopWavelength);
        if (p >= 0)
            m_stopPixel = std::clamp(static_cast<int>(std::trunc(p)), m_startPixel, m_stopPixel);
    }

    // Filters are numbered from 1, so item index is the filter number minus 1. The previous
    // m_filter is passed in as well.
    m_filter = DefaultStrayFilter(m_startWavelength, m_stopWavelength, m_filter);
    RadioGroup1->setItemIndex(m_filter - 1);
    showIntegrateTo();
    DrawIntegrationLimits();
}

void TStrayLightTestForm::showIntegrateTo()
{
    const StrayFilter *f = StrayFilterNumber(RadioGroup1->itemIndex() + 1);
    // A filter number with no filter gives an empty field.
    Edit1->setText(f ? kit::Format(QStringLiteral("%3d nm"), {f->integrateTo}) : QString());
}

void TStrayLightTestForm::RadioGroup1Click()
{
    showIntegrateTo();
    DrawIntegrationLimits();
    // The old curve is cleared because it was integrated against the previous filter's range.
    Series1->clear();
    platform::MessageDlg(QStringLiteral("Make sure you press Autoconfigure\rand do another Dark Measurement after\r"
                                        "changing filter settings !"),
                         platform::MsgDlgType::Information, platform::mbOK);
}

void TStrayLightTestForm::DrawIntegrationLimits()
{
    // m_filter always follows the radio group here, which is why ReportBtnClick can rely on it
    // after a redraw.
    m_filter = RadioGroup1->itemIndex() + 1;
    Series2->clear();
    Series2->setTransparency(90);
    Series4->clear();
    Series5->clear();
    const double low = m_thresholds.chartMinimum;
    const double high = m_thresholds.chartMaximum;
    // With no filter chosen the limits wait for one.
    if (const StrayFilter *f = StrayFilterNumber(m_filter)) {
        const double to = f->integrateTo;
        // Series2 traces a closed rectangle from the start wavelength to integrateTo, spanning the
        // chart's minimum to maximum. Series4 and Series5 are the vertical lines at its two edges.
        Series2->add(m_startWavelength, low);
        Series2->add(m_startWavelength, high);
        Series2->add(to, high);
        Series2->add(to, low);
        Series4->add(m_startWavelength, low);
        Series4->add(m_startWavelength, high);
        Series5->add(to, low);
        Series5->add(to, high);
    }
    // The axes are set even when no filter is chosen, so the chart keeps the device's range.
    Chart1->bottomAxis().setMinMax(m_startWavelength, m_stopWavelength);
    Chart1->leftAxis().setMinMax(low, high);
    Chart1->requestReplot();
}

void TStrayLightTestForm::AutoIntBtnClick()
{
    core::Global &g = core::global;
    Chart1->setTitleLines({QString()});
    // The search starts at the minimum integration time with one average, so each scan shows the
    // new time at once.
    float t = core::MinIntegrationTime(0);
    g.MeasConfigs[0].IntegrationTime = t;
    g.MeasConfigs[0].NrOfAverages = 1;

    // Scans with the new settings; nothing arrives once measuring stops or the program closes.
    const int32_t first = g.ScanCounter[0];
    // Three new scans are awaited so the scope data reflects the new settings before any peak is
    // read. Stopping the measurement or closing the program leaves without changing anything more.
    while (g.ScanCounter[0] - first < 3) {
        if (!g.Measuring || g.ProgramClosing)
            return;
        platform::Delay(10);
    }

    const auto exceeded = [this, &g] {
        const std::span<const double> scope = channelRow(g.ScopeData, channel0Pixels());
        double highest = 0;
        for (int i = m_startPixel; i <= m_stopPixel && i < static_cast<int>(scope.size()); ++i)
            highest = std::max(highest, scope[static_cast<std::size_t>(i)]);
        return highest > m_thresholds.saturationTarget;
    };
    bool over = false;
    // The time climbs in 0.1 ms steps, one step every 10 ms, until the highest count between the
    // start and stop pixels passes saturationTarget or the time reaches 50 ms.
    while (!over && t < 50.0f) {
        g.MeasConfigs[0].IntegrationTime = t;
        t = t + 0.1f;
        Chart1->setTitle(kit::Format(QStringLiteral("Integration Time = %5.1f msec"), {t}));
        platform::Delay(10);
        if (g.ProgramClosing)
            return;
        over = exceeded();
    }
    g.MeasConfigs[0].IntegrationTime = t;
    core::MainUi().setText(ui::EditIntTime, kit::Format(QStringLiteral("%5.1f"), {t}));
    // 100 averages is exactly what MeasButtonClick requires, and CloseBtnClick sets them back to
    // 1.
    g.MeasConfigs[0].NrOfAverages = 100;
    core::MainUi().setText(ui::editAverage, kit::Format(QStringLiteral("%4.0d"), {100}));
    Chart1->setTitleLines({});
}

void TStrayLightTestForm::BitBtn2Click()
{
    // A device that darks with its shutter gets a shutter dark request, and otherwise the active
    // darks are saved directly.
    if (core::global.ShutterDark) {
        core::requestShutterDark();
        return;
    }
    core::saveActiveDarks();
}

void TStrayLightTestForm::MeasButtonClick()
{
    core::Global &g = core::global;
    core::WindowModel &window = core::MainUi();
    // The checks run in order, and the first one that fails shows its message and ends the
    // measurement.
    if (!g.DarkSaved[0])
        return errorBox(QStringLiteral("Dark Spectrum not saved"));
    if (!window.checked(ui::SubtractSavedDark1))
        return errorBox(QStringLiteral("Subtract Saved Dark not selected!"));
    int32_t error = 0;
    if (core::SupportsDynamicDark(0, error) && !window.checked(ui::CorrectforDynamicDark1))
        return errorBox(QStringLiteral("Please enable \"Correct for Dynamic Dark\""));
    if (g.MeasConfigs[0].NrOfAverages <= 99)
        return errorBox(QStringLiteral("Please use at least 100 averages"));

    const StrayFilter *filter = StrayFilterNumber(RadioGroup1->itemIndex() + 1);
    if (!filter)
        return;  // nothing to measure against until a filter is chosen
    m_filter = RadioGroup1->itemIndex() + 1;
    Series1->clear();

    const int pixels = channel0Pixels();
    const std::span<const double> w = channelRow(g.WavelengthData, pixels);
    const std::span<const double> scope = channelRow(g.ScopeData, pixels);
    const std::span<const double> dark = channelRow(g.DarkData, pixels);
    // The scope values are copied, and a dark is subtracted only when the saved dark has not been
    // subtracted already. Pixels beyond the dark row subtract 0.
    std::vector<double> y(scope.begin(), scope.end());
    if (!g.SavedDarkSubtracted[0])
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] -= i < dark.size() ? dark[i] : 0.0;
    // The stop pixel came from FormShow, so the curve is drawn only while it still lies inside the
    // current pixel count.
    if (m_stopPixel < pixels) {
        const auto from = static_cast<std::size_t>(m_startPixel);
        const auto count = static_cast<std::size_t>(m_stopPixel - m_startPixel + 1);
        Series1->setData(w.subspan(from, count), std::span<const double>(y).subspan(from, count));
    }
    DrawIntegrationLimits();

    // The pixel of the filter's integrateTo wavelength, truncated, is the boundary handed to the
    // computation.
    const int limit = static_cast<int>(std::trunc(core::WavelengthToPixel(0, filter->integrateTo)));

    // The scan is kept without asking for its comments; the option comes back whatever happens.
    const bool suppress = window.checked(ui::SuppressSaveCommentsDialog1);
    {
        // The guard restores the user's comment-dialog choice even if saving throws.
        const auto restore = qScopeGuard([suppress] { core::MainUi().setChecked(ui::SuppressSaveCommentsDialog1, suppress); });
        window.setChecked(ui::SuppressSaveCommentsDialog1, true);
        files::SaveSpectrumFile(g.DataDir + kStraySpectrum, 0);
    }

    // A negative span is reported but its result is still shown. An invalid result is reported and
    // leaves the previous result in place.
    const StrayLightResult r = ComputeStrayLight(w, y, m_startPixel, m_stopPixel, limit);
    if (!r.valid || r.negativeSpan)
        errorBox(QStringLiteral("Pixel range problem!"));
    if (!r.valid)
        return;
    m_result = r.percent;
    Edit4->setText(kit::Format(QStringLiteral("%7.2f %%"), {m_result}));
}

void TStrayLightTestForm::ReportBtnClick()
{
    core::Global &g = core::global;
    // The report uses the filter last drawn or measured and m_result from the last valid
    // measurement.
    const StrayFilter *filter = StrayFilterNumber(m_filter);
    if (!filter)
        return;
    const QString serial = serialOfChannel0();
    // The serial names the proposed file only when it can.
    const bool safe = kit::IsSafeFileNamePart(serial) && !serial.contains(QLatin1String(".."));
    platform::FileDialogOptions options;
    options.dir = g.DataDir;
    options.fileName = (safe ? serial : QString()) + QStringLiteral("_STRAY.RTF");
    options.filter = QStringLiteral("Rich Text Format files (*.rtf)|*.RTF");
    options.requiredExt = QStringLiteral("RTF");
    options.overwritePrompt = true;
    QString path = platform::SaveFileDialog(options);
    if (path.isEmpty())
        return;
    // The extension check ignores case, so "x.rtf" is kept and "x" becomes "x.RTF".
    if (!path.toUpper().endsWith(QLatin1String(".RTF")))
        path += QStringLiteral(".RTF");

    // The picture shows the limit lines instead of the area.
    const auto back = qScopeGuard([this] {
        Series2->setVisible(true);
        Series4->setVisible(false);
        Series5->setVisible(false);
    });
    Series2->setVisible(false);
    Series4->setVisible(true);
    Series5->setVisible(true);
    const QByteArray jpeg = platform::EncodeJpeg(Chart1->toImage(), 100);

    StrayReport report;
    report.serial = serial;
    report.startWavelength = m_startWavelength;
    report.stopWavelength = m_stopWavelength;
    report.integrationTime = g.MeasConfigs[0].IntegrationTime;
    report.averages = g.MeasConfigs[0].NrOfAverages;
    report.filterWavelength = filter->filterWavelength;
    report.integrateTo = filter->integrateTo;
    report.strayLight = m_result;
    report.date = kit::Now().date();
    kit::WriteFileBytes(path, StrayLightReportBytes(report, jpeg));

    // The spectrum of the last measurement goes next to the report, when there is one.
    const QString spectrum = kit::FindFile(g.DataDir + kStraySpectrum);
    if (spectrum.isEmpty())
        return;
    const QFileInfo info(path);
    const QString target = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".ROH");
    const QString existing = kit::FindFile(target);
    if (!existing.isEmpty() && !platform::RemoveFile(existing))
        throw platform::EInOutError(QStringLiteral("Cannot delete \"%1\"").arg(existing), 5);
    if (!QFile::rename(spectrum, target))
        throw platform::EInOutError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(spectrum, target), 5);
}

void TStrayLightTestForm::CloseBtnClick()
{
    // Closing sets the averages back to 1 in both the main window and the measurement config,
    // undoing the 100 set by AutoIntBtnClick.
    core::MainUi().setText(ui::editAverage, QStringLiteral("1"));
    core::global.MeasConfigs[0].NrOfAverages = 1;
    close();
}

} // namespace service
