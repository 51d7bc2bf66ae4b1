#pragma once
// "Irradiance Select Output Parameters": up to ten output rows, each a spectrum of the main chart,
// a wavelength range and a quantity, kept in "irrout.ini"; after OK the dialog turns into a small
// panel on top beside the main chart with a value field per ticked row. The value fields stay
// empty. No menu item opens it.
#include "core/settings/typedfields.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace irradiance {

constexpr int IrrOutputRowCount = 10;

// One output row; Series is the main chart's series number 1 .. 20 (1 .. 8 the live channels,
// 9 .. 20 the saved-graph slots), 0 while the row has none.
struct IrrOutputRow {
    bool Enabled = false;
    int Series = 0;
    double FromWavelength = 0;
    double ToWavelength = 0;
    int16_t Quantity = 0;
};

extern std::array<IrrOutputRow, IrrOutputRowCount> IrrOutputRows;

// The quantity list of every row's quantity box.
const QStringList &IrrOutputQuantities();
// A quantity whose wavelength range is fixed to 380 .. 780 nm, by its text.
bool IrrOutputFixedRange(const QString &quantity);

// A spectrum the rows can name: its series number and title.
struct IrrOutputSeries {
    int number = 0;
    QString title;
};
// The active channels' live series, then the shown saved graphs' series.
std::vector<IrrOutputSeries> IrrOutputSeriesList();
// The title of a series number 1 .. 20 on the main chart; empty without one.
QString IrrOutputSeriesTitle(int number);

// The panel's height and the top of its Close button for the rows ticked (none: 381 and -1).
struct IrrOutputPanelGeometry {
    int height = 381;
    int closeTop = -1;
};
IrrOutputPanelGeometry IrrOutputPanelSize(const std::array<bool, IrrOutputRowCount> &ticked);
// The panel's place: 5 pixels in from the main window's right edge, bottoms level.
QPoint IrrOutputPanelPlace(const QRect &mainWindow, const QSize &panel);

class TIrradSelectOutputForm : public QDialog {
    Q_OBJECT
public:
    explicit TIrradSelectOutputForm(QWidget *parent = nullptr);
    ~TIrradSelectOutputForm() override;

    std::array<QCheckBox *, IrrOutputRowCount> CheckBox{};
    std::array<QComboBox *, IrrOutputRowCount> ComboBox{};
    std::array<QComboBox *, IrrOutputRowCount> ComboBoxOut{};
    std::array<QLineEdit *, IrrOutputRowCount> EditFrom{};
    std::array<QLineEdit *, IrrOutputRowCount> EditTo{};
    std::array<QLineEdit *, IrrOutputRowCount> EditOut{};
    QLabel *lblOutputValue;  // heading "Output Value"
    QFrame *Bevel1;
    QPushButton *OKbtn;
    QPushButton *CancelBtn;
    QPushButton *CloseBtn;

    void ShowIrrOutputSelection();
    void LoadIrrOutputSettings();
    void SaveIrrOutputSettings();
    void SetIrrOutputSetupView(bool changed);
    void SetIrrOutputResultView();
    // The main chart's after-draw asks for the panel's values: nothing is computed.
    void UpdateIrrOutputValues() {}
    // The horizontal scroll of the panel's content (pixels).
    int scrollPosition() const;

    // The rows' ranges: a range the user chooses (its edits enabled) runs upward over numbers a
    // float holds; a fixed one is the quantity's own.
    core::FieldTable fields{this};

private:
    void showRowSeries(int row);
    QWidget *m_content;
};

extern TIrradSelectOutputForm *IrradSelectOutputForm;

} // namespace irradiance
