#include "modes/TFOSSettingsF.h"

#include "platform/chart/chart.h"
#include "platform/radiogroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace modes {

TFOSSettingsF *FOSSettingsF = nullptr;

TFOSSettingsF::TFOSSettingsF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOSSettingsF"));
    setWindowTitle(QStringLiteral("FOS Settings - reference channel"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    FOSSettingsChart = new platform::Chart(this);
    FOSSettingsChart->setObjectName(QStringLiteral("FOSSettingsChart"));
    FOSSettingsChart->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    FOSSettingsChart->leftAxis().setTitle(QStringLiteral("A/D Counts"));
    FOSSettingsChart->setLegendVisible(false);
    FOSSettingsChart->setMinimumSize(400, 220);
    Series1 = &FOSSettingsChart->addSeries(platform::SeriesKind::Line);
    Series1->setColor(Qt::red);

    gbFOSAuto = new QGroupBox(this);
    gbFOSAuto->setObjectName(QStringLiteral("gbFOSAuto"));
    lblEvery = new QLabel(QStringLiteral("Update FOS-reference every"), gbFOSAuto);
    lblEvery->setObjectName(QStringLiteral("lblEvery"));
    edtEverySec = new QLineEdit(QStringLiteral("60"), gbFOSAuto);
    edtEverySec->setObjectName(QStringLiteral("edtEverySec"));
    rgFOSUpdate = new platform::RadioGroup(QString(), gbFOSAuto);
    rgFOSUpdate->setObjectName(QStringLiteral("rgFOSUpdate"));
    rgFOSUpdate->addItem(QStringLiteral("Continuously measure sample; update FOS-reference on switch"));
    rgFOSUpdate->addItem(QStringLiteral("Continuously update FOS-reference; measure sample on switch"));
    rgFOSUpdate->setItemIndex(0);
    auto *every = new QGridLayout(gbFOSAuto);
    every->addWidget(lblEvery, 0, 0);
    every->addWidget(edtEverySec, 0, 1);
    every->addWidget(new QLabel(QStringLiteral("seconds"), gbFOSAuto), 0, 2);
    every->addWidget(rgFOSUpdate, 1, 0, 1, 3);

    chkRefIsRef = new QCheckBox(QStringLiteral("FOS Reference = Sample Reference"), this);
    chkRefIsRef->setObjectName(QStringLiteral("chkRefIsRef"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FOSSettingsChart, 1);
    layout->addWidget(gbFOSAuto);
    layout->addWidget(chkRefIsRef);

    if (!FOSSettingsF)
        FOSSettingsF = this;
}

TFOSSettingsF::~TFOSSettingsF()
{
    if (FOSSettingsF == this)
        FOSSettingsF = nullptr;
}

} // namespace modes
