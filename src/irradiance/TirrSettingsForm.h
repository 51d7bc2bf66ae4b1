#pragma once
// The irradiance application's entry, "Irradiance Settings": four pages (calibration, irradiance
// chart, irradiance time series, automatic integration time) with OK and Cancel below them. Until
// the first calibration of a run is loaded or made, only the calibration page can be chosen, by
// mouse or keyboard, and the other captions are grey. The irradiance chart page's controls are
// read live by the chart and its evaluation; "irrchart.ini" keeps them.
#include "mainwindow/applicationentries.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Chart;
class PageControl;
class RadioGroup;
} // namespace platform

namespace irradiance {

class TirrSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TirrSettingsForm(QWidget *parent = nullptr);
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

    // Calibration page: the lamp data, shown beside the lamp viewer.
    platform::Chart *ChartCounts;
    // Time-series page: "Display No Graphics To Speed Up Data Processing", disabled while an
    // irradiance time series runs; no page can be chosen then.
    QCheckBox *irrTimeNoDisplay;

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
    // Modal; the result and the page in front as the form closed.
    mainwindow::FormOutcome RunSettings();
    // Every page can be chosen from now on (a calibration was loaded or made).
    void UnlockTabs();

    // The first channel whose name is the chart page's channel choice; NrOfChannels when none.
    int16_t GetIrrChartChannel() const;
    // "irrchart.ini" into the chart page, or the page's defaults into a new file.
    void LoadIrrChartSettings();
    void SaveIrrChartSettings();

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

private:
    QWidget *makeChartPage();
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
};

extern TirrSettingsForm *irrSettingsForm;

} // namespace irradiance
