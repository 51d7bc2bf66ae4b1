#pragma once
// The irradiance application's entry, "Irradiance Settings": four pages (calibration, irradiance
// chart, irradiance time series, automatic integration time) with OK and Cancel below them. Until
// the first calibration of a run is loaded or made, only the calibration page can be chosen, by
// mouse or keyboard, and the other captions are grey. The irradiance chart page's controls are
// read live by the chart and its evaluation; "irrchart.ini" keeps them.
#include "irradiance/autoadjust.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "mainwindow/applicationentries.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QMenu;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class QRadioButton;

namespace platform {
class Chart;
class ChartSeries;
class PageControl;
class RadioGroup;
class TabControl;
} // namespace platform

namespace irradiance {

class TirrSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TirrSettingsForm(QWidget *parent = nullptr);
    // The pages scroll: the form asks for no more than the free area of its screen.
    QSize sizeHint() const override;
    ~TirrSettingsForm() override;

    platform::PageControl *PageControl1;
    QWidget *TabIrrCalibration;  // 0 "Calibration"
    QWidget *TabIrrChart;        // 1 "Irradiance Chart"
    QWidget *TabIrrTimeSeries;   // 2 "Irradiance Time Series"
    QWidget *TabAutoAdjust;      // 3 "Auto Adjust Integrationtime Settings"
    QPushButton *okBtn;
    QPushButton *BitBtn2;                 // Cancel
    QPushButton *btnSaveIrrTimeSettings;  // "Save ICF...", on the time-series page only
    QPushButton *btnLoadIrrTimeSettings;  // "Load ICF..."

    // Calibration page: loading calibrations and the labels of the channels that hold one.
    QPushButton *btnLoadCalibration;  // "&Load from File"
    QPushButton *btnReadFromEeprom;   // "Load from &Eeprom"
    std::array<QLabel *, 8> ChannelLabels{};  // M_Label, S1_Label .. S7_Label
    std::array<QMenu *, 8> ChannelPopups{};   // PopupMenu_M .. PopupMenu_S7, one item each
    // The calibration procedure.
    QPushButton *Button1;     // "&Perform Intensity Calibration"
    QGroupBox *GroupBox2;     // "Perform Intensity Calibration", hidden until Button1
    QComboBox *ComboBox1;     // the channel to calibrate
    QLineEdit *edtLampFile;
    QPushButton *btnSelectLamp;
    QPushButton *btnViewLampData;
    QLineEdit *edtDiameter;   // µm
    QPushButton *btnStartCalibration;
    QPushButton *btnSaveCalibration;
    QWidget *Panel2;          // hidden until a calibration starts
    QPushButton *btnrefcal;
    QPushButton *btndarkcal;
    QLineEdit *edtInttime;    // window model "irrSettingsForm.edtInttime"
    QLineEdit *edtAverage;    // "irrSettingsForm.edtAverage"
    QPushButton *btnACcal;    // toggle, "irrSettingsForm.btnACcal"
    QLineEdit *edtSmoothing;
    // The counts, reference, dark and transfer function (or lamp data) of the calibration.
    platform::Chart *ChartCounts;
    platform::ChartSeries *Series5;  // live counts
    platform::ChartSeries *Series1;  // reference
    platform::ChartSeries *Series2;  // dark
    platform::ChartSeries *Series3;  // transfer function or lamp data
    QLabel *lblSaturated;
    QLabel *lblView;          // "View channel:", shown with ComboBox2 for two calibrations or more
    QComboBox *ComboBox2;
    // Time-series page: "Display No Graphics To Speed Up Data Processing", disabled while an
    // irradiance time series runs; no page can be chosen then.
    QCheckBox *irrTimeNoDisplay;
    // The functions F1..F8, one at a time on the tab strip's area.
    platform::TabControl *TabControl1;
    platform::RadioGroup *rgEnable;               // 0 "Enable", 1 "Disable"
    QGroupBox *gbIrrTimeChannel;
    QComboBox *cbIrrTimeChannel;
    QGroupBox *grbIrrTimeHardware;
    platform::RadioGroup *rgIrrTimeDetectorType;  // 0 "Diffrel or Fiber", 1 "Orbicel"
    platform::RadioGroup *rgIrrTimeOrbicel;       // 0 "Source inside Sphere", 1 "Source outside Sphere"
    platform::RadioGroup *rgIrrTimeColor;
    platform::RadioGroup *rgIrrTimeObserver;
    platform::RadioGroup *rgIrrTimeRadio;
    QGroupBox *gbRadioWavRange;
    QLineEdit *edtIrrTimeRadioFrom;
    QLineEdit *edtIrrTimeRadioTo;
    platform::RadioGroup *rgIrrTimePhoto;
    platform::RadioGroup *rgIrrTimePeak;
    QGroupBox *gbPeakwavrange;
    QLineEdit *edtIrrTimePeakFrom;
    QLineEdit *edtIrrTimePeakTo;
    QGroupBox *gbradiotimeEmit;
    QLineEdit *edtIrrTimeDistance;
    QLineEdit *edtIrrTimeSteradians;
    QGroupBox *irrdisplaygroup;
    QLineEdit *edtXaxisDisplayTime;
    QRadioButton *rbIrrSeconds;
    QRadioButton *rbIrrMinutes;
    QRadioButton *rbIrrHours;
    platform::RadioGroup *rgIrrTimeYaxis;
    QLineEdit *edtIrrTimeYmin;
    QLineEdit *edtIrrTimeYMax;
    QGroupBox *gbIrrTimeSave;
    QRadioButton *rbIrrTimeSaveNo;
    QRadioButton *rbIrrTimeSaveYes;
    QLabel *lblIrrTimeSaveEvery;
    QLineEdit *edtIrrTimeSaveEvery;
    QLabel *lblIrrTimeSeconds;
    QLabel *lblIrrTimeSaveFileTo;
    QPushButton *btnIrrTimeChangeFilename;
    QCheckBox *chkIrrTimeCreateBackup;

