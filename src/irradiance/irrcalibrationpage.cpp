// The "Calibration" page of the irradiance settings: loading calibrations from files and devices,
// the labels of the calibrated channels, and the calibration procedure on a lamp of known
// irradiance.
#include "irradiance/TIntCalForm.h"
#include "irradiance/TLampform.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/intcal.h"
#include "irradiance/irrad50.h"

#include "core/acquisition/autointtime.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/modecommands.h"
#include "core/acquisition/shutterdark.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "core/settings/typedfields.h"
#include "files/darkreference.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace irradiance {

using core::global;

namespace {

// Builds and runs the irradiance settings form's calibration page, where per-channel intensity
// calibrations are loaded from files or devices, shown as a transfer-function chart, or made anew
// from a lamp of known irradiance. makeCalibrationPage creates every widget, so it must run before
// any other method here. The per-channel state in m_calibrationLabels is pushed to each label and
// its popup menu by applyCalibrationLabel. The procedure follows the visible panels: Button1
// reveals the procedure group, Start checks the diameter, fills the edits, sets
// global.IntCalChannel and IntCalRunning and starts acquisition, and UpdateCalibrationCounts draws
// live counts. Reference and dark are saved next, and Save then computes the factors and opens
// IntCalForm. The integration time, averages and auto-configure controls mirror the shared window
// model, so changes written elsewhere reach this page too.
const QString kPlainLabels = QStringLiteral("#,##0.###");
const QString kExponentLabels = QStringLiteral("#.0 \"x10\" E+0");
// Besides naming the axis, this title marks the chart as showing lamp data: ComboBox1Change
// compares the left axis title to it before it clears Series3.
const QString kLampTitle = QStringLiteral("Intensity [\u00B5W/cm\u00B2]");

// Object names of the channel labels, indexed by channel: index 0 is the master channel label.
const char *const kLabelNames[core::MaxChannels] = {"M_Label",  "S1_Label", "S2_Label", "S3_Label",
                                                    "S4_Label", "S5_Label", "S6_Label", "S7_Label"};
// Suffixes for the object names of each label's popup menu and its single action, in the same
// channel order.
const char *const kPopupSuffixes[core::MaxChannels] = {"M", "S1", "S2", "S3", "S4", "S5", "S6", "S7"};

// Both helpers only create a widget and give it an object name. Passing a parent puts the widget
// in Qt's object tree, which then owns it.
QPushButton *calButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLineEdit *calEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Pixels StartPixel..StopPixel of the channel that every row given holds, as [first, last].
bool measuredRange(int ch, int rowPixels, int &first, int &last)
{
    // An out-of-range channel returns false and leaves first and last as they were, so every
    // caller sets both to 0 beforehand.
    if (ch < 0 || ch >= core::MaxChannels)
        return false;
    const core::MeasConfig &m = global.MeasConfigs[ch];
    first = m.StartPixel;
    // The stop pixel is clipped to the row: StartPixel 10, StopPixel 2047 and a 1024-pixel row
    // give [10, 1023]. An empty row gives last = -1, which fails the test below.
    last = std::min<int>(m.StopPixel, rowPixels - 1);
    return first <= last;
}

double wavelengthAt(int ch, int p)
{
    const auto &row = global.WavelengthData;
    // A pixel outside the row, or a channel past the wavelength table, reads as 0.0 instead of
    // indexing out of the vector.
    return ch < static_cast<int>(row.size()) && p >= 0 && p < static_cast<int>(row[ch].size()) ? row[ch][p] : 0.0;
}

QString countsTitle(int ch)
{
    // With one channel the title is plain. Otherwise the channel's name is appended after a space.
    return global.NrOfChannels == 1 ? QStringLiteral("A/D Counts")
                                    : QStringLiteral("A/D Counts ") + global.ChannelNames[ch];
}

// A lamp table cell's number as the system reads it; false when it holds none.
bool lampCell(const platform::Grid &grid, int col, int row, double &value)
{
    // StrToFloat throws EConvertError on text that is no number. That is turned into false, so the
    // caller skips the row instead of ending the handler.
    try {
        value = kit::StrToFloat(grid.cell(col, row));
        return true;
    } catch (const platform::EConvertError &) {
        return false;
    }
}

// A window shown beside the settings form while that form is modal takes input only as the
// form's own window; the form gives it back before it goes (~TirrSettingsForm).
void showBeside(QDialog *window, QWidget *form)
{
    // Qt hides a widget when it is reparented, so the parent is changed only when needed, and show
    // follows in every case. The Qt::Dialog flag keeps the window a separate top-level window.
    if (window->parentWidget() != form)
        window->setParent(form, Qt::Dialog);
    window->show();
    // raise puts the window above the form, which matters when it was already open behind it.
    window->raise();
}

void prepareLampViewer()
{
    // Without the lamp viewer there is nothing to prepare, and the lamp file is not read here.
    if (!Lampform)
        return;
    Lampform->Edit1->setText(global.LampFile);
    Lampform->StringGrid1->setCell(0, 0, QStringLiteral("Wavelength [nm]"));
    Lampform->StringGrid1->setCell(1, 0, QStringLiteral("Intensity [\u00B5W/cm\u00B2/nm]"));
    // Row 0 holds the column headers, which the lamp-table readers skip by starting at row 1.
    Lampform->StringGrid1->setCurrentCell(1, 0);
    // The file is loaded only after the file name edit and the headers are set.
    LoadLampFile();
}

} // namespace

