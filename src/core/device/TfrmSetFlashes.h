#pragma once
// The dialog "Set NrOfFlashes ": one grid row per channel with its strobe flashes per scan,
// filled from the channels each time it opens. The caller applies the cells after OK, each row to
// its instrument.
#include "core/device/setupgrid.h"

#include <QDialog>

class QPushButton;

namespace platform {
class Grid;
struct GridDrawState;
}

namespace core {

class TfrmSetFlashes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetFlashes(QWidget *parent = nullptr);
    ~TfrmSetFlashes() override;

    platform::Grid *asgSetFlashes;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    GridRowInstruments rowInstruments;

    void FormShow();
    // OK: the row of every active channel's instrument holds whole flashes of 0 .. 32767; else
    // the first that does not is refused.
    bool CheckFlashes();
    void asgSetFlashesGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                   QColor &textColor) const;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmSetFlashes *frmSetFlashes;

} // namespace core
