/*
 * A tabbed irradiance settings dialog with four pages: calibration, chart, time series and
 * automatic integration-time adjustment. RunSettings records each instrument's measurement
 * settings by serial number, shows the form modally, and puts those settings back if the user
 * cancels. The chart page's check boxes and radio groups are tied to the numbered lines of
 * "irrchart.ini" through one table of member pointers, which both loading and saving walk. Every
 * page but the first starts locked, and PageControl1Changing refuses a locked target. Switching
 * pages refills that page's controls and loads its settings file, and applyChartVisibility shows
 * the groups that the detector type and parameter boxes call for.
 */
#include "irradiance/TirrSettingsForm.h"

#include "irradiance/TIntCalForm.h"
#include "irradiance/TLampform.h"
#include "irradiance/irrchartsettings.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/modecommands.h"
#include "core/settings/irrtimesettings.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <vector>

namespace irradiance {

// Set by the first form constructed and cleared only by that form's destructor, so a second form
// never takes its place.
TirrSettingsForm *irrSettingsForm = nullptr;

using core::global;

namespace {

// The unlocked mark in m_lockedTabIndex: it is far above the four tab indices, so
// PageControl1Changing never finds a target among the entries that hold it.
constexpr int32_t kNoLock = 99;

// What an instrument measured with before the form was shown: its time, averages and the rest of
// its measurement settings, its smoothing, and the smoothing of its intensity calibration then.
struct SettingsBefore {
    // The key giveSettingsBack matches on instead of the channel index, so an instrument whose
    // channel number changed while the form was open still gets its own settings back.
    QString serial;
    core::MeasConfig config{};
    int16_t smoothing = 0;
    // Compared with the current calibration smoothing on Cancel: if it differs, a calibration was
    // taken on the page and the new smoothing is kept.
    int16_t calibrationSmoothing = 0;
};

// One entry per channel, in channel order, read from the globals when RunSettings calls it, that
// is, before the form is shown.
std::vector<SettingsBefore> settingsBefore()
{
    const core::Global &g = global;
    std::vector<SettingsBefore> before;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        before.push_back({platform::FixedText(g.DeviceIdentities[ch].SerialNumber), g.MeasConfigs[ch], g.SmoothingPixels[ch],
                          g.IrrCalSmoothingPixels[ch]});
    return before;
}

// Cancel: every instrument measures with what it had before the page again, whatever was typed or
// searched there, and the data panel and status bars show it. A calibration taken on the page
// (loaded, read or made) stays, and so does the smoothing it goes with.
void giveSettingsBack(const std::vector<SettingsBefore> &before)
{
    core::Global &g = global;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = platform::FixedText(g.DeviceIdentities[ch].SerialNumber);
        const auto it = std::find_if(before.begin(), before.end(), [&](const SettingsBefore &b) { return b.serial == serial; });
        // A channel with an empty serial, or one whose instrument was not in the snapshot, keeps
        // whatever it has now.
        if (serial.isEmpty() || it == before.end())
            continue;
        g.MeasConfigs[ch] = it->config;
        // Smoothing goes back only while the calibration smoothing is unchanged: before 0 and now
        // 3 means a calibration made with 3, so the current smoothing stays.
        if (g.IrrCalSmoothingPixels[ch] == it->calibrationSmoothing)
            g.SmoothingPixels[ch] = it->smoothing;
    }
    // The displays refresh once, after every channel has been restored.
    core::ShowSettingsInUse();
    core::ShowSmoothingPanels();
}

// The page control's tabs; their captions and the component names of their pages.
struct PageDef {
    const char *name;
    const char *caption;
};
// Order matters: the constructor hands out pages by index, so entry 0 must stay the calibration
// page and entry 3 the auto-adjust page.
constexpr PageDef kPages[] = {
    {"TabIrrCalibration", "Calibration"},
    {"TabIrrChart", "Irradiance Chart"},
    {"TabIrrTimeSeries", "Irradiance Time Series"},
    {"TabAutoAdjust", "Auto Adjust Integrationtime Settings"},
};

// What a line of "irrchart.ini" sets on the chart page: a check box or a radio group's item
// (lines 1 and 11, the channel and the results file, neither).
struct ChartLine {
    // At most one of the two pointers is set; lines that touch neither a box nor a group leave
    // both null, and takeChartLine and SaveIrrChartSettings then do nothing for them.
    QCheckBox *TirrSettingsForm::*box = nullptr;
    platform::RadioGroup *TirrSettingsForm::*group = nullptr;
};

// Indexed directly by the file's line number, so the array has one unused entry at 0. It is built
// once, on first use.
const std::array<ChartLine, IrrChartSettingsLines + 1> &chartLines()
{
    using F = TirrSettingsForm;
    static const std::array<ChartLine, IrrChartSettingsLines + 1> lines{{
        {},                                                              // (no line 0)
        {}, {nullptr, &F::rgDetectorType}, {nullptr, &F::rgOrbicel},    // 1-3
        {&F::chkColor}, {&F::chkRadio}, {&F::chkPhoto}, {&F::chkPeak},   // 4-7
        {&F::chkDisplayChrom}, {&F::chkDisplayCounts}, {&F::chkDisplayIntensity}, // 8-10
        {}, {&F::chkSaveIrrSpectrum},                                    // 11-12
        {&F::chkSmallx}, {&F::chkSmally}, {&F::chkSmallz}, {&F::chkBigx}, {&F::chkBigY}, {&F::chkBigZ}, // 13-18
        {&F::chku}, {&F::chkv}, {&F::chkColorTemp}, {&F::chkDW}, {&F::chkCDW}, {&F::chkPurity},         // 19-24
        {nullptr, &F::rgobserver}, {&F::chkRadioReceived}, {&F::chkRadioEmitted},                       // 25-27
        {&F::chkLux}, {&F::chkLumen1}, {&F::chkCandela}, {&F::chkLumen2}, {&F::chkLumen3},              // 28-32
        {&F::chkCWLnm}, {&F::chkCWLAmp}, {&F::chkCentroidnm}, {&F::chkCentroidAmp},                     // 33-36
        {&F::chkPeaknm}, {&F::chkPeakAmp}, {&F::chkCentroidnm}, {&F::chkFWHM},                          // 37-40
        {&F::chkSaveToJPG}, {&F::chkCRI},                                                              // 41-42
    }};
    return lines;
}

QCheckBox *checkBox(const QString &name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QGroupBox *groupBox(const QString &name, const QString &caption, QWidget *parent)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    return group;
}

platform::RadioGroup *radioGroup(const QString &name, const QString &caption, const QStringList &items,
                                 QWidget *parent)
{
    auto *group = new platform::RadioGroup(caption, parent);
    group->setObjectName(name);
    for (const QString &item : items)
        group->addItem(item);
    // A group always starts with its first item chosen, so itemIndex never reports "none" before a
    // file is read.
    group->setItemIndex(0);
    return group;
}

QLabel *noteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The names of the channels that hold an intensity calibration, the first one chosen.
void fillCalibratedChannels(QComboBox &box)
{
    box.clear();
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.IntensityCalibrated[static_cast<std::size_t>(ch)])
            box.addItem(global.ChannelNames[static_cast<std::size_t>(ch)]);
    // With no calibrated channel the box has no current item, and GetIrrChartChannel then returns
    // NrOfChannels.
    box.setCurrentIndex(box.count() > 0 ? 0 : -1);
}

} // namespace

