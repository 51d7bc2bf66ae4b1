/*
 * Builds the Select Spectrometer dialog by stacking three parts vertically: a group box titled
 * "Available spectrometers" with an empty vertical layout, an OK and Cancel button row, and a
 * status bar with no size grip. The first instance constructed sets the global
 * SelectSpectrometerForm pointer, and its destructor clears it again.
 */
#include "core/device/TSelectSpectrometerForm.h"

#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"

#include <QGroupBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace core {

TSelectSpectrometerForm *SelectSpectrometerForm = nullptr;

TSelectSpectrometerForm::TSelectSpectrometerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectSpectrometerForm"));
    setWindowTitle(QStringLiteral("Select Spectrometer"));
    RadioGroup1 = new QGroupBox(QStringLiteral("Available spectrometers"));
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setMinimumHeight(120);
    // The layout takes the group box as its parent but no items are added here, so the group box
    // starts empty and is kept at least 120 px high.
    new QVBoxLayout(RadioGroup1);
    OKBtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    CancelBtn = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(platform::ButtonRow({OKBtn, CancelBtn}));
    layout->addWidget(StatusBar1);
    // Only the first form registers itself; a later one leaves the pointer alone, and the
    // destructor clears it only for the form that is registered.
    if (!SelectSpectrometerForm)
        SelectSpectrometerForm = this;
}

TSelectSpectrometerForm::~TSelectSpectrometerForm()
{
    if (SelectSpectrometerForm == this)
        SelectSpectrometerForm = nullptr;
}

} // namespace core
