#pragma once
// The window "Detector Test": prepares channel 0's device for the dark-noise, PRNU, hot-pixel and
// signal-to-noise tests (shutter on digital output 3, light source on PWM output 0), checks the
// detector's gain, numbers the batch's pictures and logs each detector with a picture of itself.
// Its per-scan step computes nothing: the results stay empty and the panels neutral.
#include "service/detectorcriteria.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QMenuBar;
class QAction;
class QPushButton;
class QWidget;

namespace platform {
class Chart;
class ChartSeries;
} // namespace platform

namespace service {

class TDetectorTestF : public QDialog {
    Q_OBJECT
public:
    explicit TDetectorTestF(QWidget *parent = nullptr);
    ~TDetectorTestF() override;

    QPushButton *btnTestNoise;
    QPushButton *btnTestPRNU;
    QPushButton *btnHotpix;
    QPushButton *btnTestSN;
    QPushButton *btnTestAll;
    // Set-up edits.
    QLineEdit *edtNrNoiseScans;
    QLineEdit *Edit1;  // PRNU averages
    QLineEdit *edtPRNUScans;
    QLineEdit *edtHotPixAvg;
    QLineEdit *edtIntTimeHotPix;
    QLineEdit *edtHotpixscans;
    QLineEdit *edtNrSNScans;
    QLineEdit *Edit2;  // light-source duty
    // Criteria.
    QLineEdit *edtCMaxNoise;
    QLineEdit *edtCavgNoise;
    QLineEdit *edtAllowedHotPix;
    QLineEdit *edtHotPixFactor;
    QLineEdit *edtCPRNU;
    QLineEdit *edtCavgPRNU;
    QLineEdit *edtCMinSN;
    QLineEdit *edtCAvgSN;
    // Results.
    QLineEdit *edtOMaxNoise;
    QLineEdit *edtOAvgNoise;
    QLineEdit *edtOAtPixelNoise;
    QLineEdit *edtONrHotPix;
    QLineEdit *edtOPRNU;
    QLineEdit *edtOAvgPRNU;
    QLineEdit *edtOMinSN;
    QLineEdit *edtOAtPixelSN;
    QLineEdit *edtOAvgSN;
    QLabel *panelNoise;
    QLabel *panelHotPix;
    QLabel *panelPRNU;
    QLabel *PanelPRNU1;
    QLabel *PanelPRNU2;
    QLabel *PanelPRNU3;
    QLabel *PanelSN;
    QLineEdit *edtBatch;
    QLineEdit *edtSeqNr;
    QPushButton *btnDefault;
    QPushButton *btnNext;
    QPushButton *btnSave;
    QPushButton *btnOK;
    QWidget *Panel1;
    QLabel *lblPRNU;
    QPushButton *btnStop;
    QLabel *lblScans;  // the scan count of a running test
    QMenuBar *MainMenu1;
    QAction *SetDefaults1;
    platform::Chart *ChartWatts;
    platform::ChartSeries *DarkNoiseSeries;
    platform::ChartSeries *HotPixelSeries;
    platform::ChartSeries *SignalNoiseSeries;
    platform::Chart *ChartCounts;
    platform::ChartSeries *CountsSeries;
    platform::ChartSeries *FitSeries;

    void FormShow();
    void btnDefaultClick();
    void SetDefaults1Click();
    void btnTestNoiseClick();
    void btnTestPRNUClick();
    void btnHotpixClick();
    void btnTestSNClick();
    void btnTestAllClick();
    void btnNextClick();
    void btnSaveClick();
    void btnStopClick();
    void btnOKClick();
    void Edit2Exit();
    void detectoru_processdata() {}

    // Result panels: their colour (invalid: neutral) and what it is set to.
    static QColor panelColour(const QLabel *panel);
    static void setPanelColour(QLabel *panel, const QColor &colour);

    // Run state.
    int noiseScanIndex() const { return m_noiseScan; }
    int hotPixelScanIndex() const { return m_hotPixelScan; }
    bool prnuRunning() const { return m_prnuRunning; }
    bool snRunning() const { return m_snRunning; }
    bool runAll() const { return m_runAll; }
    int noiseRuns() const { return m_noiseRuns; }
    int prnuRuns() const { return m_prnuRuns; }
    int snRuns() const { return m_snRuns; }
    const DutyTable &duties() const { return m_duties; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QLineEdit *, 8> criteriaEdits() const;
    std::array<QLineEdit *, 9> outputEdits() const;
    void showCriteria(const DetectorCriteria &c);
    void clearResults();
    void setRange();  // the whole detector in channel 0's settings
    void setIntegrationTime(float ms, int decimals);
    void setAverages(uint32_t averages);
    float lightIntegrationTime() const;
    void lightOn();
    // The batch folder of the log and pictures on the share (made when make is set).
    QString batchFolder(bool make) const;
    bool batchRefused() const;

    int m_noiseScan = -1;
    int m_hotPixelScan = -1;
    bool m_prnuRunning = false;
    bool m_snRunning = false;
    bool m_runAll = false;
    int m_noiseRuns = 0;
    int m_prnuRuns = 0;
    int m_snRuns = 0;
    DutyTable m_duties;
};

extern TDetectorTestF *DetectorTestF;

} // namespace service