TirrSettingsForm::TirrSettingsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("irrSettingsForm"));
    setWindowTitle(QStringLiteral("Irradiance Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl1 = new platform::PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Pages are added in kPages order, and the four page members below are taken from the same
    // indices.
    std::array<QWidget *, 4> pages{};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i] = PageControl1->addPage(QString::fromLatin1(kPages[i].caption));
        pages[i]->setObjectName(QString::fromLatin1(kPages[i].name));
    }
    TabIrrCalibration = pages[0];
    TabIrrChart = pages[1];
    TabIrrTimeSeries = pages[2];
    TabAutoAdjust = pages[3];

    makeCalibrationPage();
    makeAutoAdjustPage();
    // The chart page is built parentless and handed to ScrollPage, which places it inside a scroll
    // area on its tab.
    platform::ScrollPage(TabIrrChart, QStringLiteral("ChartPageScroll"), makeChartPage());

    okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(okBtn, &QPushButton::clicked, this, &TirrSettingsForm::okBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TirrSettingsForm::BitBtn2Click);
    btnSaveIrrTimeSettings = new QPushButton(QStringLiteral("Save ICF..."), this);
    btnSaveIrrTimeSettings->setObjectName(QStringLiteral("btnSaveIrrTimeSettings"));
    btnLoadIrrTimeSettings = new QPushButton(QStringLiteral("Load ICF..."), this);
    btnLoadIrrTimeSettings->setObjectName(QStringLiteral("btnLoadIrrTimeSettings"));
    // Both ICF buttons stay hidden until PageControl1Change shows the time-series page.
    btnSaveIrrTimeSettings->setVisible(false);
    btnLoadIrrTimeSettings->setVisible(false);
    platform::ScrollPage(TabIrrTimeSeries, QStringLiteral("TimeSeriesPageScroll"), makeTimeSeriesPage());
    // A time function with a field that does not convert keeps the form open on it.
    platform::SetOkCheck(this, [this] { return AutoAdjustOkCheck() && IrrTimeOkCheck(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveIrrTimeSettings);
    buttons->addWidget(btnLoadIrrTimeSettings);
    buttons->addStretch();
    buttons->addWidget(okBtn);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    // Every page but the calibration page is locked until a calibration exists.
    for (std::size_t i = 1; i < m_lockedTabName.size(); ++i)
        m_lockedTabName[i] = pages[i]->objectName();
    // Greys the captions of the pages just locked by name; the calibration page, index 0, is never
    // named and stays black.
    showTabLock();
    // The control calls OnChanging before it switches, and the handler can veto the switch through
    // allow; OnChange runs after the switch.
    PageControl1->OnChanging = [this](int current, int target, bool &allow) { PageControl1Changing(current, target, allow); };
    PageControl1->OnChange = [this] { PageControl1Change(); };
    // With the radio groups on item 0 and every box unchecked, this hides rgOrbicel, chkLumen3 and
    // all four parameter groups.
    applyChartVisibility();

    // Only the first form becomes the global one.
    if (!irrSettingsForm)
        irrSettingsForm = this;
}

TirrSettingsForm::~TirrSettingsForm()
{
    // The windows shown beside the calibration page belong to the main block, not to this form.
    for (QWidget *window : {static_cast<QWidget *>(IntCalForm), static_cast<QWidget *>(Lampform)})
        if (window && window->parentWidget() == this)
            window->setParent(nullptr, Qt::Dialog);
    // Clears the global only if it still points at this form.
    if (irrSettingsForm == this)
        irrSettingsForm = nullptr;
}

QWidget *TirrSettingsForm::makeChartPage()
{
    // No parent yet: the page gets one when ScrollPage embeds it in the chart tab.
    auto *page = new QWidget;

    // Left: channel, hardware, parameter groups, graphics.
    auto *channel = groupBox(QStringLiteral("GroupBoxChannel"), QStringLiteral("Spectrometer Channel"), page);
    cbIrrchartChannel = new QComboBox(channel);
    cbIrrchartChannel->setObjectName(QStringLiteral("cbIrrchartChannel"));
    (new QVBoxLayout(channel))->addWidget(cbIrrchartChannel);

    auto *hardware = groupBox(QStringLiteral("GroupBoxHardware"), QStringLiteral("Hardware setup"), page);
    rgDetectorType = radioGroup(QStringLiteral("rgDetectorType"), QStringLiteral("Detector type"),
                                {QStringLiteral("Diffrel or Fiber"), QStringLiteral("Orbicel")}, hardware);
    rgOrbicel = radioGroup(QStringLiteral("rgOrbicel"), QString(),
                           {QStringLiteral("Source inside Sphere"), QStringLiteral("Source outside Sphere")}, hardware);
    auto *hardwareLayout = new QVBoxLayout(hardware);
    hardwareLayout->addWidget(rgDetectorType);
    hardwareLayout->addWidget(rgOrbicel);

    auto *parameters = groupBox(QStringLiteral("GroupBoxParameters"), QStringLiteral("Parameter group"), page);
    chkColor = checkBox(QStringLiteral("chkColor"), QStringLiteral("Colorimetry"), parameters);
    chkRadio = checkBox(QStringLiteral("chkRadio"), QStringLiteral("Radiometry"), parameters);
    chkPhoto = checkBox(QStringLiteral("chkPhoto"), QStringLiteral("Photometry"), parameters);
    chkPeak = checkBox(QStringLiteral("chkPeak"), QStringLiteral("Peak Measurement"), parameters);
    auto *parametersLayout = new QVBoxLayout(parameters);
    for (QCheckBox *box : {chkColor, chkRadio, chkPhoto, chkPeak})
        parametersLayout->addWidget(box);

    auto *graphics = groupBox(QStringLiteral("GroupBoxGraphics"), QStringLiteral("Graphics"), page);
    chkDisplayChrom = checkBox(QStringLiteral("chkDisplayChrom"), QStringLiteral("Display Chromaticity Diagram"), graphics);
    chkDisplayCounts = checkBox(QStringLiteral("chkDisplayCounts"), QStringLiteral("Display raw A/D Counts Graph"), graphics);
    chkDisplayIntensity =
        checkBox(QStringLiteral("chkDisplayIntensity"), QStringLiteral("Display Irradiance Graph"), graphics);
    auto *graphicsLayout = new QVBoxLayout(graphics);
    for (QCheckBox *box : {chkDisplayChrom, chkDisplayCounts, chkDisplayIntensity})
        graphicsLayout->addWidget(box);

    auto *saving = groupBox(QStringLiteral("GroupBoxSave"), QStringLiteral("Save Settings"), page);
    edtFilename = new QLineEdit(saving);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    // Shows only the file name; the name changes through ChangeOutputBtnClick or the results-file
    // line of "irrchart.ini".
    edtFilename->setReadOnly(true);
    ChangeOutputBtn = new QPushButton(QStringLiteral("Change Output File..."), saving);
    ChangeOutputBtn->setObjectName(QStringLiteral("ChangeOutputBtn"));
    chkSaveIrrSpectrum = checkBox(QStringLiteral("chkSaveIrrSpectrum"), QStringLiteral("Save Irradiance Spectrum"), saving);
    chkSaveToJPG = checkBox(QStringLiteral("chkSaveToJPG"), QStringLiteral("Save Irradiance Chart To JPG"), saving);
    auto *savingLayout = new QVBoxLayout(saving);
    savingLayout->addWidget(new QLabel(QStringLiteral("Save experiment results to file:"), saving));
    savingLayout->addWidget(edtFilename);
    savingLayout->addWidget(ChangeOutputBtn);
    savingLayout->addWidget(chkSaveIrrSpectrum);
    savingLayout->addWidget(chkSaveToJPG);

    auto *left = new QVBoxLayout;
    for (QGroupBox *group : {channel, hardware, parameters, graphics})
        left->addWidget(group);
    left->addStretch();

    // Right: the parameters of each group.
    grbColor = groupBox(QStringLiteral("grbColor"), QStringLiteral("Colorimetric Parameters"), page);
    chkSmallx = checkBox(QStringLiteral("chkSmallx"), QStringLiteral("x"), grbColor);
    chkSmally = checkBox(QStringLiteral("chkSmally"), QStringLiteral("y"), grbColor);
    chkSmallz = checkBox(QStringLiteral("chkSmallz"), QStringLiteral("z"), grbColor);
    chkBigx = checkBox(QStringLiteral("chkBigx"), QStringLiteral("X"), grbColor);
    chkBigY = checkBox(QStringLiteral("chkBigY"), QStringLiteral("Y"), grbColor);
    chkBigZ = checkBox(QStringLiteral("chkBigZ"), QStringLiteral("Z"), grbColor);
    chku = checkBox(QStringLiteral("chku"), QStringLiteral("u"), grbColor);
    chkv = checkBox(QStringLiteral("chkv"), QStringLiteral("v"), grbColor);
    chkColorTemp = checkBox(QStringLiteral("chkColorTemp"), QStringLiteral("Color Temp."), grbColor);
    chkCRI = checkBox(QStringLiteral("chkCRI"), QStringLiteral("CRI"), grbColor);
    chkDW = checkBox(QStringLiteral("chkDW"), QStringLiteral("Dominant Wavelength"), grbColor);
    chkCDW = checkBox(QStringLiteral("chkCDW"), QStringLiteral("Complementary Dom. Wavelength"), grbColor);
    chkPurity = checkBox(QStringLiteral("chkPurity"), QStringLiteral("Purity"), grbColor);
    rgobserver = radioGroup(QStringLiteral("rgobserver"), QStringLiteral("CIE Standard Observer"),
                            {QStringLiteral("2  degrees"), QStringLiteral("10 degrees")}, grbColor);
    auto *colorLayout = new QGridLayout(grbColor);
    const std::array<QCheckBox *, 8> coordinates{chkSmallx, chkSmally, chkSmallz, chkBigx,
                                                 chkBigY,   chkBigZ,   chku,      chkv};
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        colorLayout->addWidget(coordinates[i], static_cast<int>(i % 3), static_cast<int>(i / 3));
    colorLayout->addWidget(chkColorTemp, 3, 0);
    colorLayout->addWidget(chkCRI, 3, 1);
    // The long captions span all three coordinate columns.
    colorLayout->addWidget(chkDW, 4, 0, 1, 3);
    colorLayout->addWidget(chkCDW, 5, 0, 1, 3);
    colorLayout->addWidget(chkPurity, 6, 0, 1, 3);
    colorLayout->addWidget(rgobserver, 7, 0, 1, 3);

    grbRadio = groupBox(QStringLiteral("grbRadio"), QStringLiteral("Radiometric Parameters"), page);
    grbRadioReceived = groupBox(QStringLiteral("grbRadioReceived"), QString(), grbRadio);
    chkRadioReceived = checkBox(QStringLiteral("chkRadioReceived"),
                                QStringLiteral("Calculate Power, Energy, Photon Counts received by detector surface*"),
                                grbRadioReceived);
    (new QVBoxLayout(grbRadioReceived))->addWidget(chkRadioReceived);
    grbRadioEmitted = groupBox(QStringLiteral("grbRadioEmitted"), QString(), grbRadio);
    chkRadioEmitted = checkBox(QStringLiteral("chkRadioEmitted"),
                               QStringLiteral("Calculate Power and/or Energy emitted by a source* **"), grbRadioEmitted);
    auto *emittedLayout = new QVBoxLayout(grbRadioEmitted);
    emittedLayout->addWidget(chkRadioEmitted);
    emittedLayout->addWidget(noteLabel(
        QStringLiteral("** Isotropic pointsource assumed. Distance from source to detector can be set while measuring"),
        grbRadioEmitted));
    auto *radioLayout = new QVBoxLayout(grbRadio);
    radioLayout->addWidget(grbRadioReceived);
    radioLayout->addWidget(grbRadioEmitted);
    radioLayout->addWidget(
        noteLabel(QStringLiteral("* Radiometric Parameters and wavelength range can be selected while measuring"), grbRadio));

    grbPhoto = groupBox(QStringLiteral("grbPhoto"), QStringLiteral("Photopic Parameters"), page);
    grbPhotoReceived = groupBox(QStringLiteral("grbPhotoReceived"), QStringLiteral("Received by detector surface"), grbPhoto);
    chkLux = checkBox(QStringLiteral("chkLux"), QStringLiteral("Illuminance [Lux] = [Lumens/m\u00B2]"), grbPhotoReceived);
    chkLumen1 = checkBox(QStringLiteral("chkLumen1"), QStringLiteral("Luminous Flux [Lumens]"), grbPhotoReceived);
    auto *receivedLayout = new QVBoxLayout(grbPhotoReceived);
    receivedLayout->addWidget(chkLux);
    receivedLayout->addWidget(chkLumen1);
    grbPhotoEmitted = groupBox(QStringLiteral("grbPhotoEmitted"), QStringLiteral("Emitted by a source"), grbPhoto);
    chkCandela = checkBox(QStringLiteral("chkCandela"), QStringLiteral("Luminous Intensity [Candela]*"), grbPhotoEmitted);
    chkLumen2 = checkBox(QStringLiteral("chkLumen2"), QStringLiteral("Luminous Flux [Lumens]*"), grbPhotoEmitted);
    auto *photoEmittedLayout = new QVBoxLayout(grbPhotoEmitted);
    photoEmittedLayout->addWidget(chkCandela);
    photoEmittedLayout->addWidget(chkLumen2);
    chkLumen3 = checkBox(QStringLiteral("chkLumen3"),
                         QStringLiteral("Luminous Flux [Lumens] measured with source (e.g. LED) inside Orbicel"), grbPhoto);
    auto *photoLayout = new QVBoxLayout(grbPhoto);
    photoLayout->addWidget(grbPhotoReceived);
    photoLayout->addWidget(grbPhotoEmitted);
    photoLayout->addWidget(chkLumen3);

    grbPeak = groupBox(QStringLiteral("grbPeak"), QStringLiteral("Peak Parameters"), page);
    chkCWLnm = checkBox(QStringLiteral("chkCWLnm"), QStringLiteral("Center Wavelength [nm]"), grbPeak);
    chkCWLAmp = checkBox(QStringLiteral("chkCWLAmp"), QStringLiteral("Amplitude at Center Wavelength"), grbPeak);
    chkCentroidnm = checkBox(QStringLiteral("chkCentroidnm"), QStringLiteral("Centroid [nm]"), grbPeak);
    chkCentroidAmp = checkBox(QStringLiteral("chkCentroidAmp"), QStringLiteral("Amplitude at Centroid "), grbPeak);
    chkPeaknm = checkBox(QStringLiteral("chkPeaknm"), QStringLiteral("Absolute Peak [nm]"), grbPeak);
    chkPeakAmp = checkBox(QStringLiteral("chkPeakAmp"), QStringLiteral("Amplitude at Peak"), grbPeak);
    chkFWHM = checkBox(QStringLiteral("chkFWHM"), QStringLiteral("FWHM"), grbPeak);
    auto *peakLayout = new QGridLayout(grbPeak);
    const std::array<QCheckBox *, 7> peakBoxes{chkCWLnm, chkCWLAmp, chkCentroidnm, chkCentroidAmp,
                                               chkPeaknm, chkPeakAmp, chkFWHM};
    for (std::size_t i = 0; i < peakBoxes.size(); ++i)
        peakLayout->addWidget(peakBoxes[i], static_cast<int>(i), 0);

    // In two columns beside the left one, the saving above the radiometric and photometric
    // groups; a hidden group keeps its room, so that the page keeps its size while the boxes are
    // checked.
    auto *colourAndPeak = new QVBoxLayout;
    auto *savingRadioAndPhoto = new QVBoxLayout;
    for (QGroupBox *group : {grbColor, grbPeak})
        colourAndPeak->addWidget(group);
    for (QGroupBox *group : {saving, grbRadio, grbPhoto})
        savingRadioAndPhoto->addWidget(group);
    platform::KeepRoomWhenHidden({grbColor, grbRadio, grbPhoto, grbPeak});
    colourAndPeak->addStretch();
    savingRadioAndPhoto->addStretch();

    auto *columns = new QHBoxLayout(page);
    columns->addLayout(left);
    columns->addLayout(colourAndPeak, 1);
    columns->addLayout(savingRadioAndPhoto, 1);

    connect(rgDetectorType, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgDetectorTypeClick);
    connect(rgOrbicel, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgOrbicelClick);
    // QCheckBox::clicked fires only on user clicks, not on setChecked, which is why setBox calls
    // boxClicked itself. Boxes missing from this list have no handler and only carry state.
    for (QCheckBox *box : {chkColor, chkRadio, chkPhoto, chkPeak, chkDisplayChrom})
        connect(box, &QCheckBox::clicked, this, [this, box] { boxClicked(box); });
    connect(ChangeOutputBtn, &QPushButton::clicked, this, &TirrSettingsForm::ChangeOutputBtnClick);
    return page;
}

// Example: a dialog that wants 1400×1200 on a screen with 1920×1040 free gets 1400×1008.
QSize TirrSettingsForm::sizeHint() const
{
    const QSize whole = QDialog::sizeHint();
    const QScreen *shown = screen();
    // Room for a frame and a title bar, as the form is fitted when shown.
    return shown ? whole.boundedTo(shown->availableGeometry().size() - QSize(8, 32)) : whole;
}

// The form fits the screen it is shown on: no larger than its free area, and inside it.
void TirrSettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Expanding to the minimum hint means layouts are never squeezed below their minimum, even
    // when the screen's free area is smaller.
    platform::FitToScreen(*this, sizeHint().expandedTo(minimumSizeHint()));
}