// Lays out the load group, Button1, the procedure group and the acquisition panel on the left,
// with the chart on the right, and connects the handlers. The procedure group, panel, chart and
// view selector start hidden; the later handlers reveal them step by step.
void TirrSettingsForm::makeCalibrationPage()
{
    QWidget *page = TabIrrCalibration;

    auto *load = new QGroupBox(QStringLiteral("Load Intensity Calibration"), page);
    load->setObjectName(QStringLiteral("GroupBoxLoad"));
    btnLoadCalibration = calButton(QStringLiteral("btnLoadCalibration"), QStringLiteral("&Load from File"), load);
    btnLoadCalibration->setToolTip(
        QStringLiteral("Read Intensity Calibration from file for one spectrometer channel"));
    btnReadFromEeprom = calButton(QStringLiteral("btnReadFromEeprom"), QStringLiteral("Load from &Eeprom"), load);
    btnReadFromEeprom->setToolTip(
        QStringLiteral("Read Intensity Calibration from Eeprom for all connected spectrometer channels"));
    auto *loadLayout = new QGridLayout(load);
    loadLayout->addWidget(btnLoadCalibration, 0, 0);
    loadLayout->addWidget(btnReadFromEeprom, 0, 1);
    loadLayout->addWidget(new QLabel(QStringLiteral("Calibration has been loaded for the following channel(s):"), load),
                          1, 0, 1, 2);
    // One label per channel, hidden until a calibration is known for it. The right-click menu is
    // built now but pops up only while the channel's popupEnabled is set. That flag is checked at
    // request time, so disabling it later needs no disconnect.
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        auto *label = new QLabel(global.ChannelNames[ch], load);
        label->setObjectName(QString::fromLatin1(kLabelNames[ch]));
        label->setVisible(false);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        auto *menu = new QMenu(label);
        menu->setObjectName(QStringLiteral("PopupMenu_") + QString::fromLatin1(kPopupSuffixes[ch]));
        QAction *item = menu->addAction(QStringLiteral("Save Intensity Calibration to EEprom"));
        item->setObjectName(QStringLiteral("SaveIntensityCalibrationtoEEprom_") + QString::fromLatin1(kPopupSuffixes[ch]));
        // ch is captured by value, so each menu action saves its own channel.
        connect(item, &QAction::triggered, this, [this, ch] { SaveCalibrationToEEprom(ch); });
        connect(label, &QLabel::customContextMenuRequested, this, [this, ch, label, menu](const QPoint &pos) {
            if (m_calibrationLabels[ch].popupEnabled)
                menu->popup(label->mapToGlobal(pos));
        });
        ChannelLabels[ch] = label;
        ChannelPopups[ch] = menu;
        // Labels sit two per row beneath the heading: channel 5 goes to row 4, column 1.
        loadLayout->addWidget(label, 2 + ch / 2, ch % 2);
    }

    Button1 = calButton(QStringLiteral("Button1"), QStringLiteral("&Perform Intensity Calibration"), page);

    GroupBox2 = new QGroupBox(QStringLiteral("Perform Intensity Calibration"), page);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // Hidden until Button1Click. btnSaveCalibrationClick hides only Panel2 afterwards.
    GroupBox2->setVisible(false);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    auto *lampGroup = new QGroupBox(QStringLiteral("Calibration Lamp"), GroupBox2);
    edtLampFile = calEdit(QStringLiteral("edtLampFile"), lampGroup);
    edtLampFile->setReadOnly(true);
    btnSelectLamp = calButton(QStringLiteral("btnSelectLamp"), QStringLiteral("&Select"), lampGroup);
    btnViewLampData = calButton(QStringLiteral("btnViewLampData"), QStringLiteral("&View/Edit Lamp Data"), lampGroup);
    auto *lampLayout = new QGridLayout(lampGroup);
    lampLayout->addWidget(edtLampFile, 0, 0, 1, 2);
    lampLayout->addWidget(btnSelectLamp, 1, 0);
    lampLayout->addWidget(btnViewLampData, 1, 1);
    auto *diameterGroup = new QGroupBox(QStringLiteral("Diffrel, Fiber or Orbicel sampleport diameter"), GroupBox2);
    edtDiameter = calEdit(QStringLiteral("edtDiameter"), diameterGroup);
    auto *diameterLayout = new QHBoxLayout(diameterGroup);
    diameterLayout->addWidget(edtDiameter);
    diameterLayout->addWidget(new QLabel(QStringLiteral("\u00B5m"), diameterGroup));
    // A calibration for a diameter no store would keep is neither begun nor saved. The buttons that
    // check it lie beside it.
    m_diameterField = core::FieldTable(page);
    m_diameterField.add(edtDiameter, kit::FieldRule::Whole(core::LeastCalibrationDiameter, INT32_MAX), m_diameter)
        .checkedWhileHidden();
    btnStartCalibration = calButton(QStringLiteral("btnStartCalibration"), QStringLiteral("Start &Calibration"), GroupBox2);
    btnSaveCalibration = calButton(QStringLiteral("btnSaveCalibration"), QStringLiteral("Save C&alibration"), GroupBox2);
    auto *procedure = new QVBoxLayout(GroupBox2);
    procedure->addWidget(ComboBox1);
    procedure->addWidget(lampGroup);
    procedure->addWidget(diameterGroup);
    procedure->addWidget(btnStartCalibration);
    procedure->addWidget(btnSaveCalibration);

    Panel2 = new QWidget(page);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Hidden until a calibration is started. btnSaveCalibrationClick hides it again.
    Panel2->setVisible(false);
    btnrefcal = calButton(QStringLiteral("btnrefcal"), QStringLiteral("Reference"), Panel2);
    btnrefcal->setToolTip(QStringLiteral("Save Reference"));
    btndarkcal = calButton(QStringLiteral("btndarkcal"), QStringLiteral("Dark"), Panel2);
    btndarkcal->setToolTip(QStringLiteral("Save Dark"));
    edtInttime = calEdit(QStringLiteral("edtInttime"), Panel2);
    edtAverage = calEdit(QStringLiteral("edtAverage"), Panel2);
    btnACcal = calButton(QStringLiteral("btnACcal"), QStringLiteral("AC"), Panel2);
    // Checkable, because its state is an on/off setting that bindCalibrationEdits mirrors to and
    // from the window model.
    btnACcal->setCheckable(true);
    btnACcal->setToolTip(QStringLiteral("Auto Configure Integration time"));
    edtSmoothing = calEdit(QStringLiteral("edtSmoothing"), Panel2);
    auto *panel = new QGridLayout(Panel2);
    panel->addWidget(btnrefcal, 0, 0);
    panel->addWidget(btndarkcal, 0, 1);
    panel->addWidget(btnACcal, 0, 2);
    panel->addWidget(new QLabel(QStringLiteral("Integration time [ms]:"), Panel2), 1, 0);
    panel->addWidget(edtInttime, 1, 1, 1, 2);
    panel->addWidget(new QLabel(QStringLiteral("Average:"), Panel2), 2, 0);
    panel->addWidget(edtAverage, 2, 1, 1, 2);
    panel->addWidget(new QLabel(QStringLiteral("Smoothing:"), Panel2), 3, 0);
    panel->addWidget(edtSmoothing, 3, 1, 1, 2);

    ChartCounts = new platform::Chart(page);
    ChartCounts->setObjectName(QStringLiteral("ChartCounts"));
    ChartCounts->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    ChartCounts->leftAxis().setTitle(QStringLiteral("A/D Counts"));
    // The range used until btnStartCalibrationClick widens the top to 70000 for a high-resolution
    // converter.
    ChartCounts->leftAxis().setMinMax(-200, 17000);
    ChartCounts->setVisible(false);
    ChartCounts->setLegendVisible(false);
    // Series5 holds live counts, Series1 the reference, Series2 the dark, and Series3 either the
    // transfer function or the lamp table, depending on which handler last drew.
    Series5 = &ChartCounts->addSeries(platform::SeriesKind::Line, QStringLiteral("Counts"));
    Series5->setColor(Qt::red);
    Series1 = &ChartCounts->addSeries(platform::SeriesKind::Line, QStringLiteral("Reference"));
    Series1->setColor(Qt::darkGray);
    Series2 = &ChartCounts->addSeries(platform::SeriesKind::Line, QStringLiteral("Dark"));
    Series2->setColor(QColor(0x40, 0x00, 0x40));
    Series3 = &ChartCounts->addSeries(platform::SeriesKind::Line, QStringLiteral("Transfer Function"));
    Series3->setColor(Qt::blue);
    lblSaturated = new QLabel(QStringLiteral("Saturated"), page);
    lblSaturated->setObjectName(QStringLiteral("lblSaturated"));
    lblSaturated->setStyleSheet(QStringLiteral("color: red; background: yellow"));
    lblSaturated->setVisible(false);
    lblView = new QLabel(QStringLiteral("View channel:"), page);
    lblView->setObjectName(QStringLiteral("lblView"));
    lblView->setVisible(false);
    ComboBox2 = new QComboBox(page);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setVisible(false);

    auto *left = new QVBoxLayout;
    left->addWidget(load);
    left->addWidget(Button1);
    left->addWidget(GroupBox2);
    left->addWidget(Panel2);
    left->addStretch();
    auto *viewRow = new QHBoxLayout;
    viewRow->addWidget(lblSaturated);
    viewRow->addStretch();
    viewRow->addWidget(lblView);
    viewRow->addWidget(ComboBox2);
    auto *right = new QVBoxLayout;
    right->addLayout(viewRow);
    right->addWidget(ChartCounts, 1);
    auto *columns = new QHBoxLayout(page);
    columns->addLayout(left);
    // The stretch factor of 1 gives the spare width to the chart column.
    columns->addLayout(right, 1);

    connect(btnLoadCalibration, &QPushButton::clicked, this, &TirrSettingsForm::btnLoadCalibrationClick);
    connect(btnReadFromEeprom, &QPushButton::clicked, this, &TirrSettingsForm::btnReadFromEepromClick);
    connect(Button1, &QPushButton::clicked, this, &TirrSettingsForm::Button1Click);
    // The lamp table is read anew: one the system refuses is told here, not thrown through the
    // button.
    connect(btnSelectLamp, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { btnSelectLampClick(); }); });
    connect(btnViewLampData, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { btnViewLampDataClick(); }); });
    connect(btnStartCalibration, &QPushButton::clicked, this, &TirrSettingsForm::btnStartCalibrationClick);
    connect(btnSaveCalibration, &QPushButton::clicked, this, &TirrSettingsForm::btnSaveCalibrationClick);
    connect(btnrefcal, &QPushButton::clicked, this, &TirrSettingsForm::btnrefcalClick);
    connect(btndarkcal, &QPushButton::clicked, this, &TirrSettingsForm::btndarkcalClick);
    // activated is emitted only on a user's choice, not on setCurrentIndex. So the code's own
    // selections in ComboBox2 do not trigger a redraw through these handlers.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    // editingFinished fires on Return or when the edit loses focus.
    connect(edtSmoothing, &QLineEdit::editingFinished, this, [this] { edtSmoothingChange(); });
    // The integration time, averages and AC controls are wired separately because they also go
    // through the window model.
    bindCalibrationEdits();
}

