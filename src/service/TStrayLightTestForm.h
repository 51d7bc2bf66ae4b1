/*
 * Declares the dialog's widgets as public members next to its click and show handlers. The
 * measurement's outcome sits in private fields that only the const getters expose.
 * `DrawIntegrationLimits` and `showIntegrateTo` are private helpers behind those handlers. The
 * single `StrayLightTestForm` pointer at the end is how other code reaches the window.
 */
#pragma once
// The window "Straylight Test": measures the light channel 0 reports below a long-pass filter's
// cut-on wavelength, from the scans the main window takes, and writes its signed report.
#include "service/straylight.h"

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Chart;
class ChartSeries;
class RadioGroup;
} // namespace platform

namespace service {

class TStrayLightTestForm : public QDialog {
    Q_OBJECT
public:
    explicit TStrayLightTestForm(QWidget *parent = nullptr);
    ~TStrayLightTestForm() override;

    QPushButton *MeasButton;
    QPushButton *AutoIntBtn;
    QPushButton *BitBtn2;
    platform::RadioGroup *RadioGroup1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QLineEdit *Edit4;
    QPushButton *ReportBtn;
    QPushButton *CloseBtn;
    platform::Chart *Chart1;
    platform::ChartSeries *Series1;
    platform::ChartSeries *Series2;
    platform::ChartSeries *Series4;
    platform::ChartSeries *Series5;

    void FormShow();
    void RadioGroup1Click();
    void AutoIntBtnClick();
    void BitBtn2Click();
    void MeasButtonClick();
    void ReportBtnClick();
    void CloseBtnClick();

    int selectedFilter() const { return m_filter; }  // 1 .. 5, 0 while none is chosen
    double result() const { return m_result; }
    const StrayThresholds &thresholds() const { return m_thresholds; }
    int startPixel() const { return m_startPixel; }
    int stopPixel() const { return m_stopPixel; }
    double startWavelength() const { return m_startWavelength; }
    double stopWavelength() const { return m_stopWavelength; }

private:
    void DrawIntegrationLimits();
    void showIntegrateTo();

    // Until a handler replaces them, the thresholds are the ones `StrayThresholdsFor` returns for
    // `false`.
    StrayThresholds m_thresholds = StrayThresholdsFor(false);
    int m_startPixel = 0;
    int m_stopPixel = 0;
    double m_startWavelength = 0;
    double m_stopWavelength = 0;
    int m_filter = 0;
    // The result, the pixel bounds and the wavelength bounds all start at zero and can only be
    // read from outside through the getters above.
    double m_result = 0;
};

// The one window other code reaches by name.
extern TStrayLightTestForm *StrayLightTestForm;

} // namespace service
