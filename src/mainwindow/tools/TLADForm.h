#pragma once
// The peak tracer "Peak Tracer": a small window above the others that shows, for one channel,
// the highest value inside the main chart's visible wavelength range, its wavelength, its FWHM
// and the femtosecond pulse width of that spectral width, anew after every paint of the chart.
// Save appends them with a comment to the experiment's ".lad" file.
#include "mainwindow/tools/peaktracer.h"
#include "state/hooks.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace mainwindow {

class TLADForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 210;
    static constexpr int FormHeight = 341;

    explicit TLADForm(QWidget *parent = nullptr);
    ~TLADForm() override;

    platform::RadioGroup *rdgChannel;  // Master, Slave1, Slave2
    QLineEdit *edtIntensity;
    QLineEdit *edtPeakWav;
    QLineEdit *edtFWHM;
    QLineEdit *edtCWL;
    QLabel *lblUnit;
    QLabel *Label7;
    QLabel *Label8;
    QLineEdit *edtComments;
    QPushButton *btnSave;
    QLabel *lblRecordsSaved;

    // The channel traced: the group's item while the group is shown, else the highest-numbered
    // active channel; -1 for none.
    int TracerChannel() const;
    // The values of the traced channel; empty edits when no point lies inside the visible range.
    void UpdatePeakTracer();
    // Appends a record to the peak file, created with its header first when missing.
    void btnSaveClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void channelSelected(const QString &name);
    void setValueColor(const QColor &color);

    PeakTraceBuffers m_buffers;
    PeakTrace m_shown;
    bool m_anyShown = false;
    QColor m_valueColor;
    core::HookRegistration m_hooks;  // ShowPeakTracer
};

extern TLADForm *LADForm;
// Records in the current peak file, recounted at every ShowPeakTracer.
extern int PeakRecordCount;

// Places the tracer beside the main window, counts the records of the peak file, shows the
// channel group only with several active channels, sets the unit and the hints, and shows it.
void ShowPeakTracer();
// The menu command: hides the tracer when its item is checked, otherwise shows it.
void PeakTracer1Click();

} // namespace mainwindow
