#pragma once
// The form "Chemometry Settings": a channel's band, unit and calibration line; absorbances of
// standards read into the grid of calibration points, a first- or second-order line fitted to
// them and saved as a ".cal" file; calibration files loaded, and the example calibration made.
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Chart;
class Grid;
class RadioGroup;
} // namespace platform

namespace history {

struct ChemCalFile;
struct ChemGridPoints;
struct ChemLine;

class Tcalibrationform : public QDialog {
public:
    explicit Tcalibrationform(QWidget *parent = nullptr);
    ~Tcalibrationform() override;

    QComboBox *ComboBox1;          // "Channel"
    QLineEdit *Peakedit;           // "Peak at"
    QLineEdit *PeakWidthEdit;      // "Width"
    QLineEdit *ConcUnitEdit;       // "Conc. Unit"
    QPushButton *btnClearData;     // "Start New Calibration (Clear Data)"
    platform::RadioGroup *FitOrder;
    QLabel *Label11;
    QLineEdit *edtfchan;
    QPushButton *LoadFileBtn;      // "Load"
    QPushButton *ReadBtn;          // "Read Absorbance for point <row>"
    QPushButton *CalculateBtn;     // "Calculate New Calibration Line"
    QPushButton *CloseBtn;         // "Exit"
    platform::Grid *StringGrid1;   // Points, Abs., Conc., Conc.'
    QLineEdit *Coef0Edit;          // "Intercept"
    QLineEdit *Coef1Edit;          // "Coef. #1"
    QLineEdit *Coef2Edit;          // "Coef. #2"
    QLineEdit *Coef3Edit;          // "St. Dev."
    platform::Chart *Chart1;       // Actual Points, Actual Line, New Points, New Line

    // The chosen instrument's channel now; -1, after telling the user, when it went.
    int channel();
    int readRow() const;
    void FormShow();
    void ComboBox1Select();
    void StringGrid1SelectCell(int col, int row);
    void ReadBtnClick();
    void CalculateBtnClick();
    void LoadFileBtnClick();
    void btnClearDataClick();
    void CloseBtnClick();
    void FormClose();

    // The example line of channel ch made, shown and written to its file.
    void MakeExampleCalibration(int ch);
    // A loaded calibration file shown: its fit order, band, unit, line and points.
    void ShowCalFile(const ChemCalFile &file);
    // A device change while the form is open: the channel list anew, the choice on its instrument.
    void ShowDevicesAnew();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void selectChannel(int ch);
    void setFileLabel();
    void showChannelBand();  // the chosen channel's file name, band and unit
    void showBand(double peak, double width);
    void rebuildNewPoints();
    void showLine(const ChemGridPoints &points, const long double *fitted);
    void showCoefficients(double c0, double c1, double c2, double deviation);
    // The grid's points and the line through them with the chosen fit order; false, after its
    // message, for a value that does not convert, too few points or points no line fits.
    bool fitGridLine(ChemGridPoints &points, ChemLine &line);
    // The line made the channel's model: coefficients shown, rows 1 .. n with the points and the
    // fitted values, the rows after them emptied.
    void applyLine(int ch, const ChemGridPoints &points, const ChemLine &line);
    void writeCalFile(const QString &path, int ch, const QString &unit, const ChemGridPoints &points,
                      const ChemLine &line);

    core::ChannelChoice m_choice;
    // The band as the edits show it (peak, half-width), taken by a reading.
    std::array<double, 2> m_band{};
    core::FieldTable m_bandFields{this};
};

extern Tcalibrationform *calibrationform;

// Reads the channel's model file (ChemModelFiles[ch]) into the channel's model, whatever channel
// the file names (the channel its instrument had when it was saved: the list follows the
// instruments), and into the settings form; a file that cannot be used is refused with a message
// and changes nothing.
void LoadChemCalFile(int ch);

} // namespace history
