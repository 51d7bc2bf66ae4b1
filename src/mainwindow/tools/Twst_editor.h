#pragma once
// The custom reflectance standard: the reflectance (in percent) of a calibrated white tile at
// 150, 155, .. 2500 nm, its ".wst" files with "Default2.wst" as the current standard, the editor
// "Custom Reflectance Standard Settings" and WhiteTile, the tile's reflectance at every pixel of
// every channel, by which the transmittance is multiplied while "Tile1" is checked.
#include <QDialog>
#include <QString>

#include <array>

class QPushButton;

namespace platform {
class Grid;
class RadioGroup;
} // namespace platform

namespace mainwindow {

constexpr int ReflectancePoints = 471;
constexpr int ReflectanceFirstNm = 150;
constexpr int ReflectanceLastNm = 2500;
constexpr int ReflectanceStepNm = 5;
using ReflectanceTable = std::array<float, ReflectancePoints>;

// What a standard holds at a point, in percent: a reflectance above 0 that its ".wst" line keeps
// (written with 5 decimals, its integer part read back within 32 bits, as a 4-byte float).
constexpr float LeastReflectance = 0.00001f;
constexpr float MostReflectance = 2147483520.0f;

// Reads a ".wst" file, which gives every point from 150 to 2500 nm ("<nm> <value>" lines; a line
// of text without a digit, or with a wavelength outside the table, gives nothing). A failed read,
// a point the file does not give (a file cut short, a line garbled), a last line without its line
// end, a line of one number, a malformed number, a word for one that is not finite ("nan",
// "inf") or a reflectance a standard does not hold (0 or below, not finite, or beyond what its
// saved text reads back as) throws platform::EInOutError naming the file and the line; values
// then stay as they were.
void LoadReflectanceStandard(const QString &fileName, ReflectanceTable &values);
// Writes the 471 lines "<nm>   <value>" with CR LF.
void SaveReflectanceStandard(const QString &fileName, const ReflectanceTable &values);
// The grid's rows 1 .. 471 (wavelength, value) checked in order, the first cell refused told once
// (a text that is no number: "Wrong Input!"; a wavelength that is not a point of 150 .. 2500 nm
// or a value a standard does not hold, in the typed-value road's words), the grid then on it.
// When every cell passed, the values are taken: a row whose wavelength names another point
// stores its value there. False, values unchanged, when a cell was refused.
bool TakeReflectanceGrid(platform::Grid &grid, ReflectanceTable &values);
// Fills the grid's rows from the values ("%4d", "%7.5f").
void FillReflectanceGrid(platform::Grid &grid, const ReflectanceTable &values);
// WhiteTile of every channel present (an inactive one may be activated while the tile is in
// use), interpolated between the two 5 nm points around each
// pixel's wavelength (the first two below 150 nm, the last two from 2500 nm on), as a fraction.
void ComputeWhiteTile(const ReflectanceTable &values);

class Twst_editor : public QDialog {
    Q_OBJECT
public:
    explicit Twst_editor(QWidget *parent = nullptr);
    ~Twst_editor() override;

    platform::Grid *StringGrid1;
    platform::RadioGroup *RadioGroup1;  // "Enable Custom Standard", "Disable Custom Standard"
    QPushButton *SaveButton;
    QPushButton *LoadButton;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // The standard the editor holds (from "Default2.wst", or while it is open a Load or a Save).
    const ReflectanceTable &values() const { return m_values; }
    // The standard in force: "Default2.wst" as the start read it (its defaults when it could not be
    // read) or as OK last took it.
    const ReflectanceTable &inForce() const { return m_inForce; }

    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();
    void SaveButtonClick();
    void LoadButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    // Cancel, Escape and the close box (OK too, once it has taken the grid).
    void reject() override;

private:
    // The grid into the values (TakeReflectanceGrid).
    bool takeGrid();

    ReflectanceTable m_values{};
    ReflectanceTable m_inForce{};
};

extern Twst_editor *wst_editor;

// The menu command "Use Custom Reflectance Reference" (Tile1): shows the editor.
void Tile1Click();

// While the custom standard is in use, WhiteTile anew from the standard in force (the editor's)
// for the channels now present.
void RecomputeWhiteTile();

} // namespace mainwindow
