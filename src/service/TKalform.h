#pragma once
// The form "Calibration": the peaks of a line lamp's spectrum matched to literature lines in a
// grid the user corrects, a new wavelength polynomial fitted through them, checked, confirmed,
// stored and documented in a certificate.
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "platform/peaks.h"
#include "service/wavecalibration.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform {
class Chart;
class Grid;
class RadioGroup;
} // namespace platform

namespace service {

class TKalform : public QDialog {
public:
    explicit TKalform(QWidget *parent = nullptr);
    ~TKalform() override;

    QWidget *Panel1;
    platform::Grid *AdvStringGrid1;
    QPushButton *Button4;     // "Find Peaks"
    QPushButton *Button1;     // "Calculate"
    QPushButton *Button3;     // "Sort by Wavelength"
    QPushButton *Button2;     // "Close"
    QGroupBox *GroupBox2;     // "# Peaks"
    QLineEdit *Edit1;
    QGroupBox *GroupBox3;     // "Select Channel"
    QComboBox *ComboBox1;
    platform::RadioGroup *RadioGroup1;  // "Max Fit Order"
    QCheckBox *chk2nd;        // "include 2nd order peaks"
    platform::RadioGroup *rglitpeaks;   // "Default", "File"
    QPushButton *btnLock;     // "Lock All", never shown
    QPushButton *btnUnlock;   // "Unlock All", never shown
    platform::Chart *Chart1;  // never shown

    void FormShow();
    void Run1Click();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void rglitpeaksClick();
    void btnLockClick();
    void btnUnlockClick();
    // A device change while the form is open: the channel list anew, the choice on its instrument.
    void ShowDevicesAnew();

    // The working data of the last Find Peaks and Calculate.
    const KalGrid &grid() const { return m_grid; }
    const LiteratureTable &literature() const { return m_literature; }
    int KalChannel = 0;  // as the peaks were found: their instrument's channel then
    int LockedCount = 0;
    long double Correlation = 0;
    std::array<bool, KalRowCount> GridRowUsed{};

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showGrid();
    void cellEdited(int row, int col);
    // Stores the confirmed coefficients and what follows from them.
    void storeCalibration(const std::array<long double, 5> &coefs, int count, double rangeEnd,
                          long double deviation, const CalibrationPoints &points);
    void writeCertificate(const std::array<long double, 5> &coefs, double rangeEnd, long double deviation);

    KalGrid m_grid;
    LiteratureTable m_literature;
    int m_literatureChoice = 0;  // the item of rglitpeaks whose lines m_literature holds
    LockedPeaks m_locked{};
    platform::PeakTable m_peaks{};
    platform::PeakSpectrum m_spectrum{};
    std::array<long double, 5> m_coefs{};
    bool m_showing = false;  // the grid's cells written by the form
    core::ChannelChoice m_choice;              // ComboBox1
    core::GridRowInstruments m_peakInstruments;  // the instruments as the peaks were found
    bool m_peaksFound = false;
    // The number of peaks to search, checked only for an active channel.
    core::FieldTable m_fields{this};
    int32_t m_peakCount = 5;
    bool m_searchActive = false;
};

extern TKalform *Kalform;

} // namespace service
