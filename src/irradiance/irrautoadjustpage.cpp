// The "Auto Adjust Integrationtime Settings" page of the irradiance settings: the settings the
// scan processing follows while the adjustment is applied ("irraai.ini"), and the dark
// calibration that stores a short and a long dark in every active device.
#include "irradiance/TirrSettingsForm.h"

#include "core/acquisition/inttime.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "core/settings/displaysettings.h"
#include "core/settings/typedfields.h"
#include "irradiance/autoadjust.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/fontscale.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace irradiance {

using core::global;

namespace {

// A bare name: core::SettingsPath turns it into the path in the settings folder, and
// LoadSettingsFile takes it as it stands.
const QString kAutoAdjustFile = QStringLiteral("irraai.ini");
const QString kStartCaption = QStringLiteral("Start Dark Calibration");
const QString kAbortCaption = QStringLiteral("Abort Dark Calibration");
// The status captions are followed by the running scan count, e.g. "using 500 averages per scan...
// 3".
const QString kShortAverages = QStringLiteral("using 500 averages per scan... ");
const QString kLongAverages = QStringLiteral("using 5 averages per scan... ");
// Short phase: many averages at each detector's shortest time; long phase: few averages at the
// automatic maximum time.
constexpr uint32_t kShortDarkAverages = 500;
constexpr uint32_t kLongDarkAverages = 5;
constexpr int kScansPerPhase = 6;  // the fifth is kept, the sixth moves on

// The times a maximum of the automatic integration time may take: from the shortest to the
// longest any active detector measures with (channel 0's without an active channel). Each
// channel keeps the time it is given within its own detector's limits.
std::pair<float, float> aaiMaxTimeLimits()
{
    // Seeding with the largest float and 0 lets the first active channel set both bounds. With no
    // active channel, shortest stays above longest, and the test below catches that case.
    float shortest = std::numeric_limits<float>::max();
    float longest = 0;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        shortest = std::min(shortest, core::MinIntegrationTime(static_cast<uint8_t>(ch)));
        longest = std::max(longest, core::MaxIntegrationTime(static_cast<uint8_t>(ch)));
    }
    // For example, active channels with limits of 0.01 to 10000 ms and 1 to 60000 ms give 0.01 to
    // 60000 ms.
    if (shortest > longest)
        return {core::MinIntegrationTime(0), core::MaxIntegrationTime(0)};
    return {shortest, longest};
}

// What the page's edits may hold: the limits are percentages of full scale, the longest time one a
// detector measures with (compared as the 4-byte time a channel keeps), a scan duration above 0.
kit::FieldRule aaiPercentRule()
{
    return kit::FieldRule::Single().within(0, 100).named(QStringLiteral("0 to 100"));
}

kit::FieldRule aaiMaxTimeRule()
{
    const auto [shortest, longest] = aaiMaxTimeLimits();
    // Built anew on each call, so the limits follow the channels that are active at that moment;
    // the range text names them for the message.
    return kit::FieldRule::Float().within(shortest, longest).named(core::IntegrationTimeRange(shortest, longest));
}

kit::FieldRule aaiDurationRule()
{
    return kit::FieldRule::Single().above(0).named(QStringLiteral("above 0"));
}

QString aaiMaxTimeText(double ms)
{
    return kit::FixedText(ms, 2);
}

QLineEdit *aaiEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(80);
    return edit;
}

QLabel *aaiStatusLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setVisible(false);
    return label;
}

double aaiWavelength(int ch, int p)
{
    const auto &rows = global.WavelengthData;
    // A channel or pixel outside the wavelength rows gives 0.0 instead of reading past the data.
    return ch < static_cast<int>(rows.size()) && p >= 0 && p < static_cast<int>(rows[ch].size()) ? rows[ch][p] : 0.0;
}