void TirrSettingsForm::ShowPage(const QString &name)
{
    // Matches a page by object name; an unknown name leaves the current page as it is.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->page(i)->objectName() == name)
            PageControl1->setTabIndex(i);
}

mainwindow::FormOutcome TirrSettingsForm::RunSettings()
{
    // The snapshot has to be taken before the modal loop, because edits on the pages change the
    // globals directly.
    const std::vector<SettingsBefore> before = settingsBefore();
    const int result = platform::ShowModal(this);
    // Runs on both OK and Cancel, before any restoring.
    FormClose();
    if (result == platform::mrCancel)
        giveSettingsBack(before);
    // The caller gets the result together with the object name of the page the form closed on.
    return {result, PageControl1->page(PageControl1->tabIndex())->objectName()};
}

void TirrSettingsForm::UnlockTabs()
{
    // Every slot gets kNoLock, so no tab index matches any more.
    m_lockedTabIndex.fill(kNoLock);
    // Clearing the names makes showTabLock paint every caption black.
    std::fill(m_lockedTabName.begin(), m_lockedTabName.end(), QString());
    showTabLock();
}

// The captions of locked pages in the system's grey text, the others in black.
void TirrSettingsForm::showTabLock()
{
    // The grey is taken from the application palette's disabled text colour, so it follows the
    // system theme.
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int i = 0; i < PageControl1->count(); ++i) {
        const QString &locked = m_lockedTabName[static_cast<std::size_t>(i)];
        // A page counts as locked only when its slot holds its own object name; an empty slot
        // never locks.
        const bool isLocked = !locked.isEmpty() && locked == PageControl1->page(i)->objectName();
        PageControl1->setTabTextColor(i, isLocked ? grey : QColor(Qt::black));
    }
}

