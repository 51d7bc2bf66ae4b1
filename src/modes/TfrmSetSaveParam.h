#pragma once
// The Save Parameters dialog: spectra saved periodically (a number of scans per channel, the
// first after a delay, the others at an interval or as fast as possible), or per channel on the
// device's digital inputs (a spectrum, a reference or a dark). OK on the first page starts the
// run; the core saves each due scan.
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace platform {
class Grid;
struct GridDrawState;
}

namespace modes {

// Where the dialog's parts go on a page (0 "Save Periodically", 1 "Save On Digital IN") with a
// grid of `rows` rows (title row included).
struct SaveParamLayout {
    int gridHeight;
    int pageTop;
    int pageHeight;
    int buttonTop;
    int formHeight;
    bool labelsShown;  // the three notes on the connector's inputs
};
SaveParamLayout SaveParamLayoutFor(int page, int rows);

class TfrmSetSaveParam : public QDialog {
    Q_OBJECT
public:
    enum { ColName, ColSpectrum, ColReference, ColDark };

    explicit TfrmSetSaveParam(QWidget *parent = nullptr);
    ~TfrmSetSaveParam() override;

    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QLineEdit *firstscan;
    QLineEdit *betweenscan;
    QLineEdit *Number;
    QCheckBox *chkAFAPCheckbox;
    platform::Grid *asgSetDigIn;
    core::GridRowInstruments rowInstruments;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    // The first page's times and number of scans, over the settings.
    core::FieldTable fields{this};

    // The layout of the page in front; the second page's grid filled from the settings.
    void PageControl1Change();
    void chkAFAPCheckboxClick();
    void asgSetDigInGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                 QColor &textColor) const;

    // OK's check: on the first page two times of 0 s or more and a number of scans of 1 or
    // more, else the first other value refused.
    bool CheckValues();
    // OK on the first page: the periodic run set up and started.
    void SavePeriodically();
    // OK on the second page: the channels' digital-input flags.
    void SaveOnDigitalInputs();
};

extern TfrmSetSaveParam *frmSetSaveParam;

// Runs the dialog: a running measurement is stopped first; OK acts on the page in front.
void ShowSaveParameters();

// Saving as fast as possible: after the first delay (ended early by Stop, Abort, a new periodic
// run or the program's close), every active channel measures continuously, the master last in
// sync mode.
void StartContinuousSaving();

} // namespace modes
