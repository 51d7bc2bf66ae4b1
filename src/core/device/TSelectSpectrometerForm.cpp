#include "core/device/TSelectSpectrometerForm.h"

#include "platform/dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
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
    new QVBoxLayout(RadioGroup1);
    OKBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    if (!SelectSpectrometerForm)
        SelectSpectrometerForm = this;
}

TSelectSpectrometerForm::~TSelectSpectrometerForm()
{
    if (SelectSpectrometerForm == this)
        SelectSpectrometerForm = nullptr;
}

} // namespace core