// The channel a name in ComboBox3 stands for (channel 0 with one channel); -1 when none.
int aaiChannelOfName(const QString &name)
{
    // With one channel every name, even an empty one, maps to channel 0.
    if (global.NrOfChannels == 1)
        return 0;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelNames[static_cast<std::size_t>(ch)] == name)
            return ch;
    return -1;
}

} // namespace

void TirrSettingsForm::makeAutoAdjustPage()
{
    QWidget *page = TabAutoAdjust;
    auto *settings = new QGroupBox(page);
    chkAAIApplyAutoAdjust = new QCheckBox(QStringLiteral("Apply Auto Adjust integration time"), settings);
    chkAAIApplyAutoAdjust->setObjectName(QStringLiteral("chkAAIApplyAutoAdjust"));
    edtAAIMaxLimit = aaiEdit(QStringLiteral("edtAAIMaxLimit"), settings);
    edtAAIMinLimit = aaiEdit(QStringLiteral("edtAAIMinLimit"), settings);
    edtAAIMaxInttime = aaiEdit(QStringLiteral("edtAAIMaxInttime"), settings);
    chkAAIRecalcAvg = new QCheckBox(QStringLiteral("Recalculate Nr of Averages after changing integration time"), settings);
    chkAAIRecalcAvg->setObjectName(QStringLiteral("chkAAIRecalcAvg"));
    edtAAIScanDuration = aaiEdit(QStringLiteral("edtAAIScanDuration"), settings);
    // The design values, until "irraai.ini" is loaded.
    edtAAIMaxLimit->setText(QStringLiteral("90"));
    edtAAIMinLimit->setText(QStringLiteral("40"));
    edtAAIMaxInttime->setText(QStringLiteral("1000"));
    edtAAIScanDuration->setText(QStringLiteral("1000"));
    // Room for percentages and for times in ms up to the detectors' longest.
    for (QLineEdit *edit : {edtAAIMaxLimit, edtAAIMinLimit})
        platform::FitEditWidth(*edit, QStringLiteral("100.0"));
    for (QLineEdit *edit : {edtAAIMaxInttime, edtAAIScanDuration})
        platform::FitEditWidth(*edit, QStringLiteral("600000"));
    // What the page shows is the file's: only what was typed is checked at OK, both limits when
    // either was.
    core::Global &g = global;
    // typed(edit) yields a predicate for a single edit; limitTyped makes the two limits count as
    // typed together, so they are always taken as a pair.
    const auto typed = [this](const QLineEdit *edit) { return [this, edit] { return m_aaiFields.typed(edit); }; };
    const auto limitTyped = [this] { return m_aaiFields.typed(edtAAIMinLimit) || m_aaiFields.typed(edtAAIMaxLimit); };
    // Rebuilt with the page as parent before the fields are added, so the table holds only this
    // page's four edits.
    m_aaiFields = core::FieldTable(page);
    m_aaiFields.add(edtAAIMinLimit, aaiPercentRule(), g.AAIMinLimit)
        .shownAs(kit::FloatToStr)
        .usedWhen(limitTyped)
        .add(edtAAIMaxLimit, aaiPercentRule(), g.AAIMaxLimit)
        .shownAs(kit::FloatToStr)
        .usedWhen(limitTyped)
        .ordered(edtAAIMinLimit, edtAAIMaxLimit)
        .add(edtAAIMaxInttime, aaiMaxTimeRule, g.AAIMaxInttime)
        .shownAs(kit::FloatToStr)
        .usedWhen(typed(edtAAIMaxInttime))
        .add(edtAAIScanDuration, aaiDurationRule(), g.AAIScanDuration)
        .shownAs(kit::FloatToStr)
        .usedWhen(typed(edtAAIScanDuration));

    auto *grid = new QGridLayout(settings);
    grid->addWidget(chkAAIApplyAutoAdjust, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Decrease integration time if Max ADC Counts  >"), settings), 1, 0);
    grid->addWidget(edtAAIMaxLimit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("% of full scale"), settings), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Increase integration time if Max ADC Counts  <"), settings), 2, 0);
    grid->addWidget(edtAAIMinLimit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("% of full scale"), settings), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Maximum integration time "), settings), 3, 0);
    grid->addWidget(edtAAIMaxInttime, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), settings), 3, 2);
    grid->addWidget(chkAAIRecalcAvg, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("to get a scan duration of about"), settings), 5, 0);
    grid->addWidget(edtAAIScanDuration, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), settings), 5, 2);

    auto *status = new QGroupBox(QStringLiteral("Status Dark Calibration "), page);
    btnMeasureAAIShort = new QPushButton(kStartCaption, status);
    btnMeasureAAIShort->setObjectName(QStringLiteral("btnMeasureAAIShort"));
    lbl_Status1 = aaiStatusLabel(QStringLiteral("lbl_Status1"), status);
    lbl_Status2 = aaiStatusLabel(QStringLiteral("lbl_Status2"), status);
    lbl_Status3 = aaiStatusLabel(QStringLiteral("lbl_Status3"), status);
    lbl_Status4 = aaiStatusLabel(QStringLiteral("lbl_Status4"), status);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->addWidget(btnMeasureAAIShort);
    for (QLabel *label : {lbl_Status1, lbl_Status2, lbl_Status3, lbl_Status4})
        statusLayout->addWidget(label);
    statusLayout->addStretch();

    chkDisplayDark = new QCheckBox(QStringLiteral("Display Saved Dark for Channel:"), page);
    chkDisplayDark->setObjectName(QStringLiteral("chkDisplayDark"));
    ComboBox3 = new QComboBox(page);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    AAIChart = new platform::Chart(page);
    AAIChart->setObjectName(QStringLiteral("AAIChart"));
    AAIChart->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    AAIChart->leftAxis().setTitle(QStringLiteral("Dark A/D Counts"));
    AAIChart->setLegendVisible(true);
    AAIChart->setMinimumSize(420, 260);
    // One hidden series per channel slot, named after the channel. ProcessDarkCalibrationData
    // shows these series and fills them with the live dark scans.
    for (std::size_t ch = 0; ch < AAIChannelSeries.size(); ++ch) {
        AAIChannelSeries[ch] = &AAIChart->addSeries(platform::SeriesKind::FastLine, global.ChannelNames[ch]);
        AAIChannelSeries[ch]->setVisible(false);
    }
    // Series13 draws the stored short dark (ReflCalFactors) and Series14 the stored long dark
    // (SpectrumCorrection); see drawStoredDarks.
    Series13 = &AAIChart->addSeries(platform::SeriesKind::FastLine, QStringLiteral("Dark_short"));
    Series14 = &AAIChart->addSeries(platform::SeriesKind::FastLine, QStringLiteral("Dark_long"));
    Series13->setColor(Qt::black);
    Series14->setColor(Qt::gray);

    auto *choice = new QHBoxLayout;
    choice->addWidget(chkDisplayDark);
    choice->addWidget(ComboBox3);
    choice->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(settings);
    left->addWidget(status);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(choice);
    right->addWidget(AAIChart, 1);
    auto *columns = new QHBoxLayout(page);
    columns->addLayout(left);
    columns->addLayout(right, 1);

    connect(chkAAIApplyAutoAdjust, &QCheckBox::toggled, this, &TirrSettingsForm::chkAAIApplyAutoAdjustClick);
    connect(chkAAIRecalcAvg, &QCheckBox::toggled, this, &TirrSettingsForm::chkAAIRecalcAvgClick);
    for (QLineEdit *edit : {edtAAIMaxLimit, edtAAIMinLimit, edtAAIMaxInttime, edtAAIScanDuration})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { edtAAIChange(edit); });
    connect(btnMeasureAAIShort, &QPushButton::clicked, this, &TirrSettingsForm::btnMeasureAAIShortClick);
    // activated is emitted only on a user's choice, not on setCurrentIndex, so
    // autoAdjustPageChange calls ComboBox3Change itself.
    connect(ComboBox3, &QComboBox::activated, this, &TirrSettingsForm::ComboBox3Change);
    // clicked, unlike toggled, is not emitted by setChecked, so the page change can tick the box
    // without redrawing twice.
    connect(chkDisplayDark, &QCheckBox::clicked, this, &TirrSettingsForm::chkDisplayDarkClick);
}