void TirrSettingsForm::PageControl1Changing(int /*current*/, int target, bool &allowChange)
{
    // The tab chosen decides, whether by mouse or by keyboard.
    const bool locked = std::find(m_lockedTabIndex.begin(), m_lockedTabIndex.end(), target) != m_lockedTabIndex.end();
    // A switch is also refused whenever irrTimeNoDisplay is disabled, even to an unlocked page.
    allowChange = !locked && irrTimeNoDisplay->isEnabled();
}

void TirrSettingsForm::PageControl1Change()
{
    const QWidget *page = PageControl1->page(PageControl1->tabIndex());
    // Leaving for the calibration or chart page hides the ICF buttons; the auto-adjust page leaves
    // them as they were.
    if (page == TabIrrCalibration || page == TabIrrChart) {
        btnSaveIrrTimeSettings->setVisible(false);
        btnLoadIrrTimeSettings->setVisible(false);
    }
    if (page == TabIrrChart) {
        // The channel box is refilled before the file is loaded, so the channel line can find its
        // name among the calibrated channels.
        fillCalibratedChannels(*cbIrrchartChannel);
        LoadIrrChartSettings();
    } else if (page == TabIrrTimeSeries) {
        // The channel list is filled before the time settings load, and ShowIrrTimeFunction then
        // displays what was loaded.
        fillIrrTimeChannels();
        btnSaveIrrTimeSettings->setVisible(true);
        btnLoadIrrTimeSettings->setVisible(true);
        core::LoadIrrTimeSettings();
        ShowIrrTimeFunction();
    } else if (page == TabAutoAdjust) {
        autoAdjustPageChange();
    }
}

