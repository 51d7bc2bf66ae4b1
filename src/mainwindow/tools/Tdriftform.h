#pragma once
// The dialog "Correct for Drift": the reference channel that looks at the light source directly,
// and the channels whose spectra the scan corrections scale by its change since the reference
// was saved. The menu command "by Spectrometer Channel" switches the correction on and off.
#include "state/global.h"
#include "state/hooks.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;

namespace mainwindow {

// Heights of the dialog for that many channels.
struct DriftFormLayout {
    int bevelHeight;
    int buttonTop;  // OK and Cancel
    int formHeight;
};
DriftFormLayout DriftFormLayoutFor(int channels);

// The wavelengths [low, high] that the channel and the reference channel share: from the larger
// of their wavelengths at their first measured pixel to the smaller at two pixels before their
// last. An empty range (low >= high) when they share none, or when there is no reference.
void DriftCommonRange(int16_t channel, float &low, float &high);
bool HasDriftCommonRange(int channel);

class Tdriftform : public QDialog {
    Q_OBJECT
public:
    explicit Tdriftform(QWidget *parent = nullptr);
    ~Tdriftform() override;

    QComboBox *ComboBox1;
    QCheckBox *cbmaster;
    QCheckBox *cbslave1;
    QCheckBox *cbslave2;
    QCheckBox *cbslave3;
    QCheckBox *cbslave4;
    QCheckBox *cbslave5;
    QCheckBox *cbslave6;
    QCheckBox *cbslave7;
    QPushButton *okbtn;
    QPushButton *cancelbtn;
    QFrame *Bevel1;

    // cbmaster, cbslave1 .. cbslave7.
    core::PerChannel<QCheckBox *> boxes() const;

    // The reference changed: its own box is unticked and disabled, every other box enabled.
    void ComboBox1Change();

private:
    core::HookRegistration m_hooks;  // DriftCommonRange for the scan corrections
};

extern Tdriftform *driftform;

// Runs the dialog and applies it; false after Cancel or when no channel was ticked.
bool ShowDriftCorrection();
// The menu command "by Spectrometer Channel": switches the correction off when it is on,
// otherwise runs the set-up and switches it on when accepted.
void bySpectrometerchannel1Click();

} // namespace mainwindow