// --- the settings ---------------------------------------------------------------------------------

void TirrSettingsForm::chkAAIApplyAutoAdjustClick()
{
    // Takes effect at once, not only at OK.
    global.AAIApplyAutoAdjust = chkAAIApplyAutoAdjust->isChecked();
}

void TirrSettingsForm::chkAAIRecalcAvgClick()
{
    global.AAIRecalcAvg = chkAAIRecalcAvg->isChecked();
}

// Returns TakeLeftEdit's result. Any edit other than the maximum time and the scan duration is
// treated as a limit, and which limit is decided by pointer identity.
bool TirrSettingsForm::takeAutoAdjustEdit(QLineEdit *edit)
{
    core::Global &g = global;
    // A maximum no active detector measures with is limited to their times.
    if (edit == edtAAIMaxInttime)
        return core::TakeLeftEdit(edit, aaiMaxTimeRule().limited(), g.AAIMaxInttime, aaiMaxTimeText);
    if (edit == edtAAIScanDuration)
        return core::TakeLeftEdit(edit, aaiDurationRule(), g.AAIScanDuration, kit::FloatToStr);
    return core::TakeLeftEdit(edit, aaiPercentRule(), edit == edtAAIMinLimit ? g.AAIMinLimit : g.AAIMaxLimit,
                              kit::FloatToStr);
}

