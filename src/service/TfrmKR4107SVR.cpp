/*
 * Edits channel 0's device configuration in `core::global.DeviceConfigs[0]` and writes it to the
 * device's EEPROM with `QVX_SetParameter`. `FormShow` fills the edits from the configuration and
 * also overwrites the stand-alone measurement, thermistor and cooler settings with fixed defaults.
 * Most edits write straight back into the configuration when editing finishes. The cooler edits
 * are grouped in `m_cooler` and applied only by "Set EEPROM". While the window is open,
 * `TempTimer` reads the board thermistor and, with the cooler enabled, the detector thermistor.
 * The importer takes wavelength coefficients from a chosen cfg file and detector settings from the
 * matching bench information.
 */
#include "service/TfrmKR4107SVR.h"

#include "core/device/wavecalfiles.h"
#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "service/benchinfo.h"
#include "service/boardassembly.h"
#include "service/productionshare.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace service {

// Set by the first dialog constructed and cleared by that dialog's destructor.
TfrmKR4107SVR *frmKR4107SVR = nullptr;

namespace {

using kit::FloatFormat;
using kit::FloatToStrF;

const QString kWriteFailed = QStringLiteral("Error writting data to EEPROM");
const QString kWriteDone = QStringLiteral("Parameters successfully stored in EEPROM");
// Written into `TempSensorFit[0]` on every show and displayed in the disabled NTC1 edits. Those
// edits' text is what the timer evaluates for the board temperature.
constexpr float kBoardNtcFit[5] = {118.68976f, -70.361015f, 21.019672f, -3.6442714f, 0.1992981f};
// The two heights of `edtTemp`: normal, and enlarged while the board temperature is out of range.
constexpr int kNormalTempHeight = 21;
constexpr int kAlarmTempHeight = 160;

// Every handler reaches channel 0's configuration through this, so edits change the global state
// directly.
core::DeviceConfig &boardConfig()
{
    return core::global.DeviceConfigs[0];
}

QLineEdit *svrEdit(QWidget *parent, const QString &name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QString boardFixed(double x, int precision, int decimals)
{
    return FloatToStrF(x, FloatFormat::Fixed, precision, decimals);
}

// Always passes 4 as the last formatting argument; only the precision varies.
QString boardExponent(double x, int precision)
{
    return FloatToStrF(x, FloatFormat::Exponent, precision, 4);
}

// Wraps `boardFixed` for callers that need a formatter, such as `shownAs` and `takeBoardReal`.
std::function<QString(double)> boardFixedText(int precision, int decimals)
{
    return [precision, decimals](double x) { return boardFixed(x, precision, decimals); };
}

// A float of channel 0's packed configuration, read and written by value.
template <typename Read, typename Write>
core::FieldValue boardReal(Read read, Write write)
{
    // Reads widen the float to double and writes narrow back to float. A typed 0.1, for example,
    // is stored as the nearest float.
    return {[read] { return static_cast<double>(read(boardConfig())); },
            [write](double v) { write(boardConfig(), static_cast<float>(v)); }};
}

// Left, a real edit's text goes to its field; one refused is told and the field keeps its value.
void takeBoardReal(QLineEdit *edit, core::FieldValue field, const std::function<QString(double)> &shownAs)
{
    core::TakeLeftEdit(edit, ConfigRealRule(), std::move(field), shownAs);
}

// X0 + X1 v + ... + X4 v^4 from the five edits; throws platform::EConvertError.
double boardPolynomial(const std::array<QLineEdit *, 5> &edits, double v)
{
    // Horner's rule over the edits' current text. With edits 1, 2, 0, 0, 0 and v = 3, the sum
    // stays 0 through i = 4..2, becomes 0·3+2 = 2, then 2·3+1 = 7. The text is parsed on every
    // call, so one half-typed edit makes the whole evaluation throw.
    double sum = 0;
    for (int i = 4; i >= 0; --i)
        sum = sum * v + kit::StrToFloat(edits[static_cast<std::size_t>(i)]->text());
    return sum;
}

// The last pixel of the configured detector (0 for none).
int lastPixel()
{
    // Clamped so that an empty detector gives 0 rather than -1; 2048 pixels give 2047.
    return std::max(0, boardConfig().NrPixels - 1);
}

} // namespace

QString BlackPixelsInstructionFile()
{
    // The file is `instructions/Blackened pixels.txt` under the production share root.
    // `Button2Click` catches any exception raised while building or opening it.
    return kit::JoinPath(kit::JoinPath(ProductionShareRoot(), QStringLiteral("instructions")),
                         QStringLiteral("Blackened pixels.txt"));
}

TfrmKR4107SVR::TfrmKR4107SVR(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKR4107SVR"));
    setWindowTitle(QStringLiteral("Ostrelon USB2 Assembly Form"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    cbDetectorType = new QComboBox(this);
    cbDetectorType->setObjectName(QStringLiteral("cbDetectorType"));
    // The rows follow `DetectorList`'s order; `cbDetectorTypeExit` indexes that list by the chosen
    // row.
    for (const DetectorListItem &item : DetectorList())
        cbDetectorType->addItem(QLatin1String(item.text));

    auto *wavelength = new QGroupBox(QStringLiteral("WaveLength Calibration"), this);
    auto *wlForm = new QFormLayout(wavelength);
    const char *wlCaptions[5] = {"Intercept", "X1", "X2", "X3", "X4"};
    for (int i = 0; i < 5; ++i) {
        edtWLX[static_cast<std::size_t>(i)] = svrEdit(wavelength, QStringLiteral("edtWLX%1").arg(i));
        wlForm->addRow(QLatin1String(wlCaptions[i]), edtWLX[static_cast<std::size_t>(i)]);
    }
    btnImportCfg = new QPushButton(QStringLiteral("Read Coef + Options from <TvdSerial>.cfg"), wavelength);
    btnImportCfg->setObjectName(QStringLiteral("btnImportCfg"));
    wlForm->addRow(btnImportCfg);

    auto *settings = new QGroupBox(this);
    auto *settingsForm = new QFormLayout(settings);
    edtGain1 = svrEdit(settings, QStringLiteral("edtGain1"));
    // The tooltips only display the expected ranges; the edits themselves are plain line edits.
    edtGain1->setToolTip(QStringLiteral("1-5.7"));
    edtOffSet1 = svrEdit(settings, QStringLiteral("edtOffSet1"));
    edtOffSet1->setToolTip(QStringLiteral("-0.35 ") + QStringLiteral("+0.35"));
    edtExtOffSet = svrEdit(settings, QStringLiteral("edtExtOffSet"));
    edtExtOffSet->setToolTip(QStringLiteral("0-2.0"));
    edtStartPixel = svrEdit(settings, QStringLiteral("edtStartPixel"));
    edtStopPixel = svrEdit(settings, QStringLiteral("edtStopPixel"));
    edtSmoothPix = svrEdit(settings, QStringLiteral("edtSmoothPix"));
    settingsForm->addRow(QStringLiteral("Detector"), cbDetectorType);
    settingsForm->addRow(QStringLiteral("Gain1"), edtGain1);
    settingsForm->addRow(QStringLiteral("Offset1"), edtOffSet1);
    settingsForm->addRow(QStringLiteral("Ext. Offset"), edtExtOffSet);
    settingsForm->addRow(QStringLiteral("Start pixel"), edtStartPixel);
    settingsForm->addRow(QStringLiteral("Stop pixel"), edtStopPixel);
    settingsForm->addRow(QStringLiteral("Smoothing"), edtSmoothPix);

    rdgSYNC = new platform::RadioGroup(QStringLiteral("This channel is:"), this);
    rdgSYNC->setObjectName(QStringLiteral("rdgSYNC"));
    rdgSYNC->addItem(QStringLiteral("Single/Dual Channel Spectrometer"));
    rdgSYNC->addItem(QStringLiteral("Multi Channel Master"));
    rdgSYNC->addItem(QStringLiteral("Multi Channel Slave"));

    gbNonLinearity = new QGroupBox(QStringLiteral("Nonlinearity Calibration"), this);
    // Created disabled. `FormShow` fills these edits, but no handler here reads them, the check
    // box, or the defective-pixel memo back.
    gbNonLinearity->setEnabled(false);
    auto *nlForm = new QFormLayout(gbNonLinearity);
    for (int i = 0; i < 8; ++i) {
        edtNLX[static_cast<std::size_t>(i)] = svrEdit(gbNonLinearity, QStringLiteral("edtNLX%1").arg(i));
        nlForm->addRow(QStringLiteral("X%1").arg(i), edtNLX[static_cast<std::size_t>(i)]);
    }
    chkEnableNL = new QCheckBox(QStringLiteral("Enable NonLinearity Correction"), gbNonLinearity);
    chkEnableNL->setObjectName(QStringLiteral("chkEnableNL"));
    edtLowCounts = svrEdit(gbNonLinearity, QStringLiteral("edtLowCounts"));
    edtHighCounts = svrEdit(gbNonLinearity, QStringLiteral("edtHighCounts"));
    nlForm->addRow(chkEnableNL);
    nlForm->addRow(QStringLiteral("Low counts"), edtLowCounts);
    nlForm->addRow(QStringLiteral("High counts"), edtHighCounts);
    mmDefPixels = new QPlainTextEdit(this);
    mmDefPixels->setObjectName(QStringLiteral("mmDefPixels"));

    gbNTC1 = new QGroupBox(QStringLiteral("NTC1 Calibration"), this);
    auto *ntcForm = new QFormLayout(gbNTC1);
    for (int i = 0; i < 5; ++i) {
        edtNTC1X[static_cast<std::size_t>(i)] = svrEdit(gbNTC1, QStringLiteral("edtNTC1X%1").arg(i));
        // Disabled because `FormShow` always puts `kBoardNtcFit` here; the timer still reads the
        // text for its polynomial.
        edtNTC1X[static_cast<std::size_t>(i)]->setEnabled(false);
        ntcForm->addRow(QStringLiteral("X%1").arg(i), edtNTC1X[static_cast<std::size_t>(i)]);
    }
    edtTemp = svrEdit(gbNTC1, QStringLiteral("edtTemp"), true);
    edtTemp->setFixedHeight(kNormalTempHeight);
    auto *tempRow = new QHBoxLayout;
    tempRow->addWidget(new QLabel(QStringLiteral("Board Temp.: "), gbNTC1));
    tempRow->addWidget(edtTemp);
    tempRow->addWidget(new QLabel(QStringLiteral("degr C"), gbNTC1));
    ntcForm->addRow(tempRow);

    gbThermistor = new QGroupBox(QStringLiteral("USB2 - TEC - Calibration"), this);
    gbThermistor->setObjectName(QStringLiteral("gbThermistor"));
    auto *thermForm = new QFormLayout(gbThermistor);
    for (int i = 0; i < 5; ++i) {
        edtThermistorX[static_cast<std::size_t>(i)] =
            svrEdit(gbThermistor, QStringLiteral("edtThermistorX%1").arg(i), true);
        thermForm->addRow(QStringLiteral("X%1").arg(i), edtThermistorX[static_cast<std::size_t>(i)]);
    }
    auto *tec = new QGroupBox(QStringLiteral("TEC Control Settings"), gbThermistor);
    auto *tecForm = new QFormLayout(tec);
    edtTecDACX0 = svrEdit(tec, QStringLiteral("edtTecDACX0"), true);
    edtTecDACX1 = svrEdit(tec, QStringLiteral("edtTecDACX1"), true);
    edtTecSetPoint = svrEdit(tec, QStringLiteral("edtTecSetPoint"));
    chkTecEnable = new QCheckBox(QStringLiteral("Enable"), tec);
    chkTecEnable->setObjectName(QStringLiteral("chkTecEnable"));
    edtDetTemp = svrEdit(tec, QStringLiteral("edtDetTemp"), true);
    btnSet = new QPushButton(QStringLiteral("Set EEPROM"), tec);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    tecForm->addRow(QStringLiteral("DAC X0"), edtTecDACX0);
    tecForm->addRow(QStringLiteral("DAC X1"), edtTecDACX1);
    tecForm->addRow(QStringLiteral("Setpoint [C]"), edtTecSetPoint);
    tecForm->addRow(chkTecEnable);
    tecForm->addRow(QStringLiteral("Detector Temp"), edtDetTemp);
    tecForm->addRow(btnSet);
    thermForm->addRow(tec);

    auto *black = new QGroupBox(QStringLiteral("Blackened Data Pixels"), this);
    auto *blackForm = new QFormLayout(black);
    edtLeftBlack = svrEdit(black, QStringLiteral("edtLeftBlack"));
    edtRightBlack = svrEdit(black, QStringLiteral("edtRightBlack"));
    btnSet2 = new QPushButton(QStringLiteral("Set EEPROM"), black);
    btnSet2->setObjectName(QStringLiteral("btnSet2"));
    Button2 = new QPushButton(QStringLiteral("???"), black);
    Button2->setObjectName(QStringLiteral("Button2"));
    blackForm->addRow(QStringLiteral("Left"), edtLeftBlack);
    blackForm->addRow(QStringLiteral("Right"), edtRightBlack);
    auto *blackButtons = new QHBoxLayout;
    blackButtons->addWidget(btnSet2);
    blackButtons->addWidget(Button2);
    blackForm->addRow(blackButtons);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    TempTimer = new platform::TickTimer(this);
    // A 50 ms tick, enabled in `FormShow` and disabled in `FormClose`.
    TempTimer->setInterval(50);

    auto *left = new QVBoxLayout;
    left->addWidget(wavelength);
    left->addWidget(settings);
    left->addWidget(rdgSYNC);
    auto *middle = new QVBoxLayout;
    middle->addWidget(gbNonLinearity);
    middle->addWidget(new QLabel(QStringLiteral("Defective pixels"), this));
    middle->addWidget(mmDefPixels);
    auto *right = new QVBoxLayout;
    right->addWidget(gbNTC1);
    right->addWidget(gbThermistor);
    right->addWidget(black);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Turns a member-function pointer into a slot that calls it inside `platform::RunHandler`. The
    // member pointer is copied into each slot.
    const auto on = [this](auto handler) { return [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); }; };
    for (int i = 0; i < 5; ++i)
        connect(edtWLX[static_cast<std::size_t>(i)], &QLineEdit::editingFinished, this,
                [this, i] { platform::RunHandler([this, i] { edtWLXExit(i); }); });
    connect(edtGain1, &QLineEdit::editingFinished, this, on(&TfrmKR4107SVR::edtGain1Exit));
    connect(edtOffSet1, &QLineEdit::editingFinished, this, on(&TfrmKR4107SVR::edtOffSet1Exit));
    connect(edtExtOffSet, &QLineEdit::editingFinished, this, on(&TfrmKR4107SVR::edtExtOffSetExit));
    // `activated` fires only when the user picks a row, so the `setCurrentIndex` calls in
    // `FormShow` and the importer do not reach `cbDetectorTypeExit`.
    connect(cbDetectorType, &QComboBox::activated, this, on(&TfrmKR4107SVR::cbDetectorTypeExit));
    connect(edtStartPixel, &QLineEdit::editingFinished, this, on(&TfrmKR4107SVR::edtStartPixelExit));
    connect(edtStopPixel, &QLineEdit::editingFinished, this, on(&TfrmKR4107SVR::edtStopPixelExit));
    connect(edtSmoothPix, &QLineEdit::editingFinished, this, on(&TfrmKR4107SVR::edtSmoothPixExit));
    connect(rdgSYNC, &platform::RadioGroup::clicked, this, on(&TfrmKR4107SVR::rdgSYNCClick));
    connect(btnImportCfg, &QPushButton::clicked, this, on(&TfrmKR4107SVR::btnImportCfgClick));
    connect(btnSet, &QPushButton::clicked, this, on(&TfrmKR4107SVR::btnSetClick));
    connect(btnSet2, &QPushButton::clicked, this, on(&TfrmKR4107SVR::btnSet2Click));

    for (std::size_t i = 0; i < 5; ++i)
        m_cooler
            .add(edtThermistorX[i], ConfigRealRule(),
                 boardReal([i](const core::DeviceConfig &c) { return c.TempSensorFit[2][i]; },
                           [i](core::DeviceConfig &c, float v) { c.TempSensorFit[2][i] = v; }))
            .shownAs(boardFixedText(7, i < 2 ? 3 : 1));
    // The cooler DAC fit and set-point join the same group. Of the cooler edits, only the
    // set-point can be typed into.
    m_cooler
        .add(edtTecDACX0, ConfigRealRule(),
             boardReal([](const core::DeviceConfig &c) { return c.TecDacFit[0]; },
                       [](core::DeviceConfig &c, float v) { c.TecDacFit[0] = v; }))
        .shownAs(boardFixedText(7, 3))
        .add(edtTecDACX1, ConfigRealRule(),
             boardReal([](const core::DeviceConfig &c) { return c.TecDacFit[1]; },
                       [](core::DeviceConfig &c, float v) { c.TecDacFit[1] = v; }))
        .shownAs(boardFixedText(7, 3))
        .add(edtTecSetPoint, ConfigRealRule(),
             boardReal([](const core::DeviceConfig &c) { return c.TecSetpoint; },
                       [](core::DeviceConfig &c, float v) { c.TecSetpoint = v; }))
        .shownAs(boardFixedText(7, 1));
    connect(Button2, &QPushButton::clicked, this, on(&TfrmKR4107SVR::Button2Click));
    connect(btnOK, &QPushButton::clicked, this, on(&TfrmKR4107SVR::btnOKClick));
    // Cancel only closes the window. Values the exit handlers have already taken stay in the
    // configuration.
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(TempTimer, &platform::TickTimer::timeout, this, on(&TfrmKR4107SVR::TempTimerTimer));

    if (!frmKR4107SVR)
        frmKR4107SVR = this;
}

TfrmKR4107SVR::~TfrmKR4107SVR()
{
    if (frmKR4107SVR == this)
        frmKR4107SVR = nullptr;
}

void TfrmKR4107SVR::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
}

void TfrmKR4107SVR::closeEvent(QCloseEvent *event)
{
    // Called directly rather than through `RunHandler`, so the timer is always stopped before the
    // dialog closes.
    FormClose();
    QDialog::closeEvent(event);
}

void TfrmKR4107SVR::FormClose()
{
    TempTimer->setEnabled(false);
}

void TfrmKR4107SVR::showDetector(int type)
{
    // A type outside the list selects nothing and shows no text.
    cbDetectorType->setCurrentIndex(type >= 1 && type <= static_cast<int>(DetectorList().size()) ? type - 1 : -1);
}

void TfrmKR4107SVR::FormShow()
{
    core::Global &g = core::global;
    core::DeviceConfig &c = boardConfig();
    // The bench serial is emptied on every show.
    BenchInfo.BenchSerial().clear();
    TempTimer->setEnabled(true);
    showDetector(c.DetectorType);

    edtWLX[0]->setText(boardFixed(c.WavelengthFit[0], 8, 6));
    edtWLX[1]->setText(boardFixed(c.WavelengthFit[1], 8, 6));
    for (std::size_t i = 2; i < 5; ++i)
        edtWLX[i]->setText(boardExponent(c.WavelengthFit[i], 8));
    edtGain1->setText(boardFixed(c.Gain[0], 7, 2));
    edtOffSet1->setText(boardFixed(c.Offset[0], 7, 3));
    edtExtOffSet->setText(boardFixed(c.ExtOffset, 7, 3));
    for (std::size_t i = 0; i < 8; ++i)
        edtNLX[i]->setText(boardExponent(c.NonLinFit[i], 8));
    chkEnableNL->setChecked(c.NonLinEnable != 0);
    edtLowCounts->setText(boardFixed(c.NonLinLow, 15, 0));
    edtHighCounts->setText(boardFixed(c.NonLinHigh, 15, 0));
    QStringList defective;
    for (std::size_t i = 0; i < std::size(c.DefectivePixels); ++i)
        defective << QString::number(c.DefectivePixels[i]);
    mmDefPixels->setPlainText(defective.join(u'\n'));

    // The stand-alone measurement defaults, whatever the device held.
    core::MeasConfig &m = c.StandAloneMeas;
    // These override whatever the device held. With 2048 pixels the range becomes 0 to 2047, and
    // both edits show it.
    m.StartPixel = 0;
    m.StopPixel = static_cast<uint16_t>(lastPixel());
    edtStartPixel->setText(QStringLiteral("0"));
    edtStopPixel->setText(QString::number(lastPixel()));
    m.IntegrationDelay = 0;
    m.SaturationDetection = 1;
    m.TriggerMode = 0;
    m.TriggerSource = 0;
    m.TriggerSourceType = 0;
    // Only detector types 3, 5, 9 and 10 have dynamic dark switched off and the forget percentage
    // set to 100; other types keep the device's values.
    if (c.DetectorType == 3 || c.DetectorType == 5 || c.DetectorType == 9 || c.DetectorType == 10) {
        m.DynamicDark = 0;
        m.ForgetPercentage = 100;
    }
    m.SmoothModel = 0;
    m.StrobeControl = 0;
    m.LaserDelay = 0;
    m.LaserWidth = 0;
    m.LaserWavelength = 785.0f;
    m.StoreToRam = 0;
    // Smoothing is not reset; the edit shows the value as read.
    edtSmoothPix->setText(QString::number(m.SmoothPixels));

    // Thermistor and cooler defaults.
    for (std::size_t i = 0; i < 5; ++i)
        c.TempSensorFit[0][i] = kBoardNtcFit[i];
    // Type 4 selects the NIR defaults: fit 58.7 and -20.48, DAC X1 0.2 and set-point -20. Every
    // other type gets 51.4 and -16.38, 0.05 and 5. DAC X0 is 1.51 for both.
    const bool nir = c.DetectorType == 4;
    gbThermistor->setTitle(nir ? QStringLiteral("NIR - TEC - Calibration") : QStringLiteral("USB2 - TEC - Calibration"));
    const float detectorFit[5] = {nir ? 58.7f : 51.4f, nir ? -20.48f : -16.38f, 0, 0, 0};
    for (std::size_t i = 0; i < 5; ++i)
        c.TempSensorFit[2][i] = detectorFit[i];
    c.TecDacFit[0] = 1.51f;
    c.TecDacFit[1] = nir ? 0.2f : 0.05f;
    c.TecSetpoint = nir ? -20.0f : 5.0f;
    for (std::size_t i = 0; i < 5; ++i)
        edtNTC1X[i]->setText(boardFixed(c.TempSensorFit[0][i], 12, 9));
    // Runs after the defaults are written, so the cooler edits show the defaults rather than the
    // device's values.
    m_cooler.show();
    chkTecEnable->setChecked(c.TecEnable != 0);

    // Also clears the trigger settings of measurement configuration 0 and blanks the trigger panel
    // of the status bar.
    core::MeasConfig &meas = g.MeasConfigs[0];
    meas.TriggerMode = 0;
    meas.TriggerSource = 0;
    meas.TriggerSourceType = 0;
    core::MainUi().setPanelText(core::StatusBarName(0), core::TriggerPanel, {});

    edtLeftBlack->setText(QString::number(g.BlackPixelsLeft[0]));
    edtRightBlack->setText(QString::number(g.BlackPixelsRight[0]));
}

void TfrmKR4107SVR::btnImportCfgClick()
{
    QString start;
    try {
        start = BenchesRoot();
    } catch (const platform::EInOutError &) {
        // When the benches root cannot be reached, the file dialog starts in the program folder
        // instead.
        start = core::global.ProgramDir;
    }
    // The filter offers only cfg files whose names begin with 5.
    const QString chosen = platform::OpenFileDialog({}, start, QStringLiteral("Torvadin cfg files|5*.cfg"));
    if (!chosen.isEmpty()) {
        // The coefficients are stored as floats immediately. The edits then show them with
        // precision 7, while `FormShow` uses 8.
        const std::array<double, 5> coefs = core::ReadWavelengthCoefficients(chosen);
        core::DeviceConfig &c = boardConfig();
        for (std::size_t i = 0; i < 5; ++i)
            c.WavelengthFit[i] = static_cast<float>(coefs[i]);
        edtWLX[0]->setText(boardFixed(coefs[0], 7, 3));
        edtWLX[1]->setText(boardFixed(coefs[1], 7, 6));
        for (std::size_t i = 2; i < 5; ++i)
            edtWLX[i]->setText(boardExponent(coefs[i], 7));

        const QString infoPath = BenchInfoFileFor(chosen);
        // A missing bench-information file is reported, but the wavelength coefficients already
        // taken stay in the configuration.
        if (!kit::FileExists(infoPath)) {
            platform::ShowMessage(MissingBenchInfoMessage(infoPath));
        } else {
            ReadBenchInfo(kit::FindFile(infoPath));
            // Bench information that matches no rule leaves the detector settings as they were.
            if (const DetectorRule *rule = MatchDetectorRule(BenchInfo.DetectorText())) {
                c.NrPixels = rule->pixels;
                c.DetectorType = rule->type;
                cbDetectorType->setCurrentIndex(rule->listItem);
                c.Gain[0] = rule->gain;
                c.Offset[0] = rule->offset;
                c.ExtOffset = RuleExtOffset(*rule, BenchInfo.DetectorText());
                c.StandAloneMeas.StartPixel = 0;
                c.StandAloneMeas.StopPixel = rule->stopPixel;
                edtGain1->setText(boardFixed(c.Gain[0], 7, 2));
                edtOffSet1->setText(boardFixed(c.Offset[0], 7, 3));
                // An external offset of zero is shown with two decimals; any other value with
                // three.
                edtExtOffSet->setText(boardFixed(c.ExtOffset, 7, c.ExtOffset == 0 ? 2 : 3));
                edtStartPixel->setText(QStringLiteral("0"));
                edtStopPixel->setText(QString::number(rule->stopPixel));
                const int smoothing = RuleSmoothing(*rule, BenchInfo.SlitText());
                c.StandAloneMeas.SmoothPixels = static_cast<uint16_t>(smoothing);
                edtSmoothPix->setText(QString::number(smoothing));
            }
        }
    }
    // Runs even when no file was chosen, so cancelling the file dialog still resets the role to
    // '1' and selects the first radio item.
    core::global.SecureBlocks[0].SyncRole = '1';
    rdgSYNC->setItemIndex(0);
}

void TfrmKR4107SVR::edtWLXExit(int index)
{
    if (index < 0 || index >= 5)
        return;
    const auto i = static_cast<std::size_t>(index);
    takeBoardReal(edtWLX[i], WavelengthFitField(i),
                  index < 2 ? boardFixedText(8, 6) : [](double x) { return boardExponent(x, 8); });
}

void TfrmKR4107SVR::edtGain1Exit()
{
    takeBoardReal(edtGain1,
                  boardReal([](const core::DeviceConfig &c) { return c.Gain[0]; },
                            [](core::DeviceConfig &c, float v) { c.Gain[0] = v; }),
                  boardFixedText(7, 2));
}

void TfrmKR4107SVR::edtOffSet1Exit()
{
    takeBoardReal(edtOffSet1,
                  boardReal([](const core::DeviceConfig &c) { return c.Offset[0]; },
                            [](core::DeviceConfig &c, float v) { c.Offset[0] = v; }),
                  boardFixedText(7, 3));
}

void TfrmKR4107SVR::edtExtOffSetExit()
{
    takeBoardReal(edtExtOffSet,
                  boardReal([](const core::DeviceConfig &c) { return c.ExtOffset; },
                            [](core::DeviceConfig &c, float v) { c.ExtOffset = v; }),
                  boardFixedText(7, 3));
}

void TfrmKR4107SVR::cbDetectorTypeExit()
{
    const int item = cbDetectorType->currentIndex();
    // Ignored when no row is selected (index -1).
    if (item < 0 || item >= static_cast<int>(DetectorList().size()))
        return;
    const DetectorListItem &d = DetectorList()[static_cast<std::size_t>(item)];
    boardConfig().DetectorType = d.type;
    boardConfig().NrPixels = d.pixels;
}

void TfrmKR4107SVR::edtStartPixelExit()
{
    // Compared whole: a typed number never wraps into the range.
    const int typed = kit::StrToInt(edtStartPixel->text());
    // With a last pixel of 2047, typing 100 keeps 100, while 3000 or -5 both store 0. The edit
    // keeps the typed text either way.
    boardConfig().StandAloneMeas.StartPixel = static_cast<uint16_t>(typed < 0 || typed > lastPixel() ? 0 : typed);
}

void TfrmKR4107SVR::edtStopPixelExit()
{
    const int typed = kit::StrToInt(edtStopPixel->text());
    // Unlike the start pixel, this one is clamped. With 2047 as the last pixel, 3000 stores 2047
    // and -1 also stores 2047.
    boardConfig().StandAloneMeas.StopPixel = static_cast<uint16_t>(typed < 0 ? lastPixel() : std::min(typed, lastPixel()));
}

void TfrmKR4107SVR::edtSmoothPixExit()
{
    const int typed = kit::StrToInt(edtSmoothPix->text());
    // Typing 250 stores 100 and -3 stores 0, while the edit keeps the typed text.
    boardConfig().StandAloneMeas.SmoothPixels = static_cast<uint16_t>(std::clamp(typed, 0, 100));
}

void TfrmKR4107SVR::rdgSYNCClick()
{
    // The radio items map to roles out of order: item 0 to '1', item 1 to '3', item 2 to '2'.
    static const char kRoles[3] = {'1', '3', '2'};
    const int item = rdgSYNC->itemIndex();
    if (item >= 0 && item < 3)
        core::global.SecureBlocks[0].SyncRole = kRoles[item];
}

void TfrmKR4107SVR::showTemperatureAlarm(bool alarm)
{
    m_alarm = alarm;
    QPalette palette = edtTemp->palette();
    palette.setColor(QPalette::Base, alarm ? Qt::red : Qt::white);
    edtTemp->setPalette(palette);
    // The alarm shows a red background and raises the edit to 160 pixels; otherwise it is white
    // and 21 pixels high.
    edtTemp->setFixedHeight(alarm ? kAlarmTempHeight : kNormalTempHeight);
}

void TfrmKR4107SVR::TempTimerTimer()
{
    const int32_t h = core::global.DeviceHandles[0];
    try {
        float volts = 0;
        // A nonzero status from either analog read ends the tick and leaves the previous readings
        // shown.
        if (platform::QVX_GetAnalogIn(h, platform::QVX_AIN_BOARD_THERMISTOR, volts) != 0)
            return;
        const double board = boardPolynomial(edtNTC1X, volts);
        // The alarm is on below 10 or above 50 degrees. For example, 25 clears it and 55 sets it.
        showTemperatureAlarm(board < 10 || board > 50);
        edtTemp->setText(boardFixed(board, 7, 2));
        // The detector thermistor is read only while the cooler check box is ticked.
        if (!chkTecEnable->isChecked())
            return;
        if (platform::QVX_GetAnalogIn(h, platform::QVX_AIN_DETECTOR_THERMISTOR, volts) != 0)
            return;
        edtDetTemp->setText(boardFixed(boardPolynomial(edtThermistorX, volts), 7, 2));
    } catch (const platform::EConvertError &) {
        // An edit that holds no number ends the tick.
    }
}

void TfrmKR4107SVR::writeConfiguration()
{
    const core::Global &g = core::global;
    // Only a configuration read from the device goes back into it.
    const bool writable = g.DeviceConfigRead[0] && g.DeviceHandles[0] != core::NoDevice;
    // When the configuration was not read from the device, or no device is open, the result is -1,
    // so the failure message is shown.
    const int32_t result = writable ? platform::QVX_SetParameter(g.DeviceHandles[0], g.DeviceConfigs[0]) : -1;
    platform::ShowMessage(result == 0 ? kWriteDone : kWriteFailed);
}

void TfrmKR4107SVR::btnSetClick()
{
    // A value no field takes is told, and nothing goes to the device.
    if (!m_cooler.checkAndApply())
        return;
    // Shows the values again as stored, that is after rounding to float.
    m_cooler.show();
    core::DeviceConfig &c = boardConfig();
    // `TecEnable` is taken from the check box only here, just before the write.
    c.TecEnable = chkTecEnable->isChecked() ? 1 : 0;
    writeConfiguration();
}

void TfrmKR4107SVR::btnSet2Click()
{
    // A count is a byte: anything else is told and taken as 0.
    const auto count = [](QLineEdit *edit) -> uint8_t {
        const kit::TypedValue typed = kit::ReadTyped(
            edit->text(),
            kit::FieldRule::Whole(0, 255).toldAs(QStringLiteral("%1 is not a valid value."), kit::Telling::WarningBox));
        if (typed.taken())
            return static_cast<uint8_t>(typed.whole());
        // For example, "300" or "abc" is reported through `TellTyped` and 0 is stored. The write
        // below still takes place.
        core::TellTyped(typed, edit, false);
        return 0;
    };
    core::Global &g = core::global;
    g.BlackPixelsLeft[0] = count(edtLeftBlack);
    g.BlackPixelsRight[0] = count(edtRightBlack);
    // Both counts are stored in the global arrays before `writeConfiguration` sends channel 0's
    // configuration.
    writeConfiguration();
}

void TfrmKR4107SVR::Button2Click()
{
    try {
        const QString file = BlackPixelsInstructionFile();
        if (kit::FileExists(file))
            platform::OpenDocument(kit::FindFile(file));
    } catch (const std::exception &) {
        // Without the share there is no instruction to open.
    }
}

} // namespace service