// The integration time and averages edits and the auto-configure button are the window model's
// elements: the automatic integration time writes them too. A changed edit acts as a typed one.
void TirrSettingsForm::bindCalibrationEdits()
{
    core::WindowModel &model = core::MainUi();
    connect(&model, &core::WindowModel::changed, this, [this](const QString &name) {
        core::WindowModel &ui = core::MainUi();
        if (name == ui::irrSettingsForm_edtInttime || name == ui::irrSettingsForm_edtAverage) {
            QLineEdit *edit = name == ui::irrSettingsForm_edtInttime ? edtInttime : edtAverage;
            const QString text = ui.text(name);
            // Equal text means the model is echoing a write from this form (see the
            // editingFinished handlers below). Returning here keeps the change handler from
            // running twice.
            if (edit->text() == text)
                return;
            edit->setText(text);
            // An element laid down anew (empty) is no value given.
            if (!m_fillingEdits && !text.isEmpty()) {
                if (edit == edtInttime)
                    edtInttimeChange();
                else
                    edtAverageChange();
            }
        } else if (name == ui::irrSettingsForm_btnACcal) {
            // Only the checked state is copied. Clicks from the model do not call btnACcalClick.
            btnACcal->setChecked(ui.checked(name));
        }
    });
    // A left edit acts on its text, whatever the model held before.
    connect(edtInttime, &QLineEdit::editingFinished, this, [this] {
        // The model is written first, so its changed signal finds equal text and returns. The
        // change handler then runs exactly once, from here.
        core::MainUi().setText(ui::irrSettingsForm_edtInttime, edtInttime->text());
        edtInttimeChange();
    });
    connect(edtAverage, &QLineEdit::editingFinished, this, [this] {
        core::MainUi().setText(ui::irrSettingsForm_edtAverage, edtAverage->text());
        edtAverageChange();
    });
    connect(btnACcal, &QPushButton::clicked, this, [this] {
        // The model gets the new checked state before the click is acted on, so other readers of
        // the model see the same state.
        core::MainUi().setChecked(ui::irrSettingsForm_btnACcal, btnACcal->isChecked());
        btnACcalClick();
    });
}

