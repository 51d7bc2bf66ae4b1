#pragma once
// The dialog "External Trigger Setting": per channel whether it waits for the trigger input, the
// scans each trigger starts, whether each triggered spectrum is saved, and edge or level
// triggering. In sync mode only the master's trigger counts and the edge and level columns are
// hidden. The caller applies it after OK (ProcessChanges) and arms the channels.
#include "core/device/setupgrid.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace platform {
class Grid;
struct GridDrawState;
}

namespace core {

// Where the dialog's parts go for a grid of `rows` rows (title row included).
struct ExtTrigLayout {
    int columns;      // shown columns: 4 in sync mode, else 6
    int gridWidth;
    int gridHeight;
    int labelTops[3];
    int buttonTop;
    int formHeight;
};
ExtTrigLayout ExtTrigLayoutFor(int rows, bool sync);

class TfrmExtTrig : public QDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum { ColName, ColEnable, ColScans, ColSave, ColEdge, ColLevel };

    explicit TfrmExtTrig(QWidget *parent = nullptr);
    ~TfrmExtTrig() override;

    platform::Grid *asgSetExtTrig;
    GridRowInstruments rowInstruments;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;   // names the sync master
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void FormShow();
    // OK: every number of scans that will be taken is 1 .. 32767, or -1 (until stopped) outside
    // sync mode; else the first that is not is refused.
    bool CheckScans();
    void asgSetExtTrigCheckBoxClick(int col, int row, bool state);
    void asgSetExtTrigGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                   QColor &textColor) const;
    // Takes the dialog into the channels' trigger settings; anyEnabled tells whether a channel
    // now waits for the external trigger.
    void ProcessChanges(int, bool &anyEnabled);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmExtTrig *frmExtTrig;

} // namespace core
