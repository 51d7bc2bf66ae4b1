#pragma once
// The window "FWHM": the strongest peaks of one channel's latest scan with their wavelength,
// intensity and full width at half maximum, made anew for the scans of each display frame while
// it is shown; a row click moves the chart cursor to its peak, "Save as..." writes the table to
// a ".fwm" file. Also the menu commands that show it and that switch the FWHM marks on the chart.
#include "platform/peaks.h"
#include "state/hooks.h"
#include "state/kit/typedvalue.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Grid;
}

namespace mainwindow {

constexpr int FwhmGridRows = platform::PeakTableSize;

// The number of peaks asked for: a whole number in 0 .. 60; a refusal says "Incorrect Input!" in
// an error box.
kit::FieldRule PeakCountRule();
// The peaks of the channel's scope data (pixels 0 .. its StopPixel), strongest first, with the
// wavelengths of the found ones; spectrum and peaks are cleared first, and stay cleared for a
// channel that is not active.
void FindFwhmPeaks(int channel, int count, platform::PeakSpectrum &spectrum, platform::PeakTable &peaks);
// A row per found peak of records 0 .. count - 1 (wavelength "%7.3f", intensity "%7.1f", FWHM in
// nm "%7.3f", empty when an edge lies within 0.001 of pixel 0); the other rows emptied, those of
// records without a peak too. A cell is set only when its text changes.
void FillFwhmGrid(platform::Grid &grid, const platform::PeakTable &peaks, int channel, int count);
// The lines of a ".fwm" file: the three cells of each row joined by five blanks, up to the first
// row whose first cell is empty.
QStringList FwmLines(const platform::Grid &grid);
// The name with ".fwm" added unless its extension is ".fwm" in any case.
QString WithFwmExtension(const QString &fileName);
// What the window says on showing about the baseline; empty when the dark is taken care of.
QString FwhmBaselineAdvice();

class TFWHMForm : public QDialog {
    Q_OBJECT
public:
    explicit TFWHMForm(QWidget *parent = nullptr);
    ~TFWHMForm() override;

    QGroupBox *GroupBox1;  // "Select Channel"
    QComboBox *ComboBox1;
    QGroupBox *GroupBox2;  // "Max # Peaks"
    QLineEdit *Edit1;
    platform::Grid *AdvStringGrid1;
    QPushButton *Button2;  // "Close"
    QPushButton *Savebtn;  // "Save as..."

    // The table of the chosen channel anew, with the last valid count of peaks.
    void UpdateFwhmTable();
    // The same for a processed scan: the table is made at the display's next frame, once for all
    // the scans before it.
    void UpdateFwhmTableAtNextFrame();
    // "Max # Peaks" left or Enter pressed: a count of 0 .. 60 is taken and the table made anew;
    // any other text says "Incorrect Input!" in front of the window, and the edit shows the count
    // in use again.
    void Edit1Exit();
    int peakCount() const { return m_count; }
    void FormShow();
    void Button2Click();
    void FormClose();
    void AdvStringGrid1ClickCell(int col, int row);
    void SavebtnClick();

    const platform::PeakTable &peaks() const { return m_peaks; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh(int count);

    platform::PeakSpectrum m_spectrum{};
    platform::PeakTable m_peaks{};
    int m_count = 10;  // the count in use: the last one Edit1 held that was valid
    bool m_countRefusalShown = false;
    core::HookRegistration m_hooks;  // UpdateFwhmTable for the scan processing
};

extern TFWHMForm *FWHMForm;

// Menu commands.
void ShowAllFWHMandPeaks1Click();
void ShowAllFWHM1Click();
void DisplayFWHMinGraphafterselection1Click();
void DisplayFWHM1Click();

} // namespace mainwindow