// --- channel labels -----------------------------------------------------------------------------

const TirrSettingsForm::CalibrationLabel &TirrSettingsForm::calibrationLabel(int ch) const
{
    // An out-of-range channel reads a neighbour rather than failing: -3 reads channel 0, and
    // anything past the end reads channel MaxChannels - 1.
    return m_calibrationLabels[static_cast<std::size_t>(std::clamp(ch, 0, core::MaxChannels - 1))];
}

void TirrSettingsForm::applyCalibrationLabel(int ch)
{
    // No range check here; every caller checks the channel before calling.
    const CalibrationLabel &state = m_calibrationLabels[ch];
    ChannelLabels[ch]->setVisible(state.shown);
    ChannelLabels[ch]->setToolTip(state.hint);
    ChannelPopups[ch]->setEnabled(state.popupEnabled);
    // A default-constructed state has an empty popupItem, which restores the default caption. The
    // menu's first action is the single one makeCalibrationPage added.
    ChannelPopups[ch]->actions().constFirst()->setText(state.popupItem.isEmpty()
                                                            ? QStringLiteral("Save Intensity Calibration to EEprom")
                                                            : state.popupItem);
}

void TirrSettingsForm::setLabelHint(int ch, const QString &hint)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    m_calibrationLabels[ch].hint = hint;
    applyCalibrationLabel(ch);
}

void TirrSettingsForm::showChannelLabel(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    // Labels got their text when built, so every label is renamed from ChannelNames each time one
    // is shown.
    for (int i = 0; i < core::MaxChannels; ++i)
        ChannelLabels[i]->setText(global.ChannelNames[i]);
    m_calibrationLabels[ch].shown = true;
    applyCalibrationLabel(ch);
}

void TirrSettingsForm::enableLabelPopup(int ch, const QString &fileName)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    m_calibrationLabels[ch].popupEnabled = true;
    // For example, a file cal.fbr on a channel named S1 gives "Save cal.fbr to EEprom for channel:
    // S1".
    m_calibrationLabels[ch].popupItem =
        QStringLiteral("Save ") + fileName + QStringLiteral(" to EEprom for channel: ") + global.ChannelNames[ch];
    applyCalibrationLabel(ch);
}

void TirrSettingsForm::disableLabelPopup(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    m_calibrationLabels[ch].popupEnabled = false;
    applyCalibrationLabel(ch);
}

void TirrSettingsForm::listShownCalibrations()
{
    // Rebuilds the view list from the shown labels. The selector and its caption appear only when
    // two or more calibrations are listed, since with one there is nothing to choose.
    ComboBox2->clear();
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        if (m_calibrationLabels[ch].shown)
            ComboBox2->addItem(global.ChannelNames[ch]);
    const bool several = ComboBox2->count() >= 2;
    lblView->setVisible(several);
    ComboBox2->setVisible(several);
}

void TirrSettingsForm::CalibrationLoadedFromEEprom(int ch)
{
    setLabelHint(ch, QStringLiteral("Loaded from EEprom"));
}

// --- drawing --------------------------------------------------------------------------------------

int TirrSettingsForm::calibrationChannel() const
{
    // calibrationChannel reads ComboBox1 without the form, while chosenCalibrationChannel passes
    // the form to m_calibrationChoice. Every caller of either treats a negative result as no
    // channel and stops.
    return m_calibrationChoice.channelNow(*ComboBox1);
}

int TirrSettingsForm::chosenCalibrationChannel()
{
    return m_calibrationChoice.channel(*ComboBox1, this);
}

void TirrSettingsForm::ShowCalibrationDevicesAnew()
{
    // The calibrations the labels tell of, and their stores, were the instruments' of before: the
    // page takes every device's own anew when it is prepared next.
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        // Each label returns to its default state: hidden, no hint, popup disabled and the default
        // caption. This also lets PrepareIrradianceSettings read the devices again, since it skips
        // that while any label is shown.
        m_calibrationLabels[static_cast<std::size_t>(ch)] = {};
        applyCalibrationLabel(ch);
    }
    listShownCalibrations();
    // When the form is hidden, the device list is refilled at the next preparation by fillNames
    // instead.
    if (isVisible())
        m_calibrationChoice.showDevicesAnew(*ComboBox1);
}

void TirrSettingsForm::countsAxes(int ch)
{
    int first = 0;
    int last = 0;
    // The wavelength axis spans the measured pixels: first and last measured pixels at 200 and
    // 1100 nm give a 200 to 1100 axis. An unusable range leaves the axis unchanged.
    if (measuredRange(ch, core::RowPixels(ch, global.WavelengthData), first, last))
        ChartCounts->bottomAxis().setMinMax(wavelengthAt(ch, first), wavelengthAt(ch, last));
}

