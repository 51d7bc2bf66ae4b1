#pragma once
// The fibre switch's settings dialog: the switching of the reference and sample sides, and a
// preview of channel 0's scans.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace platform {
class Chart;
class ChartSeries;
class RadioGroup;
} // namespace platform

namespace modes {

class TFOSSettingsF : public QDialog {
    Q_OBJECT
public:
    explicit TFOSSettingsF(QWidget *parent = nullptr);
    ~TFOSSettingsF() override;

    platform::Chart *FOSSettingsChart;
    platform::ChartSeries *Series1;
    QGroupBox *gbFOSAuto;
    QLabel *lblEvery;
    QLineEdit *edtEverySec;  // seconds between switches
    // 0 "Continuously measure sample; update FOS-reference on switch",
    // 1 "Continuously update FOS-reference; measure sample on switch"
    platform::RadioGroup *rgFOSUpdate;
    QCheckBox *chkRefIsRef;  // "FOS Reference = Sample Reference"
};

extern TFOSSettingsF *FOSSettingsF;

} // namespace modes