    // Irradiance Chart page.
    QComboBox *cbIrrchartChannel;  // the calibrated channels
    platform::RadioGroup *rgDetectorType;  // 0 "Diffrel or Fiber", 1 "Orbicel"
    platform::RadioGroup *rgOrbicel;       // 0 "Source inside Sphere", 1 "Source outside Sphere"
    QCheckBox *chkColor;
    QCheckBox *chkRadio;
    QCheckBox *chkPhoto;
    QCheckBox *chkPeak;
    QCheckBox *chkDisplayChrom;
    QCheckBox *chkDisplayCounts;
    QCheckBox *chkDisplayIntensity;
    QLineEdit *edtFilename;  // the results file's name without folder
    QPushButton *ChangeOutputBtn;
    QCheckBox *chkSaveIrrSpectrum;
    QCheckBox *chkSaveToJPG;

    QGroupBox *grbColor;
    QCheckBox *chkSmallx;
    QCheckBox *chkSmally;
    QCheckBox *chkSmallz;
    QCheckBox *chkBigx;
    QCheckBox *chkBigY;
    QCheckBox *chkBigZ;
    QCheckBox *chku;
    QCheckBox *chkv;
    QCheckBox *chkColorTemp;
    QCheckBox *chkCRI;
    QCheckBox *chkDW;
    QCheckBox *chkCDW;
    QCheckBox *chkPurity;
    platform::RadioGroup *rgobserver;  // 0 "2  degrees", 1 "10 degrees"

    QGroupBox *grbRadio;
    QGroupBox *grbRadioReceived;
    QCheckBox *chkRadioReceived;
    QGroupBox *grbRadioEmitted;
    QCheckBox *chkRadioEmitted;

    QGroupBox *grbPhoto;
    QGroupBox *grbPhotoReceived;
    QCheckBox *chkLux;
    QCheckBox *chkLumen1;
    QGroupBox *grbPhotoEmitted;
    QCheckBox *chkCandela;
    QCheckBox *chkLumen2;
    QCheckBox *chkLumen3;  // luminous flux of a source inside the sphere

    QGroupBox *grbPeak;
    QCheckBox *chkCWLnm;
    QCheckBox *chkCWLAmp;
    QCheckBox *chkCentroidnm;
    QCheckBox *chkCentroidAmp;
    QCheckBox *chkPeaknm;
    QCheckBox *chkPeakAmp;
    QCheckBox *chkFWHM;

    // The page named (a page's component name) in front, as code puts it there: nothing is asked.
    void ShowPage(const QString &name);
    // Modal; the result and the page in front as the form closed. Cancel gives every instrument
    // back the measurement settings and smoothing it had before.
    mainwindow::FormOutcome RunSettings();
    // Every page can be chosen from now on (a calibration was loaded or made).
    void UnlockTabs();

    // The first channel whose name is the chart page's channel choice; NrOfChannels when none.
    int16_t GetIrrChartChannel() const;
    // "irrchart.ini" into the chart page, or the page's defaults into a new file.
    void LoadIrrChartSettings();
    void SaveIrrChartSettings();

    // --- the calibration page (irrcalibrationpage.cpp) ---
    // Where a channel's calibration came from, as its label shows it.
    struct CalibrationLabel {
        bool shown = false;         // stays shown for the rest of the run
        QString hint;               // "Loaded from EEprom", "Loaded from File: <name>", ...
        bool popupEnabled = false;  // the right click offers the store into the EEPROM
        QString popupItem;          // "Save <name> to EEprom for channel: <channel>"
    };
    const CalibrationLabel &calibrationLabel(int ch) const;
    void setLabelHint(int ch, const QString &hint);
    // Shows the channel's label (captions of all eight: the channel names).
    void showChannelLabel(int ch);
    // The store from the label's pop-up menu, enabled with the item's caption, or disabled.
    void enableLabelPopup(int ch, const QString &fileName);
    void disableLabelPopup(int ch);