void TirrSettingsForm::plotSpectrum(platform::ChartSeries &series, int ch, const std::vector<double> &values)
{
    int first = 0;
    int last = 0;
    m_countsX.clear();
    m_countsY.clear();
    // The row is clipped to the shorter of the wavelength row and values. With 500 values and
    // StopPixel 1000, last is 499, so neither vector is read past its end.
    if (ch < core::ChannelCount() && measuredRange(ch, std::min<int>(core::RowPixels(ch, global.WavelengthData),
                                                                    static_cast<int>(values.size())),
                                                   first, last)) {
        const std::vector<double> &wavelengths = global.WavelengthData[ch];
        m_countsX.assign(wavelengths.begin() + first, wavelengths.begin() + last + 1);
        m_countsY.assign(values.begin() + first, values.begin() + last + 1);
    }
    // The member buffers are cleared first, so a channel without a usable range sets empty data
    // and so clears the series.
    series.setData(m_countsX, m_countsY);
}

void TirrSettingsForm::PlotTransferFunction(int ch, bool ranges, bool format)
{
    // All four series are cleared, so the live counts, reference and dark disappear while the
    // transfer function is shown.
    for (platform::ChartSeries *series : {Series5, Series1, Series2, Series3})
        series->clear();
    ChartCounts->setVisible(true);
    double highest = 0;
    int first = 0;
    int last = 0;
    // The range is also clipped to the number of calibration factors held for the channel.
    if (measuredRange(ch, std::min(CalibrationPixels(ch), core::RowPixels(ch, global.WavelengthData)), first, last)) {
        const float *factors = global.IntensityCalibration[ch].data();
        for (int p = first; p <= last; ++p) {
            const double f = factors[p];
            // The transfer value is the inverse of the factor, so factors near zero are skipped to
            // avoid huge or infinite points. A factor of 0.002 plots as 500.
            if (std::abs(f) <= 1e-10)
                continue;
            Series3->add(wavelengthAt(ch, p), 1.0 / f);
            highest = std::max(highest, 1.0 / f);
        }
    }
    if (ranges) {
        countsAxes(ch);
        // The axis gets 5% headroom: a highest value of 200 gives 0 to 210. Callers pass
        // !IntCalRunning, so a running calibration keeps its counts axes.
        ChartCounts->leftAxis().setMinMax(0, 1.05 * highest);
    }
    if (format)
        ChartCounts->leftAxis().setLabelFormat(highest <= 0.001 || highest >= 1e6 ? kExponentLabels : kPlainLabels);
    ChartCounts->leftAxis().setTitle(global.ChannelNames[ch] +
                                     QStringLiteral(" Transfer Function [(\u00B5W/cm\u00B2)/counts]"));
}

// --- preparing the page -----------------------------------------------------------------------------

void TirrSettingsForm::PrepareIrradianceSettings()
{
    core::Global &g = global;
    // Acquisition is stopped and the start/stop control set to idle before the page is rebuilt.
    core::StopActiveChannels();
    core::ShowStartStopIdle();

    btnReadFromEeprom->setVisible(true);
    // Saving to a device is offered only for a calibration loaded from a file after this point.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        disableLabelPopup(ch);
    // Both running flags are cleared, so the PlotTransferFunction calls below set ranges and
    // formats.
    g.IntCalRunning = false;
    g.AutoAdjustDarkRunning = false;
    GroupBox2->setVisible(false);

    m_calibrationChoice.fillNames(*ComboBox1);
    g.IntCalChannel = 0;
    LoadIrrad50Ini();
    edtLampFile->setText(g.LampFile);
    // The diameter edit starts from channel 0's stored diameter.
    m_diameter = g.FiberDiameter[0];
    m_diameterField.show();
    Panel2->setVisible(false);

    // Shown again, the chart keeps its curve with that curve's axes and title.
    const bool shownBefore = std::any_of(m_calibrationLabels.begin(), m_calibrationLabels.end(),
                                         [](const CalibrationLabel &label) { return label.shown; });
    // When any label is already shown, the page keeps what it shows and does not read the devices
    // again until ShowCalibrationDevicesAnew clears the labels.
    if (shownBefore) {
        ChartCounts->setVisible(true);
        return;
    }
    countsAxes(0);
    ChartCounts->leftAxis().setTitle(countsTitle(0));

    ComboBox2->clear();
    ChartCounts->setVisible(false);
    // Each active channel whose device yields a calibration is listed, plotted, labelled and saved
    // to the ini in turn. The chart is left showing the last such channel.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch) || !core::TakeIntensityCalibrationFromDevice(ch))
            continue;
        ComboBox2->addItem(g.ChannelNames[ch]);
        PlotTransferFunction(ch, !g.IntCalRunning, !g.IntCalRunning);
        showChannelLabel(ch);
        setLabelHint(ch, QStringLiteral("Loaded from EEprom"));
        UnlockTabs();
        SaveIrrad50Ini();
    }
    if (ComboBox2->count() > 1) {
        lblView->setVisible(true);
        ComboBox2->setVisible(true);
        // Selecting the last entry matches the chart, which shows the last channel plotted.
        // setCurrentIndex does not emit activated, so no redraw follows.
        ComboBox2->setCurrentIndex(ComboBox2->count() - 1);
    }
}

void TirrSettingsForm::ComboBox2Change()
{
    int ch = -1;
    // With one channel the selector's text is not consulted. Otherwise the channel is matched by
    // name, and no match draws nothing.
    if (global.NrOfChannels == 1) {
        ch = 0;
    } else {
        for (int i = 0; i < core::ChannelCount() && ch < 0; ++i)
            if (global.ChannelNames[i] == ComboBox2->currentText())
                ch = i;
    }
    if (ch >= 0)
        PlotTransferFunction(ch, !global.IntCalRunning, !global.IntCalRunning);
}

void TirrSettingsForm::FormClose()
{
    // Clears the same two running flags as PrepareIrradianceSettings.
    global.IntCalRunning = false;
    global.AutoAdjustDarkRunning = false;
}