void TirrSettingsForm::okBtnClick()
{
    // If a page's check fails, the form stays open and nothing is enabled.
    if (!platform::OkCheckPasses(this))
        return;
    // Also hides the form where it is shown beside a running time series.
    done(platform::mrOk);
    // Runs after done(), so the time-series controls come back once the form has ended.
    EnableIrrTimeControls();
}

void TirrSettingsForm::BitBtn2Click()
{
    // RunSettings sees mrCancel and calls giveSettingsBack.
    done(platform::mrCancel);
    EnableIrrTimeControls();
}

// Looks up the chosen name among all channels and returns the first index that matches; if the box
// is empty or the name is unknown, it returns NrOfChannels.
int16_t TirrSettingsForm::GetIrrChartChannel() const
{
    const QString name = cbIrrchartChannel->currentText();
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelNames[static_cast<std::size_t>(ch)] == name)
            return static_cast<int16_t>(ch);
    return global.NrOfChannels;
}

// --- the chart page -------------------------------------------------------------------------------

void TirrSettingsForm::applyChartVisibility()
{
    // Item 1 of rgDetectorType is "Orbicel".
    const bool sphere = rgDetectorType->itemIndex() == 1;
    rgOrbicel->setVisible(sphere);
    // Inside only for Orbicel with "Source inside Sphere": then the received and emitted groups
    // are hidden and only chkLumen3 is shown; for Diffrel or Fiber it is the reverse.
    const bool inside = sphere && rgOrbicel->itemIndex() == 0;
    for (QGroupBox *group : {grbRadioReceived, grbRadioEmitted, grbPhotoReceived, grbPhotoEmitted})
        group->setVisible(!inside);
    chkLumen3->setVisible(inside);
    grbColor->setVisible(chkColor->isChecked());
    grbRadio->setVisible(chkRadio->isChecked());
    grbPhoto->setVisible(chkPhoto->isChecked());
    grbPeak->setVisible(chkPeak->isChecked());
}

