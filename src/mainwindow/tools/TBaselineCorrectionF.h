#pragma once
// The "Baseline Correction" dialog: marked x-coordinates (Raman shifts) of one displayed spectrum,
// kept in baseline correction files and joined into a baseline on the main chart (the marks'
// y values stay 0). Applying the correction is not part of the program.
#include "mainwindow/tools/baseline.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace platform {
class Grid;
class RadioGroup;
} // namespace platform

namespace mainwindow {

class TBaselineCorrectionF : public QDialog {
    Q_OBJECT
public:
    explicit TBaselineCorrectionF(QWidget *parent = nullptr);
    ~TBaselineCorrectionF() override;

    platform::Grid *AdvStringGrid2;
    QPushButton *btnSave;
    QPushButton *btnLoad;
    QPushButton *btnClose;
    QPushButton *btnRefresh;
    QCheckBox *chkShowBaseline;
    QCheckBox *chkCorrectBaseline;
    platform::RadioGroup *rdgLinearOrSpline;
    QComboBox *BCFComboBox;

    int16_t MarkedPointCount = 0;
    int BaselineSeries = 0;        // main-chart series whose baseline is edited
    uint8_t BaselineSlot = 0;      // its saved-graph slot (0 for a channel's series)
    bool MarkedPointsSaved = false;
    bool BaselineSpline = false;
    std::array<double, MaxBaselineMarks> MarkedX{};
    std::array<double, MaxBaselineMarks> MarkedY{};

    void BCFComboBoxDropDown();
    void BCFComboBoxChange();
    // Asks for a name and writes the marks; false when the dialog was cancelled.
    bool btnSaveClick();
    void btnLoadClick();
    void btnCloseClick();
    void btnRefreshClick() {}
    void chkShowBaselineClick();
    void rdgLinearOrSplineClick();
    void AdvStringGrid2FixedCellClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString seriesTitle(int series) const;
    // The file name offered for the series' marks: for the master and the first slave in the
    // data folder, otherwise the series' title in the folder opened last.
    QString suggestedName() const;
    void clearGrid(int rows);
    void reset();
};

extern TBaselineCorrectionF *BaselineCorrectionF;

} // namespace mainwindow