// --- the calibration procedure --------------------------------------------------------------------

void TirrSettingsForm::Button1Click()
{
    // The procedure shows counts, so plain labels replace any exponent format left by a transfer
    // function.
    ChartCounts->leftAxis().setLabelFormat(kPlainLabels);
    GroupBox2->setVisible(true);
}

void TirrSettingsForm::btnSelectLampClick()
{
    LoadIrrad50Ini();
    const QString file = platform::OpenFileDialog(QStringLiteral("Select Lamp Calibration File"), {},
                                                  QStringLiteral("Lamp Files|*.lmp"));
    // A cancelled dialog gives an empty path and leaves the lamp file as it was.
    if (!file.isEmpty())
        SelectLampFile(file);
    // userSave lives until the handler returns, so it covers SaveIrrad50Ini. It is built with true
    // only when a file was chosen.
    const core::UserSave userSave(!file.isEmpty());
    SaveIrrad50Ini();
    // The edit shows global.LampFile whether or not a new file was chosen.
    edtLampFile->setText(global.LampFile);
    prepareLampViewer();
}

void TirrSettingsForm::btnViewLampDataClick()
{
    LoadIrrad50Ini();
    edtLampFile->setText(global.LampFile);
    prepareLampViewer();
    if (Lampform)
        showBeside(Lampform, this);

    // The lamp table replaces every curve and takes over Series3. The view selector is hidden
    // because the chart no longer shows a channel's calibration.
    for (platform::ChartSeries *series : {Series5, Series1, Series2, Series3})
        series->clear();
    lblView->setVisible(false);
    ComboBox2->setVisible(false);
    ChartCounts->setVisible(true);
    if (calibrationChannel() >= 0)
        countsAxes(calibrationChannel());
    ChartCounts->leftAxis().setTitle(kLampTitle);
    double highest = 0;
    if (Lampform) {
        const platform::Grid &grid = *Lampform->StringGrid1;
        // Reading starts below the header row and stops at LampTableRows or at the first row with
        // an empty intensity cell. A row with text that is no number is skipped without ending the
        // loop.
        for (int row = 1; row < LampTableRows && !grid.cell(1, row).isEmpty(); ++row) {
            double wavelength = 0;
            double value = 0;
            if (!lampCell(grid, 0, row, wavelength) || !lampCell(grid, 1, row, value))
                continue;
            Series3->add(wavelength, value);
            highest = std::max(highest, value);
        }
    }
    // During a running calibration the counts range on the y axis is kept.
    if (!global.IntCalRunning)
        ChartCounts->leftAxis().setMinMax(0, 1.05 * highest);
}

void TirrSettingsForm::fillCalibrationEdits(int ch)
{
    const core::MeasConfig &m = global.MeasConfigs[ch];
    core::WindowModel &model = core::MainUi();
    // The flag brackets the model writes so the model's changed handler copies the text without
    // treating it as typed. Otherwise filling the edits would void the reference and dark.
    m_fillingEdits = true;
    model.setText(ui::irrSettingsForm_edtInttime, kit::FixedText(m.IntegrationTime, 2));
    model.setText(ui::irrSettingsForm_edtAverage, QString::number(m.NrOfAverages));
    m_fillingEdits = false;
    // Smoothing is not a window model element, so its edit is written directly.
    edtSmoothing->setText(QString::number(global.SmoothingPixels[ch]));
}

bool TirrSettingsForm::takeDiameter()
{
    // False when the diameter text is refused, and both callers then stop before changing
    // anything.
    return m_diameterField.checkAndApply();
}

void TirrSettingsForm::btnStartCalibrationClick()
{
    core::Global &g = global;
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    if (!takeDiameter())
        return;
    ChartCounts->setVisible(true);
    Panel2->setVisible(true);
    countsAxes(ch);
    // The counts axis tops out at 70000 for a high-resolution converter and at 17000 otherwise.
    ChartCounts->leftAxis().setMinMax(-200, g.HighResAdc ? 70000 : 17000);
    ChartCounts->leftAxis().setTitle(countsTitle(ch));
    fillCalibrationEdits(ch);
    // From here acquisition and UpdateCalibrationCounts follow this channel.
    g.IntCalChannel = static_cast<int16_t>(ch);
    g.IntCalRunning = true;
    // Series5 is kept, so live counts continue. A reference or dark saved earlier for this channel
    // is drawn again.
    for (platform::ChartSeries *series : {Series1, Series2, Series3})
        series->clear();
    lblView->setVisible(false);
    ComboBox2->setVisible(false);
    if (g.ReferenceSaved[ch])
        plotSpectrum(*Series1, ch, g.ReferenceData[ch]);
    if (g.DarkSaved[ch])
        plotSpectrum(*Series2, ch, g.DarkData[ch]);
    // Acquisition is started only if the start/stop control does not already show Stop, so a
    // running acquisition is not toggled off.
    if (!core::StartStopShowsStop())
        core::StartStopbuttonClick(false);
}

void TirrSettingsForm::UpdateCalibrationCounts()
{
    // Live counts are drawn only while the calibration tab is current.
    if (PageControl1->page(PageControl1->tabIndex()) != TabIrrCalibration)
        return;
    const core::Global &g = global;
    const int ch = calibrationChannel();
    if (ch < 0)
        return;
    if (ch >= static_cast<int>(g.ScopeData.size()))
        return;
    // When the saved dark was subtracted from the scan, it is added back, so the raw counts show.
    // A scan value of 1200 with a dark of 300 plots as 1500.
    const bool addDark = g.SavedDarkSubtracted[ch] && core::MainUi().checked(ui::SubtractSavedDark1);
    int first = 0;
    int last = 0;
    m_countsX.clear();
    m_countsY.clear();
    // The row is clipped to every row that is read, including the dark row when that is added.
    const int pixels = addDark ? core::RowPixels(ch, g.ScopeData, g.WavelengthData, g.DarkData)
                               : core::RowPixels(ch, g.ScopeData, g.WavelengthData);
    if (measuredRange(ch, pixels, first, last)) {
        for (int p = first; p <= last; ++p) {
            m_countsX.push_back(g.WavelengthData[ch][p]);
            m_countsY.push_back(addDark ? g.ScopeData[ch][p] + g.DarkData[ch][p] : g.ScopeData[ch][p]);
        }
    }
    Series5->setData(m_countsX, m_countsY);
    lblSaturated->setVisible(g.ChannelSaturated[ch]);
}

