#pragma once
// The fibre switch's settings dialog: the reference side's integration time and averages, its FOS
// reference and FOS dark, the switching of the reference and sample sides ("FOS.ini"), and a
// preview of channel 0's scans.
#include "core/settings/typedfields.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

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
    QLineEdit *edtFOSinttime;  // ms, shown with 2 decimals
    QLineEdit *edtFOSAverage;
    QPushButton *btnFOSDark;
    QPushButton *btnFOSRef;
    // 0 "Software: user controls FOS switch frequency", 1 "Auto: FOS switch frequency is preset"
    platform::RadioGroup *rdgFOSMode;
    QGroupBox *gbFOSAuto;
    QLabel *lblEvery;
    QLineEdit *edtEverySec;  // seconds between switches
    // 0 "Continuously measure sample; update FOS-reference on switch",
    // 1 "Continuously update FOS-reference; measure sample on switch"
    platform::RadioGroup *rgFOSUpdate;
    QCheckBox *chkRefIsRef;  // "FOS Reference = Sample Reference"
    QPushButton *btnOK;
    QPushButton *btnCancel;

    // "FOS.ini": read into the controls, or the main window's integration time and averages with
    // the other defaults (then written) when it is missing or damaged.
    void LoadFosIni();
    void SaveFosIni();

    void rdgFOSModeClick();
    void rgFOSUpdateClick();
    // The edits are taken when they are left, and by OK: a time is kept within the detector's
    // limits, averages within 1 .. 1024. A value limited, or a text that is no number, is told
    // when the edit is left (and refused by OK); the edit then shows the value in use. An emptied
    // averages edit only shows the averages in use again.
    void edtFOSinttimeEnter();
    void edtFOSinttimeExit();
    void edtFOSAverageExit();
    void btnFOSRefClick();
    void btnFOSDarkClick();

    // The seconds between switches in auto mode, as OK took them (or "FOS.ini" holds them).
    int everySeconds() const { return m_everySeconds; }

    // The time, the averages and the interval (checked and taken while Auto mode shows it).
    core::FieldTable fields{this};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // An emptied averages edit shows the averages in use again.
    void showAveragesWhenEmptied();
    // Values read for the dialog taken, kept within the limits.
    void useLimited(double time, int averages);

    float m_timeOnEnter = 0;
    int32_t m_everySeconds = 60;
};

extern TFOSSettingsF *FOSSettingsF;

// The values of "FOS.ini" in its order; throws platform::EInOutError on a file that does not
// hold them.
struct FosIniValues {
    double intTime = 0;  // ms
    int averages = 0;
    int mode = 0;        // rdgFOSMode's item
    int update = 0;      // rgFOSUpdate's item
    int everySeconds = 0;
    bool refIsRef = false;
};
FosIniValues ReadFosIni(const QString &path);

} // namespace modes
