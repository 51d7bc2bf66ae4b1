/*
 * Builds an info dialog with a group of nine empty labels stacked in one column and an OK button
 * that hides the dialog.
 */
#include "irradiance/TIrrChartInfoF.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace irradiance {

TIrrChartInfoF *IrrChartInfoF = nullptr;

TIrrChartInfoF::TIrrChartInfoF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IrrChartInfoF"));
    setWindowTitle(QStringLiteral("Irradiance Chart Measurement Info"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("Calibration settings"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *column = new QVBoxLayout(GroupBox1);
    // Each label takes its object name and its place in the column in creation order, so the order
    // of the calls below is the order on screen.
    auto label = [this, column](const char *name) {
        auto *l = new QLabel(GroupBox1);
        l->setObjectName(QLatin1String(name));
        column->addWidget(l);
        return l;
    };
    lblSerialAndChannel = label("lblSerialAndChannel");
    lblDetectorType = label("lblDetectorType");
    lblDiameter = label("lblDiameter");
    lblDFRFile = label("lblDFRFile");
    lblLampFile = label("lblLampFile");
    lblSmoothing = label("lblSmoothing");
    lblSaveFile = label("lblSaveFile");
    lblSaveSpectrum = label("lblSaveSpectrum");
    lblSaveToJPG = label("lblSaveToJPG");
    outer->addWidget(GroupBox1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    outer->addWidget(BitBtn1, 0, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this, &TIrrChartInfoF::BitBtn1Click);

    if (!IrrChartInfoF)
        IrrChartInfoF = this;
}

TIrrChartInfoF::~TIrrChartInfoF()
{
    if (IrrChartInfoF == this)
        IrrChartInfoF = nullptr;
}

// Hides rather than destroys, so the instance and its labels remain for the next fill.
void TIrrChartInfoF::BitBtn1Click()
{
    hide();
}

} // namespace irradiance