void TirrSettingsForm::edtAAIChange(QLineEdit *edit)
{
    takeAutoAdjustEdit(edit);
}

bool TirrSettingsForm::AutoAdjustOkCheck()
{
    return m_aaiFields.check();
}

void TirrSettingsForm::showAutoAdjustValues(const AutoAdjustValues &v)
{
    core::Global &g = global;
    // The globals are set first because m_aaiFields.show() displays the globals, not the struct.
    g.AAIMinLimit = v.minLimit;
    g.AAIMaxLimit = v.maxLimit;
    g.AAIMaxInttime = v.maxIntTime;
    g.AAIScanDuration = v.scanDuration;
    // Whole numbers show as such; a number with decimals keeps them, so that an OK keeps it too.
    m_aaiFields.show();
    // Brings a loaded maximum time that no active detector can reach within their limits, and
    // shows it again with two decimals.
    takeAutoAdjustEdit(edtAAIMaxInttime);
    chkAAIRecalcAvg->setChecked(v.recalcAverages);
    // Set directly: setChecked emits no toggled when the state is unchanged, so
    // chkAAIRecalcAvgClick would not run.
    g.AAIRecalcAvg = v.recalcAverages;
}

void TirrSettingsForm::reportMissingDarks(const QString &missing, bool onSave)
{
    // onSave picks the wording for a save from the settings form; otherwise the wording of the
    // load-time warning is used. "\r" breaks the lines.
    const QString text =
        onSave ? QStringLiteral("No Dark Calibration has been performed for the following channel(s): \r") + missing +
                     QStringLiteral("\rPlease return to the Auto Adjust Integration time TAB and perform the dark "
                                    "calibration,\ror switch off the auto adjust integration time setting")
               : QStringLiteral("Auto Adjust Integrationtime option is enabled, but no Dark Calibration\r"
                                "has been performed for the following channel(s): \r") +
                     missing +
                     QStringLiteral("\rPlease switch to the Auto Adjust Integration time TAB in the Irradiance "
                                    "Application \rand perform the dark calibration, or switch off the auto adjust "
                                    "integration time setting");
    platform::MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
}

