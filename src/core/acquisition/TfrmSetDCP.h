#pragma once
// The dialog "Change IntTime and/or  Averages": one grid row per channel with its integration
// time and number of averages, filled from the channels each time it opens. The caller applies
// the cells after OK.
#include "core/device/setupgrid.h"

#include <QDialog>

class QPushButton;

namespace platform {
class Grid;
struct GridDrawState;
}

namespace core {

// Heights of the dialog for a grid of `rows` rows (title row included).
struct SetDCPLayout {
    int gridHeight;
    int buttonTop;
    int formHeight;
};
SetDCPLayout SetDCPLayoutFor(int rows, int defaultRowHeight);

class TfrmSetDCP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetDCP(QWidget *parent = nullptr);
    ~TfrmSetDCP() override;

    platform::Grid *asgSetDCP;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    GridRowInstruments rowInstruments;

    void FormShow();
    // OK: every active channel's integration time lies within its detector's range and its
    // averages are a whole 1 .. 65535; else the first cell that does not is refused.
    bool CheckCells();
    void asgSetDCPGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                               QColor &textColor) const;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmSetDCP *frmSetDCP;

} // namespace core