void TirrSettingsForm::RefillCalibrationDark()
{
    const int ch = calibrationChannel();
    if (ch < 0)
        return;
    // The dark row is drawn only when one exists for the channel.
    if (ch < static_cast<int>(global.DarkData.size()))
        plotSpectrum(*Series2, ch, global.DarkData[ch]);
}

// A new integration time, number of averages or smoothing makes the reference and dark void.
namespace {
// With both flags cleared, btnSaveCalibrationClick refuses until reference and dark are saved
// again under the new settings.
void dropReferenceAndDark(TirrSettingsForm &form, int ch)
{
    form.Series1->clear();
    form.Series2->clear();
    global.ReferenceSaved[ch] = false;
    global.DarkSaved[ch] = false;
}
} // namespace

// Each edit acts when it is left, by the rule the channel's settings take: a value taken or
// limited to its range makes the reference and dark void; a text refused changes nothing. What
// was not taken as typed is told, and the edits then show the values in use.
void TirrSettingsForm::edtInttimeChange()
{
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    const auto c = static_cast<uint8_t>(ch);
    const QString text = edtInttime->text().trimmed();
    // The reference and dark are voided before the time is applied, whenever the text is accepted
    // or limited, even if the value is unchanged. Refused text keeps them.
    if (!kit::ReadTyped(text, core::IntegrationTimeRule(c).limited()).refused())
        dropReferenceAndDark(*this, ch);
    if (!core::SetChannelIntegrationTime(c, text))
        fillCalibrationEdits(ch);
}

void TirrSettingsForm::edtAverageChange()
{
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    const QString text = edtAverage->text().trimmed();
    // Averages are limited to the range of a 32-bit unsigned count.
    if (!kit::ReadTyped(text, core::AveragesRule().limited(0, std::numeric_limits<uint32_t>::max())).refused())
        dropReferenceAndDark(*this, ch);
    if (!core::SetChannelAverages(static_cast<uint8_t>(ch), text))
        fillCalibrationEdits(ch);
}

void TirrSettingsForm::edtSmoothingChange()
{
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    // Smoothing over 0 to 100 pixels; a whole number beyond them is limited.
    const kit::FieldRule rule = kit::FieldRule::Whole(0, 100).limited(INT32_MIN, INT32_MAX);
    if (!kit::ReadTyped(edtSmoothing->text(), rule).refused())
        dropReferenceAndDark(*this, ch);
    // TakeLeftEdit writes the channel's smoothing from the edit by the same rule.
    core::TakeLeftEdit(edtSmoothing, rule, global.SmoothingPixels[ch]);
}

void TirrSettingsForm::ComboBox1Change()
{
    const int ch = calibrationChannel();
    if (ch < 0)
        return;
    // Choosing a device moves the running calibration to that channel.
    global.IntCalChannel = static_cast<int16_t>(ch);
    countsAxes(ch);
    if (global.NrOfChannels > 1)
        ChartCounts->leftAxis().setTitle(countsTitle(ch));
    // A transfer function on the chart belongs to the earlier channel, so it is cleared. A lamp
    // table, recognised by its axis title, stays.
    if (ChartCounts->isVisibleTo(this) && ChartCounts->leftAxis().title() != kLampTitle)
        Series3->clear();
}

void TirrSettingsForm::btnACcalClick()
{
    // The element name passed along lets the channel search update this button's state in the
    // window model.
    if (const int ch = chosenCalibrationChannel(); ch >= 0)
        core::ChannelSearchButtonClick(ch, btnACcal->isChecked(), ui::irrSettingsForm_btnACcal);
}

void TirrSettingsForm::btnrefcalClick()
{
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    // When saving fails, nothing is drawn and no message is shown here.
    if (!core::SaveCurrentScansTelling(files::KindReference, {ch}))
        return;
    plotSpectrum(*Series1, ch, global.ReferenceData[ch]);
    platform::MessageDlg(QStringLiteral("Reference data has been saved for: ") + ComboBox1->currentText(),
                         platform::MsgDlgType::Information, platform::mbOK);
}

void TirrSettingsForm::btndarkcalClick()
{
    core::Global &g = global;
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    // With a shutter, nothing is saved or drawn here; the dark is saved and redrawn as the comment
    // below describes.
    if (g.ShutterDark) {
        // The shutter cycle saves the dark two scans later and redraws it; as the main window's
        // shutter dark, whatever an earlier request left.
        core::CloseShutterForDark(ch, core::ShutterDarkRequest::AllChannels);
        return;
    }
    if (!core::SaveCurrentScansTelling(files::KindDark, {ch}))
        return;
    plotSpectrum(*Series2, ch, g.DarkData[ch]);
    platform::MessageDlg(QStringLiteral("Dark data has been saved for: ") + ComboBox1->currentText(),
                         platform::MsgDlgType::Information, platform::mbOK);
}

