#pragma once
// The dialog "Integral Range": ten rows of enable box, curve, limits and factor, filled from
// "integral.ini" at every opening and written back on OK. The menu command "&Integrals" shows it
// and, after OK, checks its item, which shades the ranges on the chart.
#include "core/settings/typedfields.h"
#include "state/global.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mainwindow {

class Tintegralform : public QDialog {
    Q_OBJECT
public:
    static constexpr int Rows = core::Global::IntegralRangeCount;
    template <typename T>
    using PerRow = std::array<T, Rows>;

    explicit Tintegralform(QWidget *parent = nullptr);
    ~Tintegralform() override;

    QLabel *Label7;  // caption of the limits' column
    PerRow<QCheckBox *> CheckBoxes;   // CheckBox1 .. CheckBox10
    PerRow<QComboBox *> ComboBoxes;   // ComboBox1 .. ComboBox10
    PerRow<QLineEdit *> EditFroms;    // EditFrom1 .. EditFrom10
    PerRow<QLineEdit *> EditTos;      // EditTo1 .. EditTo10
    PerRow<QLineEdit *> Factors;      // MF1, mf2 .. mf10
    PerRow<QLabel *> MinusLabels;     // "-1": Label45, Label47 .. Label55
    QPushButton *BitBtn1;  // OK
    QPushButton *BitBtn2;  // Cancel

    // Each limit and factor a number a 4-byte float holds ("integral.ini" keeps the float), and a
    // range typed runs upward; else the first that is not is refused with its range.
    core::FieldTable fields{this};
    // The ranges as loaded (their limits and factors as OK took them), their curves numbered by the
    // channels then, and the instrument at each channel then: a device change while the dialog is
    // open moves the instruments, and OK gives each range the curve of the instrument it named.
    PerRow<core::Global::IntegralRange> loadedRanges{};
    core::PerChannel<QString> loadedInstruments{};
};

extern Tintegralform *integralform;

// Fills the curve lists and the dialog from "integral.ini" (written with defaults from the bottom
// axis when missing; a damaged one is kept aside and replaced by them) and sets IntegralRanges.
void LoadIntegralSettings();
// Takes the dialog into IntegralRanges and rewrites "integral.ini".
void SaveIntegralSettings();
// Loads, shows the dialog and, on OK, saves and checks "&Integrals"; true on OK.
bool ShowIntegrals();
// The menu command: unchecks the item when checked, otherwise runs the dialog; the chart repaints.
void Integrals1Click();

} // namespace mainwindow
