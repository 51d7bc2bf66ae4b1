#pragma once
// The dialog "Detector Default Criteria": the pass criteria of the current detector's record,
// edited for Set Defaults of the detector test.
#include "service/detectorcriteria.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace service {

class TDetectorDefaultsF : public QDialog {
    Q_OBJECT
public:
    explicit TDetectorDefaultsF(QWidget *parent = nullptr);
    ~TDetectorDefaultsF() override;

    QLineEdit *Edit1;  // the detector's name
    QLineEdit *edtCMaxNoise;
    QLineEdit *edtCavgNoise;
    QLineEdit *edtAllowedHotPix;
    QLineEdit *edtHotPixFactor;
    QLineEdit *edtCPRNU;
    QLineEdit *edtCavgPRNU;
    QLineEdit *edtCMinSN;
    QLineEdit *edtCAvgSN;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    // Loads the criteria (the file, or this dialog's defaults written as a new file) and shows
    // the current detector's record.
    void FormShow();
    // The eight edits in record order.
    std::array<QLineEdit *, 8> criteriaEdits() const;
    // Their values; throws platform::EConvertError.
    DetectorCriteria values() const;
};

extern TDetectorDefaultsF *DetectorDefaultsF;

} // namespace service
