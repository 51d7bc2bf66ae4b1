#pragma once
// The lamp table: the certified spectral irradiance of the calibration lamp, read from the lamp
// file ".lmp" into the grid of "View/Edit Lamp Calibration Data" and kept there only, so that what
// the user types is at once what a calibration reads and what "Save As..." writes.
#include <QDialog>
#include <QStringList>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace platform {
class Grid;
}

namespace irradiance {

// Rows of the grid: the header row and at most 2499 lamp points.
constexpr int LampTableRows = 2500;

class TLampform : public QDialog {
    Q_OBJECT
public:
    explicit TLampform(QWidget *parent = nullptr);
    ~TLampform() override;

    QLineEdit *Edit1;           // the lamp file's path
    platform::Grid *StringGrid1;  // column 0 wavelength [nm], column 1 intensity [µW/cm²/nm]
    QPushButton *SaveasBtn;
    QPushButton *CloseBtn;

    // Writes the table to a lamp file the user chooses, then closes the viewer. The current lamp
    // file stays what it was.
    void SaveasBtnClick();
    // Hides the viewer and the settings form's lamp-data chart beside it.
    void CloseBtnClick();
};

extern TLampform *Lampform;

// The lines of a lamp file: each row's wavelength and value texts joined by five blanks, from
// row 1 up to the first row without a wavelength.
QStringList LampFileLines(const platform::Grid &table);

// Reads LampFile into the table from row 1 (blank lines skipped, lines past the table dropped)
// and empties the rows a longer table left; the file is taken whole or not at all: a line whose
// numbers are malformed, not finite ("nan") or beyond a single's range throws
// platform::EInOutError naming the file and the line. A missing file is told and leaves the table
// as it is.
void LoadLampFile();
// The lamp file the user selected: read as LoadLampFile reads, it becomes LampFile with its table.
// One that is missing (told) or refused (thrown) leaves the lamp in use, name and table, as it was.
void SelectLampFile(const QString &path);

// The lamp's value at the wavelength, interpolated between the two rows around it; 0 outside the
// table or where a wavelength cell holds no number, -10 where a value cell holds none, 0 where
// the two rows have the same wavelength. Row: the row the search starts from (1 for the first
// pixel of a calibration); afterwards the lower row of the interpolation, or the row where the
// search stopped (the last point, a wavelength that is no number), from which the next larger
// wavelength's search goes on forward.
void LampValueAt(double &value, int16_t &row, float wavelength);

} // namespace irradiance