void TirrSettingsForm::rgDetectorTypeClick()
{
    applyChartVisibility();
}

void TirrSettingsForm::rgOrbicelClick()
{
    applyChartVisibility();
}

void TirrSettingsForm::chkColorClick()
{
    grbColor->setVisible(chkColor->isChecked());
}

void TirrSettingsForm::chkRadioClick()
{
    grbRadio->setVisible(chkRadio->isChecked());
}

void TirrSettingsForm::chkPhotoClick()
{
    grbPhoto->setVisible(chkPhoto->isChecked());
}

void TirrSettingsForm::chkPeakClick()
{
    grbPeak->setVisible(chkPeak->isChecked());
}

void TirrSettingsForm::chkDisplayChromClick()
{
    // The chromaticity diagram needs the colour values.
    if (chkDisplayChrom->isChecked())
        setBox(chkColor, true);
    // Runs even when the chromaticity box was unchecked, because setBox does not call the colour
    // handler when chkColor was already checked.
    grbColor->setVisible(chkColor->isChecked());
}

// The single dispatcher for the five connected boxes; for any other box it does nothing.
void TirrSettingsForm::boxClicked(QCheckBox *box)
{
    if (box == chkColor)
        chkColorClick();
    else if (box == chkRadio)
        chkRadioClick();
    else if (box == chkPhoto)
        chkPhotoClick();
    else if (box == chkPeak)
        chkPeakClick();
    else if (box == chkDisplayChrom)
        chkDisplayChromClick();
}