void TirrSettingsForm::LoadAutoAdjustSettings(bool showWarning)
{
    auto read = [this, showWarning](const QString &path) {
        // The file is parsed when read is called; the closure applies it later, showing the apply
        // flag and the values.
        return [this, showWarning, values = ReadAutoAdjustFile(path)] {
            chkAAIApplyAutoAdjust->setChecked(values.apply);
            global.AAIApplyAutoAdjust = values.apply;
            if (values.apply) {
                // The darks are checked only when the adjustment is applied, and a warning appears
                // only if showWarning is set.
                const QString missing = CheckAutoAdjustDarks();
                if (!missing.isEmpty() && showWarning)
                    reportMissingDarks(missing, false);
            }
            showAutoAdjustValues(values);
        };
    };
    auto defaults = [this] {
        const AutoAdjustValues values;
        chkAAIApplyAutoAdjust->setChecked(false);
        global.AAIApplyAutoAdjust = false;
        showAutoAdjustValues(values);
    };
    // The save step writes the default values, not the ones on the page.
    auto save = [] { WriteAutoAdjustFile(core::SettingsPath(kAutoAdjustFile), AutoAdjustValues{}, true); };
    platform::RunHandler(
        [&] { core::LoadSettingsFile(kAutoAdjustFile, read, defaults, save, core::DamagedSettings::Replace); });
    core::HoldInPlaceOfRefused(kAutoAdjustFile, [this] {
        // Unlike the save step above, this writes the values the page uses now.
        WriteAutoAdjustFile(core::SettingsPath(kAutoAdjustFile), autoAdjustValuesInUse());
    });
}

AutoAdjustValues TirrSettingsForm::autoAdjustValuesInUse() const
{
    const core::Global &g = global;
    AutoAdjustValues values;
    // The two check boxes come from the page; the numbers come from the globals, which edits and
    // m_aaiFields.apply() update.
    values.apply = chkAAIApplyAutoAdjust->isChecked();
    values.minLimit = g.AAIMinLimit;
    values.maxLimit = g.AAIMaxLimit;
    values.maxIntTime = g.AAIMaxInttime;
    values.recalcAverages = chkAAIRecalcAvg->isChecked();
    values.scanDuration = g.AAIScanDuration;
    return values;
}

void TirrSettingsForm::SaveAutoAdjustSettings()
{
    core::Global &g = global;
    g.AAIApplyAutoAdjust = chkAAIApplyAutoAdjust->isChecked();
    if (g.AAIApplyAutoAdjust) {
        // Missing darks are only reported; the settings are still saved.
        const QString missing = CheckAutoAdjustDarks();
        if (!missing.isEmpty())
            reportMissingDarks(missing, true);
    }
    // What OK's check took (an edit left took its value when it was left).
    m_aaiFields.apply();
    const AutoAdjustValues values = autoAdjustValuesInUse();
    g.AAIRecalcAvg = values.recalcAverages;
    platform::RunHandler([&] { WriteAutoAdjustFile(core::SettingsPath(kAutoAdjustFile), values); });
}

// --- the page and its chart -----------------------------------------------------------------------

