#pragma once
// "Irradiance Chart Measurements": the live absolute irradiance of the chart channel in a unit the
// user picks, its raw counts, the chromaticity diagram and the result groups, with ten
// radiometric lines. What it shows is read from the settings form's chart page each time it is
// set up; it keeps no copy of it.
#include "irradiance/irrchartlogic.h"
#include "irradiance/irrsavedgraphs.h"

#include <QDialog>
#include <array>
#include <exception>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;

namespace platform {
class Chart;
class ChartSeries;
} // namespace platform

namespace irradiance {

class TirrchartF : public QDialog {
    Q_OBJECT
public:
    explicit TirrchartF(QWidget *parent = nullptr);
    ~TirrchartF() override;

    platform::Chart *ChartWatts;
    QComboBox *ChartComboBox;
    QPushButton *btnSize;
    QLabel *lblPrintUnit;
    platform::ChartSeries *Series4;  // live irradiance
    platform::ChartSeries *Series6;  // saved graphs
    platform::ChartSeries *Series7;
    platform::Chart *ChartCounts;
    platform::ChartSeries *Series5;  // live counts
    QLabel *lblSaturated;
    platform::Chart *Chart1;         // chromaticity diagram
    platform::ChartSeries *Series1;  // spectral locus
    platform::ChartSeries *Series2;  // white point and sample
    platform::ChartSeries *Series3;  // dominant-wavelength line

    QGroupBox *gbcolor;
    QLabel *lblsmallx, *lblsmally, *lblsmallz, *lblBigX, *lblBigY, *lblBigZ, *lblu, *lblv;
    QLabel *lblCT, *lblK, *lblCRI, *lblDW, *Label16, *lblCDW, *Label17, *lblPurity, *Label2;
    QLabel *Label1;
    QLabel *Panel1;

    QGroupBox *gbPeak;
    QLineEdit *edtFromPeak, *edtToPeak;
    QLabel *lblFWHM, *lblFWHMValue, *Label19;
    QLabel *lblCWL, *lblCWLnmValue, *Label15, *lblIntCWL, *lblCWLIntensity;
    QLabel *lblPeakWL, *lblPeaknmValue, *Label23, *lblIntPeak, *lblPeakIntensity;
    QLabel *lblCentroid, *lblCentroidnmValue, *Label27, *lblIntCentroid, *lblCentroidIntensity;
    QLabel *lblUnitIntensity;

    QGroupBox *gbradio;
    // By line 0..9: title (lblRadio1a..), range (..b), value (..c), unit (..d).
    std::array<QLabel *, RadioLineCount> lblRadioA{}, lblRadioB{}, lblRadioC{}, lblRadioD{};
    QPushButton *btnEdit;

    QGroupBox *gbPhoto;
    QLabel *lblPhotoLux1, *lblPhotoLux2, *lblPhotoLumenr1, *lblPhotoLumenr2;
    QLabel *lblPhotoLumene1, *lblPhotoLumene2, *lblPhotoCandela1, *lblPhotoCandela2;

    QGroupBox *grbEmitted;
    QLineEdit *edtEmitdistance, *edtEmitSteradians;

    QWidget *Panel2;
    // The saved graphs' pop-up, opened by a right click on the blue or green title line.
    QMenu *PopupMenu1;
    QAction *Delete1, *ShowInfo1, *ConverttoASCII1, *ConverttoExcel1;

    QToolButton *Exbtn, *StartPauseButton, *SpeedButton1, *btnACcal, *btnInfo, *btnSave, *btnOpen;
    QLineEdit *edtInttime, *edtAverage;

    // Sets the window up for the chart channel, shows it and measures. Refuses, with the main
    // window shown again, when there is no chart channel or the set-up fails.
    void StartIrradianceChart();
    void SetupIrradianceChart();
    // One scan of the chart channel.
    void ProcessIrradianceChartScan(uint8_t ch);

