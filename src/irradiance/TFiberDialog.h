#pragma once
// "Fiber Diameter": the diameter in µm of each channel's light entrance (a bare fibre's diameter,
// 3900 for a cosine corrector), kept in "irrad50.ini". No menu item opens it.
#include "core/settings/typedfields.h"
#include "state/global.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace irradiance {

class TFiberDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFiberDialog(QWidget *parent = nullptr);
    ~TFiberDialog() override;

    QLineEdit *Mdiam;
    QLineEdit *s1diam;
    QLineEdit *S2diam;
    QLineEdit *s3diam;
    QLineEdit *s4diam;
    QLineEdit *s5diam;
    QLineEdit *s6diam;
    QLineEdit *s7diam;
    core::PerChannel<QLabel *> NameLabels{};  // the channel names, left of the edits
    core::PerChannel<QLabel *> UnitLabels{};  // "µm", right of them
    QPushButton *okbtn;
    QPushButton *Cancelbtn;

    core::PerChannel<QLineEdit *> diameterEdits() const;

    // The diameters typed, the dialog's own until OK gives them to the channels.
    core::PerChannel<int32_t> typed{};
    core::FieldTable fields{this};
};

extern TFiberDialog *FiberDialog;

// The dialog for the channels in use, modal: on OK the diameters are taken and saved, and a
// change of any of them is told, since the intensity calibrations no longer fit.
void RunFiberDialog();

} // namespace irradiance