    // Readies the page each time the application is opened; takes every device's stored
    // calibration into memory the first time.
    void PrepareIrradianceSettings();
    // The transfer function 1/factor of the channel on ChartCounts; ranges: the axes' ranges,
    // format: the left axis labels' format (exponents for a maximum at or below 0.001 or from 1e6).
    void PlotTransferFunction(int ch, bool ranges, bool format);
    // The channel of the instrument chosen in ComboBox1 (the calibration's channel), wherever a
    // device change moved it; -1 when it went.
    int calibrationChannel() const;
    // The same for a command: -1, after telling the user, when the instrument chosen went.
    int chosenCalibrationChannel();
    // A device change: no calibration label is shown, and while the form is open ComboBox1 lists
    // the channels now, the instrument chosen still chosen (none when it went).
    void ShowCalibrationDevicesAnew();
    // ComboBox2 anew: every channel whose label is shown; the view choice shown for two or more.
    void listShownCalibrations();
    void Button1Click();
    void btnSelectLampClick();
    void btnViewLampDataClick();
    void btnStartCalibrationClick();
    void btnSaveCalibrationClick();
    void btnrefcalClick();
    void btndarkcalClick();
    void btnACcalClick();
    void edtInttimeChange();
    void edtAverageChange();
    void edtSmoothingChange();
    void ComboBox1Change();
    void ComboBox2Change();
    void btnLoadCalibrationClick();
    void btnReadFromEepromClick();
    void SaveCalibrationToEEprom(int ch);
    // The scan road's hand-offs while a calibration measures.
    void UpdateCalibrationCounts();
    void RefillCalibrationDark();
    // The irradiance mode command took the device's calibration of the channel.
    void CalibrationLoadedFromEEprom(int ch);
    // The form closes: the calibration and the auto-adjust dark stop measuring.
    void FormClose();

    // --- the automatic integration time page (irrautoadjustpage.cpp) ---
    QCheckBox *chkAAIApplyAutoAdjust;  // sets AAIApplyAutoAdjust
    QLineEdit *edtAAIMaxLimit;         // each edit's last valid number is in the shared state
    QLineEdit *edtAAIMinLimit;
    QLineEdit *edtAAIMaxInttime;
    QCheckBox *chkAAIRecalcAvg;
    QLineEdit *edtAAIScanDuration;
    QPushButton *btnMeasureAAIShort;   // "Start Dark Calibration" / "Abort Dark Calibration"
    QLabel *lbl_Status1;
    QLabel *lbl_Status2;
    QLabel *lbl_Status3;
    QLabel *lbl_Status4;
    QComboBox *ComboBox3;              // channel whose stored darks are shown
    QCheckBox *chkDisplayDark;
    platform::Chart *AAIChart;
    std::array<platform::ChartSeries *, 8> AAIChannelSeries{};  // Series4, Series6 .. Series12
    platform::ChartSeries *Series13;   // stored dark at the short time
    platform::ChartSeries *Series14;   // stored dark at the long time

    // "irraai.ini" into the page (made with its defaults when missing), then the dark check;
    // showWarning: a missing pair of darks is told. A file that cannot be read is kept aside and
    // replaced by the defaults, which the page shows (core::DamagedSettings::Replace).
    void LoadAutoAdjustSettings(bool showWarning);
    // After an OK: the page, with the values its check took, into "irraai.ini" (a failed write is
    // reported, the previous file stays whole), and the dark check while the adjustment is applied.
    void SaveAutoAdjustSettings();
    void chkAAIApplyAutoAdjustClick();
    void chkAAIRecalcAvgClick();
    // An edit's text into its number in the shared state; a text that is no number is told once
    // and the last valid number stays.
    void edtAAIChange(QLineEdit *edit);
    void btnMeasureAAIShortClick();
    // One scan of the channel while the dark calibration measures.
    void ProcessDarkCalibrationData(int ch);
    void ComboBox3Change();
    void chkDisplayDarkClick();
    const DarkCalibration &darkCalibration() const { return m_darkCal; }