    // "radio.ini".
    void LoadRadioIni();
    void SaveRadioIni();
    void UpdateRadioLabels();

    void ExbtnClick();
    void StartPauseButtonClick();
    void SpeedButton1Click();
    // The program wrote the edit (the automatic integration time): its value acts at once, kept
    // to the detector's range (averages: at least 1).
    void edtInttimeChange();
    void edtAverageChange();
    // Typed values act when the edit is left.
    void edtInttimeEnter();
    void edtInttimeExit();
    void edtAverageExit();
    void btnACcalClick();
    void btnSizeClick();
    void ChartComboBoxSelect();
    void btnInfoClick();
    void btnEditClick();
    // "Save Data": the results block, and as chosen the ".IRR" spectrum and the picture.
    void btnSaveClick();
    // "Open": a saved ".IRR" spectrum into a free slot (0 blue, 1 green), read whole before the
    // slot changes.
    void btnOpenClick();
    // Fills slot 0 or 1 with the read spectrum of file and draws it.
    void ShowSavedIrradianceGraph(int slot, const QString &fileName, const SavedIrrGraph &graph);
    // A press on title line 0 (slot 0) or 1 (slot 1) of the irradiance graph.
    void ChartWattsClickTitle(int line, Qt::MouseButton button, QPoint pos);
    void Delete1Click();
    void ShowInfo1Click();
    void ConverttoASCII1Click();
    void ConverttoExcel1Click();
    // The open dialog's selection: a ".IRR" file is previewed in the title line of the slot a
    // load would use.
    void OpenIrrGraphSelectionChange(const QString &fileName);
    // The title line of slot 0 or 1.
    QString slotTitle(int slot) const;
    int selectedSlot() const;

    // Double-click on the title of line n (1..10).
    void lblRadioDblClick(int n);

    // The three set-up conditions, from the settings form as it is now.
    core::RadioSetup setup() const;
    // The chart channel; NrOfChannels when there is none.
    int chartChannel() const;

    const IrradianceEvaluation &evaluation() const { return m_eval; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // A channel the per-channel tables hold.
    static bool validChannel(int ch);
    // The irradiance graph at its expanded size.
    bool expanded() const;
    void fillUnitList();
    void drawDiagram();
    void smallLayout();
    void showRunState();
    void bindModel();
    // The distance and solid-angle edits, read once for a scan that needs them.
    void readEmitEdits(bool steradians);
    // The photometric, colour and peak values of the scan just evaluated.
    void showPhotometry(bool insideSphere);
    void showColour();
    void showPeak(uint8_t ch, bool graph);
    QStringList resultsBlock(int ch, const QString &irrName, const QString &jpgName, bool spectrum, bool picture,
                             const QString &comment) const;
    void writeIrrFile(const QString &fileName, int ch, const QString &comment, int16_t unit) const;
    void savePicture(const QString &fileName);
    bool readEmitEdit(QLineEdit *edit, double &value, QString &reported);
    // A peak range edit's wavelength; nothing when it holds none.
    static std::optional<double> peakEnd(const QLineEdit *edit);
    double waveAt(int pixel) const;
    platform::ChartSeries *slotSeries(int slot) const;
    void setSlotTitle(int slot, const QString &text);
    void clearPreviews();
    // Reads the slot's file; nothing (after the version message) for another version.
    std::optional<SavedIrrGraph> readSlotFile(const QString &fileName) const;
    void fillSlot(int slot, const QString &fileName, const SavedIrrGraph &graph);

    IrradianceEvaluation m_eval;
    float m_enteredTime = 0;
    bool m_timeTyped = false;
    bool m_averagesTyped = false;
    bool m_inExit = false;
    std::exception_ptr m_saveError;  // a failed save of "radio.ini" during Exit
    QString m_badDistance, m_badSteradians;  // a bad text reported once, until it changes
    std::array<QString, 2> m_slotTitles;
};

extern TirrchartF *irrchartF;

} // namespace irradiance