// A box set by code runs its click handler as a click would, when its state changes.
void TirrSettingsForm::setBox(QCheckBox *box, bool checked)
{
    // An unchanged state runs no handler, so loading the same value twice has no side effects.
    if (box->isChecked() == checked)
        return;
    box->setChecked(checked);
    boxClicked(box);
}

void TirrSettingsForm::showResultsFile()
{
    // The full path stays in global.IrrResultsFile; only its last part is shown.
    edtFilename->setText(QFileInfo(global.IrrResultsFile).fileName());
}

void TirrSettingsForm::takeChartLine(int line, int number, const QString &text)
{
    // Maps the stored channel number to that channel's name. A number out of range, or a channel
    // that is not calibrated, selects the first item, or none if the box is empty.
    if (line == IrrChartChannelLine) {
        const QString name = number >= 0 && number < core::MaxChannels
                                 ? global.ChannelNames[static_cast<std::size_t>(number)]
                                 : QString();
        const int found = name.isEmpty() ? -1 : cbIrrchartChannel->findText(name, Qt::MatchExactly);
        const int first = cbIrrchartChannel->count() > 0 ? 0 : -1;
        cbIrrchartChannel->setCurrentIndex(found >= 0 ? found : first);
        return;
    }
    if (line == IrrChartResultsFileLine) {
        // A results file that is gone gives way to the default, created when it is missing.
        const QString found = text.isEmpty() ? QString() : kit::FindFile(text);
        global.IrrResultsFile = found.isEmpty() ? DefaultIrrResultsFile() : found;
        // A file that does not exist yet gets its header written at once.
        if (!kit::FileExists(global.IrrResultsFile))
            WriteResultsHeader(global.IrrResultsFile);
        showResultsFile();
        return;
    }
    // Indexes the table without a range check, so the line must lie between 0 and
    // IrrChartSettingsLines.
    const ChartLine &target = chartLines()[static_cast<std::size_t>(line)];
    if (target.group) {
        (this->*target.group)->setItemIndex(number);
        applyChartVisibility();
    } else if (target.box) {
        // Only the number's low byte counts: 1 and 257 check the box, while 0 and 256 clear it.
        setBox(this->*target.box, static_cast<uint8_t>(number) != 0);
    }
}