void TirrSettingsForm::autoAdjustPageChange()
{
    const core::Global &g = global;
    for (QLabel *label : {lbl_Status1, lbl_Status2, lbl_Status3, lbl_Status4})
        label->setVisible(false);
    ComboBox3->clear();
    double lowest = 9999;
    double highest = 0;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        ComboBox3->addItem(g.ChannelNames[static_cast<std::size_t>(ch)]);
        const core::MeasConfig &m = g.MeasConfigs[static_cast<std::size_t>(ch)];
        lowest = std::min(lowest, aaiWavelength(ch, m.StartPixel));
        highest = std::max(highest, aaiWavelength(ch, m.StopPixel));
    }
    // A 4 % margin on each side: for example, 200 to 1100 nm gives a margin of 36, so the axis
    // runs from 164 to 1136 nm.
    const double margin = 0.04 * (highest - lowest);
    AAIChart->bottomAxis().setMinMax(lowest - margin, highest + margin);
    chkDisplayDark->setChecked(true);
    ComboBox3->setEnabled(true);
    // Selects the first active channel, or nothing when the list is empty.
    ComboBox3->setCurrentIndex(ComboBox3->count() > 0 ? 0 : -1);
    if (aaiChannelOfName(ComboBox3->currentText()) >= 0)
        ComboBox3Change();
}

void TirrSettingsForm::drawStoredDarks(int ch)
{
    const core::Global &g = global;
    const core::DeviceConfig &c = g.DeviceConfigs[static_cast<std::size_t>(ch)];
    const core::MeasConfig &m = g.MeasConfigs[static_cast<std::size_t>(ch)];
    // With HighResAdc the stored darks are multiplied by 4, so a stored 1000 is drawn as 4000.
    const double s = g.HighResAdc ? 4.0 : 1.0;
    Series13->clear();
    Series14->clear();
    double lowest = 99999;
    double highest = 0;
    // Pixels 4000 and 4001 of ReflCalFactors hold the two dark times, so the drawing stops below
    // 4000 as well as below the row's end. For example, StopPixel 4095 on a 4096-pixel row gives
    // 3999 as the last pixel.
    const int last = std::min<int>(m.StopPixel, std::min(core::RowPixels(ch, g.WavelengthData), 4000) - 1);
    for (int p = m.StartPixel; p <= last; ++p) {
        const double w = aaiWavelength(ch, p);
        const double shortDark = s * c.ReflCalFactors[p];
        const double longDark = s * c.SpectrumCorrection[p];
        Series13->add(w, shortDark);
        Series14->add(w, longDark);
        lowest = std::min({lowest, shortDark, longDark});
        highest = std::max({highest, shortDark, longDark});
    }
    // Leaves 100 counts of room above and below the drawn darks before DarkAxisBottom and
    // DarkAxisTop are applied.
    AAIChart->leftAxis().setMinMax(DarkAxisBottom(lowest - 100), DarkAxisTop(highest + 100));
    // The short time is shown with two decimals and the long time as a whole number of ms.
    Series13->setTitle(QStringLiteral("Dark_") + kit::FixedText(c.ReflCalFactors[4000], 2) + QStringLiteral("ms"));
    Series14->setTitle(QStringLiteral("Dark_") + kit::FixedText(c.ReflCalFactors[4001], 0) + QStringLiteral("ms"));
}

void TirrSettingsForm::ComboBox3Change()
{
    const core::Global &g = global;
    const int ch = aaiChannelOfName(ComboBox3->currentText());
    if (ch < 0)
        return;
    for (std::size_t i = 0; i < AAIChannelSeries.size(); ++i) {
        // Slots beyond the channel count are hidden. Every live dark trace is cleared, so choosing
        // a channel starts the traces afresh.
        AAIChannelSeries[i]->setVisible(static_cast<int>(i) < core::ChannelCount());
        AAIChannelSeries[i]->clear();
        AAIChannelSeries[i]->setTitle(g.ChannelNames[i]);
        // Each trace takes the line colour of its channel's chart pen.
        AAIChannelSeries[i]->setColor(core::ColorFromValue(g.ChartSeriesLines[core::ChannelPen(int(i))].Color));
    }
    for (platform::ChartSeries *series : {Series13, Series14}) {
        series->setVisible(true);
        series->setPenWidth(1);
    }
    drawStoredDarks(ch);
}