    // --- the time-series page (irrtimepage.cpp) ---
    // The function of the selected tab into the page's controls, and back (false, after the
    // message, when an edit shown is refused: nothing of the function is stored then).
    void ShowIrrTimeFunction();
    bool StoreIrrTimeFunction();
    void EnableIrrTimeControls();
    void DisableIrrTimeControls();
    // The page while a series runs: "irrtime62.ini" loaded and shown, the editing controls
    // disabled, the form shown beside the run.
    void ShowIrrTimeInfo();
    // OK on the page while it edits: the shown function is stored, or the form stays open.
    bool IrrTimeOkCheck();
    // OK: the automatic integration time's values typed are refused outside their ranges (its
    // settings are saved by every OK).
    bool AutoAdjustOkCheck();
    void TabControl1Changing(bool &allowChange);
    void TabControl1Change();
    void TabControl1Exit(bool &allowExit);
    void rgEnableClick();
    void rgIrrTimeDetectorTypeClick();
    void rgIrrTimeOrbicelClick();
    void rgIrrTimeColorClick();
    void rgIrrTimeRadioClick();
    void rgIrrTimePhotoClick();
    void rgIrrTimePeakClick();
    void rgIrrTimeYaxisClick();
    void irrTimeNoDisplayClick();
    void rbIrrTimeSaveNoClick();
    void rbIrrTimeSaveYesClick();
    void btnIrrTimeChangeFilenameClick();
    // Takes the "Save every" text; false when it was refused.
    bool edtIrrTimeSaveEveryChange();
    void btnSaveIrrTimeSettingsClick();
    void btnLoadIrrTimeSettingsClick();

    void PageControl1Changing(int current, int target, bool &allowChange);
    void PageControl1Change();
    void okBtnClick();
    void BitBtn2Click();
    void rgDetectorTypeClick();
    void rgOrbicelClick();
    void chkColorClick();
    void chkRadioClick();
    void chkPhotoClick();
    void chkPeakClick();
    void chkDisplayChromClick();
    void ChangeOutputBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makeAutoAdjustPage();
    void autoAdjustPageChange();
    void showAutoAdjustValues(const AutoAdjustValues &values);
    // The values in use with the page's check boxes: what its OK writes.
    AutoAdjustValues autoAdjustValuesInUse() const;
    // The edit's number into the settings in force: a text that is no number is told once and
    // keeps the last valid number; a maximum time no active detector measures with is limited to
    // their times, told and shown. False when not taken as it stands.
    bool takeAutoAdjustEdit(QLineEdit *edit);
    void reportMissingDarks(const QString &missing, bool onSave);
    void drawStoredDarks(int ch);
    void rescaleDarkAxis();
    QWidget *makeChartPage();
    QWidget *makeTimeSeriesPage();
    void makeIrrTimeFields();
    void fillIrrTimeChannels();
    void setIrrTimeControlsEnabled(bool on);
    int irrTimeTab() const;
    // The radiometric and photometric lists of the kind given, the selections carried over when
    // the kind changes; and the kind the hardware choices ask for.
    void setIrrTimeLists(int kind);
    void followIrrTimeHardware();
    bool irrTimeSourceInside() const;
    void showIrrTimeEnabled(bool enabled);
    void showIrrTimeValues();
    void showIrrTimeOutput();
    void applyIrrTimeParameter();
    void applyIrrTimeRadio();
    void applyIrrTimePhoto();
    void applyIrrTimeColour();
    void makeCalibrationPage();
    // The diameter edit as a whole number a store keeps and its loaders take back; else refused
    // in the form. False when refused.
    bool takeDiameter();
    void applyCalibrationLabel(int ch);
    void fillCalibrationEdits(int ch);
    void plotSpectrum(platform::ChartSeries &series, int ch, const std::vector<double> &values);
    void countsAxes(int ch);
    void bindCalibrationEdits();
    void showTabLock();
    void applyChartVisibility();
    // One line of "irrchart.ini" onto the page, as a user's change would.
    void takeChartLine(int line, int number, const QString &text);
    void setBox(QCheckBox *box, bool checked);
    void boxClicked(QCheckBox *box);
    void showResultsFile();

    // Tabs that cannot be chosen (99: none), and by tab index the component name of a locked
    // page (empty: not locked).
    std::array<int32_t, 3> m_lockedTabIndex{1, 2, 3};
    std::array<QString, 4> m_lockedTabName;

    // The typed fields of the pages: the shown time function's, the automatic integration time's,
    // the calibration's diameter (m_diameter until a calibration is saved).
    core::FieldTable m_irrTimeFields{nullptr};
    core::FieldTable m_aaiFields{nullptr};
    core::FieldTable m_diameterField{nullptr};
    double m_diameter = 0;

    std::array<CalibrationLabel, 8> m_calibrationLabels{};
    int m_irrTimeLists = 0;  // IrrTimeLists of the radiometric and photometric groups
    bool m_fillingEdits = false;
    std::vector<double> m_countsX, m_countsY;

    DarkCalibration m_darkCal;
    core::ChannelChoice m_calibrationChoice;  // ComboBox1
};

extern TirrSettingsForm *irrSettingsForm;

} // namespace irradiance
