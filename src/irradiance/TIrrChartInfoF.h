#pragma once
// "Irradiance Chart Measurement Info": the calibration and the outputs of the irradiance chart,
// filled by the chart's Info button and shown without waiting; OK hides it.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace irradiance {

class TIrrChartInfoF : public QDialog {
    Q_OBJECT
public:
    explicit TIrrChartInfoF(QWidget *parent = nullptr);
    ~TIrrChartInfoF() override;

    QGroupBox *GroupBox1;  // "Calibration settings"
    QLabel *lblSerialAndChannel, *lblDetectorType, *lblDiameter, *lblDFRFile, *lblLampFile, *lblSmoothing;
    QLabel *lblSaveFile, *lblSaveSpectrum, *lblSaveToJPG;
    QPushButton *BitBtn1;

    void BitBtn1Click();
};

extern TIrrChartInfoF *IrrChartInfoF;

} // namespace irradiance