void TirrSettingsForm::chkDisplayDarkClick()
{
    // Ticking the box again redraws the stored darks of the channel shown in the list.
    if (chkDisplayDark->isChecked()) {
        ComboBox3->setEnabled(true);
        ComboBox3Change();
        return;
    }
    for (platform::ChartSeries *series : {Series13, Series14}) {
        series->clear();
        series->setVisible(false);
    }
    ComboBox3->setEnabled(false);
}

void TirrSettingsForm::rescaleDarkAxis()
{
    double lowest = 99999;
    double highest = 0;
    for (int i = 0; i < AAIChart->seriesCount(); ++i) {
        const platform::ChartSeries &series = AAIChart->series(i);
        // Hidden or empty series are skipped, so their stale range does not stretch the axis.
        if (!series.visible() || series.count() == 0)
            continue;
        lowest = std::min(lowest, series.minY());
        highest = std::max(highest, series.maxY());
    }
    AAIChart->leftAxis().setMinMax(DarkAxisBottom(lowest - 100), DarkAxisTop(highest + 100));
    AAIChart->requestReplot();
}

// --- the dark calibration -------------------------------------------------------------------------

void TirrSettingsForm::btnMeasureAAIShortClick()
{
    core::Global &g = global;
    // Any caption without "Start" means a calibration runs, so this click aborts it. The same
    // branch ends a finished calibration, called from ProcessDarkCalibrationData.
    if (!btnMeasureAAIShort->text().contains(QStringLiteral("Start"))) {
        if (core::StartStopShowsStop())
            core::StartStopbuttonClick(false);
        g.AutoAdjustDarkRunning = false;
        btnMeasureAAIShort->setText(kStartCaption);
        return;
    }
    platform::MessageDlg(QStringLiteral("Make sure no light enters the connected spectrometer channel(s), then click OK"),
                         platform::MsgDlgType::Information, platform::mbOK);
    btnMeasureAAIShort->setText(kAbortCaption);
    // The counters are reset before AutoAdjustDarkRunning is set, so no scan is counted against
    // the previous run.
    m_darkCal.reset();
    g.AutoAdjustDarkRunning = true;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        UseDynamicDarkWhereSupported(ch);
        core::MeasConfig &m = g.MeasConfigs[static_cast<std::size_t>(ch)];
        // The short phase uses each active channel's shortest time with 500 averages.
        m.IntegrationTime = core::MinIntegrationTime(static_cast<uint8_t>(ch));
        m.NrOfAverages = kShortDarkAverages;
    }
    lbl_Status1->setText(QStringLiteral("Scanning at minimum integrationtime"));
    lbl_Status2->setText(kShortAverages + QStringLiteral("0"));
    lbl_Status1->setVisible(true);
    lbl_Status2->setVisible(true);
    lbl_Status3->setVisible(false);
    lbl_Status4->setVisible(false);
    // Starts the measurement only if it is not running; the scans then come back through the
    // ProcessDarkCalibrationData hook.
    if (!core::StartStopShowsStop())
        core::StartStopbuttonClick(false);
}

