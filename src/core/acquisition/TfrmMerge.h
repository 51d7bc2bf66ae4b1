#pragma once
// The dialog "Merge Spectrometer Channel Settings": each channel individual or in group Merge1 or
// Merge2, the group names, merging on or off and also in scope mode. Filled from merge.ini each
// time it opens; after OK its groups are checked and, when they pass, saved, each row's group
// going to the channel of its instrument.
#include "core/device/setupgrid.h"

#include <QDialog>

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

// Where the dialog's parts go for a grid of `rows` rows (title row included).
struct MergeLayout {
    int gridHeight;
    int enableTop;    // chkMergeEnable and lblSYNCwarning
    int nameTop;      // grbName
    int scopeTop;     // chkMergeInScopeMode
    int buttonTop;
    int formHeight;
};
MergeLayout MergeLayoutFor(int rows);

class TfrmMerge : public QDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum { ColSerial, ColRange, ColIndividual, ColMerge1, ColMerge2 };

    explicit TfrmMerge(QWidget *parent = nullptr);
    ~TfrmMerge() override;

    platform::Grid *asgMerge;
    QCheckBox *chkMergeEnable;
    QGroupBox *grbName;
    QLineEdit *edtMerge1;
    QLineEdit *edtMerge2;
    QCheckBox *chkMergeInScopeMode;
    QLabel *lblSYNCwarning;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    GridRowInstruments rowInstruments;

    // Lays the dialog out for the channels and shows MergeSettings (read just before).
    void FormShow();
    void asgMergeCheckBoxClick(int col, int row, bool state);
    void asgMergeGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                              QColor &textColor) const;
    // The group the row of channel ch's instrument has checked (0 when none is); the group the
    // channel has when its instrument has no row.
    uint8_t RowGroup(int ch) const;
    // Checks the groups; when they pass, WriteMergeSettings. Otherwise nothing changes.
    void ProcessChanges();
    // Takes the controls into MergeSettings and writes merge.ini.
    void WriteMergeSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_laidOutWidth = 0;
};

extern TfrmMerge *frmMerge;

// Setup, Options, "Merge Channel Settings": the dialog after reading merge.ini; after OK its
// changes, then the next file names (multichannel while merging is on for the current mode).
void MergeChannelSettings1Click();

} // namespace core