void TirrSettingsForm::LoadIrrChartSettings()
{
    // Reading and applying are kept apart: the parse only fills a list, and the function it
    // returns changes the page when it is called.
    auto read = [this](const QString &path) {
        std::vector<std::tuple<int, int, QString>> lines;
        ReadIrrChartSettings(path, [&lines](int line, int number, const QString &text) {
            lines.emplace_back(line, number, text);
        });
        return [this, lines] {
            for (const auto &[line, number, text] : lines)
                takeChartLine(line, number, text);
        };
    };
    auto defaults = [this] {
        // Channel -1 picks the first calibrated channel; every other line gets its table default.
        for (int line = 1; line <= IrrChartSettingsLines; ++line)
            takeChartLine(line, line == IrrChartChannelLine ? -1 : IrrChartDefaults[static_cast<std::size_t>(line)], {});
    };
    // A new file holds the table's defaults, whatever the page made of them: "Colorimetry"
    // checked by the chromaticity diagram's box, its line 0.
    auto save = [this] {
        // Starts from the defaults, not from the widgets, and stores the current channel in place
        // of the default channel line.
        std::array<int, IrrChartSettingsLines + 1> numbers = IrrChartDefaults;
        numbers[IrrChartChannelLine] = GetIrrChartChannel();
        WriteIrrChartSettings(core::SettingsPath(QStringLiteral("irrchart.ini")), numbers, global.IrrResultsFile);
    };
    core::LoadSettingsFile(QStringLiteral("irrchart.ini"), read, defaults, save, core::DamagedSettings::Replace);
    // Applied again after any of the three paths, so visibility matches the boxes as they are now.
    applyChartVisibility();
    core::HoldInPlaceOfRefused(QStringLiteral("irrchart.ini"), [this] { SaveIrrChartSettings(); });
    chkLux->setText(QStringLiteral("Illuminance [Lux] = [Lumens/m\u00B2]"));
}

void TirrSettingsForm::SaveIrrChartSettings()
{
    // Lines that map to no control (0 and the results-file line) stay 0; the results file is
    // passed separately.
    std::array<int, IrrChartSettingsLines + 1> numbers{};
    numbers[IrrChartChannelLine] = GetIrrChartChannel();
    // Starts after the channel line, which was filled just above.
    for (int line = 2; line <= IrrChartSettingsLines; ++line) {
        const ChartLine &source = chartLines()[static_cast<std::size_t>(line)];
        if (source.group)
            numbers[static_cast<std::size_t>(line)] = (this->*source.group)->itemIndex();
        else if (source.box)
            numbers[static_cast<std::size_t>(line)] = (this->*source.box)->isChecked() ? 1 : 0;
    }
    WriteIrrChartSettings(core::SettingsPath(QStringLiteral("irrchart.ini")), numbers, global.IrrResultsFile);
}

void TirrSettingsForm::ChangeOutputBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter or select Filename to save irradiance chart results");
    options.filter = QStringLiteral("Irradiance Output File|*.txt");
    options.requiredExt = QStringLiteral("txt");
    const QFileInfo current(global.IrrResultsFile);
    options.dir = current.absolutePath();
    options.fileName = current.fileName();
    // If the remembered directory is gone, the dialog opens in DataDir and the user is told.
    if (!kit::DirectoryExists(options.dir)) {
        platform::MessageDlg(QStringLiteral("Directory to which files were saved before does no longer exist. Default "
                                            "Pathname has been changed to: ") +
                                 global.DataDir,
                             platform::MsgDlgType::Information, platform::mbOK);
        options.dir = global.DataDir;
    }
    const QString name = platform::SaveFileDialog(options);
    // A cancelled dialog keeps the current file and only refreshes the name shown.
    if (name.isEmpty()) {
        showResultsFile();
        return;
    }
    // A line feed would end the line of "irrchart.ini" that keeps the name.
    if (name.contains(u'\n')) {
        platform::MessageDlg(kit::NotAValidValue(name), platform::MsgDlgType::Warning, platform::mbOK);
        showResultsFile();
        return;
    }
    // An existing file is appended to without a new header; a new file gets its header before it
    // is used.
    if (kit::FileExists(name)) {
        platform::MessageDlg(QStringLiteral("Measurement results will be appended (saved) to ") + name,
                             platform::MsgDlgType::Information, platform::mbOK);
    } else {
        WriteResultsHeader(name);
        platform::MessageDlg(QStringLiteral("Measurement results will be saved to new file: ") + name,
                             platform::MsgDlgType::Information, platform::mbOK);
    }
    // The global is changed only after every check has passed, so a rejected or cancelled choice
    // keeps the previous file.
    global.IrrResultsFile = name;
    showResultsFile();
}

} // namespace irradiance