void TirrSettingsForm::ProcessDarkCalibrationData(int ch)
{
    core::Global &g = global;
    if (ch < 0 || ch >= core::ChannelCount())
        return;
    const auto c = static_cast<std::size_t>(ch);
    platform::ChartSeries &series = *AAIChannelSeries[c];
    // The channel's trace is shown even when another page is in front; it is only left uncleared
    // and uncounted.
    series.setVisible(true);
    // Scans that arrive while another page is in front are not counted.
    if (PageControl1->page(PageControl1->tabIndex()) != TabAutoAdjust)
        return;
    series.clear();

    DarkCalibration &d = m_darkCal;
    d.count(ch);
    // DarkCalScanCount grows once per processed scan of any channel, so with several channels the
    // shown count rises faster than each channel's own count.
    ++d.DarkCalScanCount;
    const QString counted = QString::number(d.DarkCalScanCount);
    lbl_Status2->setText(kShortAverages + counted);
    lbl_Status4->setText(kLongAverages + counted);

    // Once the short phase is done, this channel switches to the maximum time with 5 averages. The
    // shared count restarts while the channel has no long scan yet.
    if (d.allShort(kScansPerPhase)) {
        // The long time as the edit last held a number, within what the detector can do.
        takeAutoAdjustEdit(edtAAIMaxInttime);
        const auto device = static_cast<uint8_t>(ch);
        // The time is clamped to the channel's own detector: for example, a maximum of 700000 ms
        // with a detector limit of 600000 ms measures at 600000 ms.
        const float longTime = std::clamp(static_cast<float>(g.AAIMaxInttime), core::MinIntegrationTime(device),
                                          core::MaxIntegrationTime(device));
        core::MeasConfig &m = g.MeasConfigs[c];
        m.IntegrationTime = longTime;
        m.NrOfAverages = kLongDarkAverages;
        d.LongPhase[c] = true;
        lbl_Status1->setVisible(false);
        lbl_Status2->setVisible(false);
        lbl_Status3->setText(QStringLiteral("Scanning at ") + QString::number(static_cast<double>(longTime), 'g', 7) +
                             QStringLiteral("ms integrationtime"));
        lbl_Status3->setVisible(true);
        if (d.LongDarkScans[c] == 0)
            d.DarkCalScanCount = 0;
        lbl_Status4->setText(kLongAverages + QString::number(d.DarkCalScanCount));
        lbl_Status4->setVisible(true);
    }

    // The live trace is drawn only after the channel's first short scan, once ShortDarkScans is
    // above 1.
    if (d.ShortDarkScans[c] > 1) {
        const core::MeasConfig &m = g.MeasConfigs[c];
        const int last = std::min<int>(m.StopPixel, core::RowPixels(ch, g.ScopeData, g.WavelengthData) - 1);
        for (int p = m.StartPixel; p <= last; ++p)
            series.add(g.WavelengthData[c][static_cast<std::size_t>(p)], g.ScopeData[c][static_cast<std::size_t>(p)]);
    }
    // The scan is captured after the phase check, so it goes in with the state updated for this
    // channel.
    d.capture(ch);

    if (d.allLong(kScansPerPhase)) {
        lbl_Status1->setText(QStringLiteral("Dark Calibration ready"));
        lbl_Status1->setVisible(true);
        for (QLabel *label : {lbl_Status2, lbl_Status3, lbl_Status4})
            label->setVisible(false);
        // The caption reads "Abort" here, so the call takes its stop branch: the measurement
        // stops, AutoAdjustDarkRunning is cleared and the caption returns to "Start".
        btnMeasureAAIShortClick();
        const int answer = platform::MessageDlg(QStringLiteral("Dark Calibration Ready, Save to EEProm?"),
                                                platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo);
        // The question let other events in: a calibration started anew, or the end of the
        // program, leaves these darks alone.
        if (g.AutoAdjustDarkRunning || g.ProgramClosing)
            return;
        if (answer != platform::mrYes) {
            lbl_Status2->setText(QStringLiteral("New calibration NOT saved to eeprom"));
            lbl_Status2->setVisible(true);
        } else if (StoreAutoAdjustDarks(d) == 0) {
            lbl_Status2->setText(QStringLiteral("Calibration stored to eeprom"));
            lbl_Status2->setVisible(true);
            platform::MessageDlg(QStringLiteral("Calibration successfully stored to eeprom"),
                                 platform::MsgDlgType::Information, platform::mbOK);
            const int shown = aaiChannelOfName(ComboBox3->currentText());
            // Redraws the shown channel from the configurations just written, so the chart matches
            // the stored darks.
            if (chkDisplayDark->isChecked() && shown >= 0)
                drawStoredDarks(shown);
        }
    }
    // Runs after every counted scan, so the axis follows the traces as they grow.
    rescaleDarkAxis();
}

} // namespace irradiance
