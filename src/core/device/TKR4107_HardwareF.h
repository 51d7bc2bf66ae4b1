#pragma once
// The Setup Hardware dialog: one row per listed device with its serial number, detector, pixels,
// full range, name, activation and sync role; sync mode, the TCD1304 detector mode and the TEC
// set point below the grid. Filled from the shared state each time it opens; the caller applies
// it after OK (ProcessChanges). Also the switch between the 16-bit and the 14-bit ADC.
#include "core/settings/typedfields.h"
#include "state/hooks.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Grid;
struct GridDrawState;
}

namespace core {

// Where the dialog's parts go for `devices` listed devices.
struct HardwareLayout {
    int columns;        // 6, or 7 with the MasterSync column
    int gridWidth;
    int gridHeight;
    int buttonTop;      // OK and Cancel
    int formWidth;
    int formHeight;
    int syncTop;        // chkSYNC and rdgToshiba
    int toshibaLeft;
    int setPointLabelTop;
    int setPointEditTop;
};
HardwareLayout HardwareLayoutFor(int devices);

class TKR4107_HardwareF : public QDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum { ColSerial, ColDetector, ColPixels, ColRange, ColName, ColActivated, ColMasterSync };

    explicit TKR4107_HardwareF(QWidget *parent = nullptr);
    ~TKR4107_HardwareF() override;

    platform::Grid *asgHardware;
    QCheckBox *chkSYNC;
    QGroupBox *rdgToshiba;     // item 0 "Pre-Scan mode", item 1 "Clear-Buffer mode"
    QLabel *lblSetPoint;
    QLineEdit *edtSetPoint;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    float ShownSetpoint = 0;   // the set point shown at opening

    int toshibaIndex() const;
    void setToshibaIndex(int index);

    void FormShow();
    void asgHardwareCanEditCell(int row, int col, bool &canEdit) const;
    void asgHardwareCheckBoxClick(int col, int row, bool state);
    void asgHardwareGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                 QColor &textColor) const;
    // Applies the dialog to the devices and the shared state (after OK).
    void ProcessChanges(int);
    // Why the sync choice cannot be applied (no activated master, or more than one); empty when
    // it can.
    QString SyncConflict() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToFont(const HardwareLayout &l);
    int rowsInUse() const;
    bool rowIsMaster(int ch) const;
    void btnOKClick();
    void sendSetpoint(int ch, float setpoint);
    void setPrescanMode(bool on);
    QButtonGroup *m_toshiba;
    float m_setpoint = 0;      // as the check took it
    FieldTable m_fields{this};
    HookRegistration m_hooks;
};

extern TKR4107_HardwareF *KR4107_HardwareF;

// Setup, "&Hardware": the dialog, and its changes applied after OK.
void Hardware1Click();
// Setup, "&Use 16bit ADC in 14bit mode": toggles the check mark and switches every channel's
// ADC; the scope values, full scale and the scope axis maximum follow. The caller undoes the
// chart's zoom.
void Use16bitADCin14bitmode1Click();

} // namespace core