void TirrSettingsForm::btnSaveCalibrationClick()
{
    core::Global &g = global;
    const int ch = chosenCalibrationChannel();
    if (ch < 0)
        return;
    if (!takeDiameter())
        return;
    // The time in use: the page's edit is empty until a calibration was started.
    core::MainUi().setText(ui::EditIntTime, kit::FixedText(g.MeasConfigs[ch].IntegrationTime, 2));
    // The calibration needs both a reference and a dark for this channel, saved since the last
    // settings change.
    if (!g.DarkSaved[ch] || !g.ReferenceSaved[ch]) {
        platform::MessageDlg(QStringLiteral("To perform an intensity calibration, Quintelle needs \r"
                                            "the reference and dark data. \r"
                                            "Save reference and dark data (as described in the manual), \r"
                                            "then save the intensity calibration"),
                             platform::MsgDlgType::Information, platform::mbOK);
        return;
    }
    if (g.LampFile.isEmpty() || !kit::FileExists(g.LampFile)) {
        platform::MessageDlg(QStringLiteral("Lamp Calibration File ") + g.LampFile +
                                 QStringLiteral(" not found\rClick the Select button to Browse to the right location and\r"
                                                "filename of the Lamp Calibration File. "),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    // An empty header cell means the lamp viewer was never filled, so the lamp file is read before
    // the factors are computed.
    if (Lampform && Lampform->StringGrid1->cell(0, 0).isEmpty())
        LoadLampFile();
    g.IntCalRunning = false;
    // The integration time recorded with the calibration is taken from the channel's scan
    // configuration.
    g.IntCalIntegrationTime[ch] = core::ScanConfig(ch).IntegrationTime;
    // m_diameter was checked by takeDiameter above.
    g.FiberDiameter[ch] = static_cast<int32_t>(m_diameter);

    // Diameters of 3001 and above select the second choice in IntCalForm: 600 gives choice 0, and
    // 3900 gives choice 1.
    const bool diffuser = g.FiberDiameter[ch] >= 3001;
    const core::MeasConfig &m = g.MeasConfigs[ch];
    ComputeCalibrationFactors(ch, m.StartPixel, m.StopPixel);
    // Ranges are set but the label format is kept, so the counts axis stays in plain labels.
    PlotTransferFunction(ch, true, false);
    Panel2->setVisible(false);

    if (!IntCalForm)
        return;
    IntCalForm->RadioGroup1->setItemIndex(diffuser ? 1 : 0);
    IntCalForm->Edit1->setText(g.ChannelNames[ch]);
    IntCalForm->Edit2->setText(kit::FixedText(g.IntCalIntegrationTime[ch], 2));
    IntCalForm->Edit3->setText(QString::number(g.FiberDiameter[ch]));
    // Only the lamp file's name is shown, lower-cased and without its folder.
    IntCalForm->Edit4->setText(QFileInfo(g.LampFile).fileName().toLower());
    IntCalForm->Edit5->setText(QString::number(g.SmoothingPixels[ch]));
    IntCalForm->btnSaveToEEPROM->setVisible(true);
    showBeside(IntCalForm, this);
}

// --- calibrations from files and devices ------------------------------------------------------------

void TirrSettingsForm::btnLoadCalibrationClick()
{
    core::Global &g = global;
    const QString path = platform::OpenFileDialog(QStringLiteral("Select Intensity Calibration File"), g.DataDir,
                                                  QStringLiteral("Intensity Calibration Files|*.fbr;*.dfr"));
    if (path.isEmpty())
        return;
    if (!kit::FileExists(path)) {
        platform::MessageDlg(path + QStringLiteral(" not found. No calibration loaded. "), platform::MsgDlgType::Warning,
                             platform::mbOK);
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    // The channel is found from the file name. A negative result means no connected channel
    // matched, and nothing is loaded.
    const int ch = CalibrationFileChannel(fileName);
    if (ch < 0) {
        platform::MessageDlg(QStringLiteral("None of the connected Ostrelon serialnumbers was found in the filename\r") +
                                 fileName +
                                 QStringLiteral("\rFor loading intensity calibrations from file, the filename must include\r"
                                                "the serialnumber of the spectrometer channel for which the calibration is "
                                                "valid\r\rNo calibration has been loaded."),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    if (!ReadCalibrationFile(path, ch))
        return;
    // The name is kept for the label's hint and for the popup caption.
    IntCalFileName = fileName;

    PlotTransferFunction(ch, !g.IntCalRunning, true);
    // The view selector follows the loaded channel when it lists it. setCurrentIndex emits no
    // activated, so no second redraw happens.
    const int listed = ComboBox2->findText(g.ChannelNames[ch], Qt::MatchExactly);
    if (listed >= 0)
        ComboBox2->setCurrentIndex(listed);
    g.IntensityCalibrated[ch] = true;
    showChannelLabel(ch);
    setLabelHint(ch, QStringLiteral("Loaded from File: ") + IntCalFileName);
    // A calibration from a file is the only kind whose label offers saving to a device.
    enableLabelPopup(ch, IntCalFileName);
    UnlockTabs();
    SaveIrrad50Ini();
    core::ShowSmoothingPanels();
}

void TirrSettingsForm::btnReadFromEepromClick()
{
    // Every active channel is read in turn. A channel without a stored calibration gets its own
    // warning, and the others are still read.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        if (core::TakeIntensityCalibrationFromDevice(ch)) {
            // Only the hint and popup change here. The label's visibility is left as it was.
            setLabelHint(ch, QStringLiteral("Loaded from EEprom"));
            disableLabelPopup(ch);
        } else {
            platform::MessageDlg(QStringLiteral("No Intensity calibration stored in eeprom for channel: ") +
                                     global.ChannelNames[ch],
                                 platform::MsgDlgType::Warning, platform::mbOK);
        }
        // After each channel, the chart redraws the channel the view selector names.
        ComboBox2Change();
    }
}

void TirrSettingsForm::SaveCalibrationToEEprom(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    // The third argument is whether the channel's diameter is at least 2000. When storing fails,
    // the label is left unchanged.
    if (!StoreCalibrationInDevice(ch, FactorSource::Held, global.FiberDiameter[ch] >= 2000))
        return;
    setLabelHint(ch, QStringLiteral("Loaded from File and Saved to Eeprom"));
    // Once stored, the popup is disabled so the same calibration is not offered for saving again.
    disableLabelPopup(ch);
}

} // namespace irradiance
