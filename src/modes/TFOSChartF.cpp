#include "modes/TFOSChartF.h"

#include "platform/chart/chart.h"
#include "platform/radiogroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace modes {

TFOSChartF *FOSChartF = nullptr;

namespace {

constexpr int kMargin = 4;
// The controls fill the narrow window of the sample side.
constexpr int kPanelWidth = TFOSChartF::SampleWidth - 2 * kMargin;

} // namespace

TFOSChartF::TFOSChartF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOSChartF"));
    setWindowTitle(QStringLiteral("Trevalo Ref Channel"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    btnFOSDisable = new QPushButton(QStringLiteral("Disable FOS correction"), this);
    btnFOSDisable->setObjectName(QStringLiteral("btnFOSDisable"));
    rdgFOSChannel = new platform::RadioGroup(QStringLiteral("Active FOS Channel"), this);
    rdgFOSChannel->setObjectName(QStringLiteral("rdgFOSChannel"));
    rdgFOSChannel->addItem(QStringLiteral("Sample channel"));
    rdgFOSChannel->addItem(QStringLiteral("Reference channel"));
    rdgFOSChannel->setItemIndex(1);
    Label1 = new QLabel(QStringLiteral("Elapsed time since last"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("FOS channel switch:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtElapsed = new QLineEdit(this);
    edtElapsed->setObjectName(QStringLiteral("edtElapsed"));
    edtElapsed->setReadOnly(true);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(kPanelWidth);
    auto *controls = new QVBoxLayout(panel);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(btnFOSDisable);
    controls->addWidget(rdgFOSChannel);
    controls->addWidget(Label1);
    controls->addWidget(Label2);
    controls->addWidget(edtElapsed);
    controls->addStretch();

    FOSRefChart = new platform::Chart(this);
    FOSRefChart->setObjectName(QStringLiteral("FOSRefChart"));
    FOSRefChart->setMinimumWidth(0);
    FOSRefChart->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    FOSRefChart->leftAxis().setTitle(QStringLiteral("A/D Counts"));
    FOSRefChart->setLegendVisible(false);
    Series1 = &FOSRefChart->addSeries(platform::SeriesKind::FastLine);
    Series1->setColor(Qt::red);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(panel);
    layout->addWidget(FOSRefChart, 1);
    resize(ReferenceWidth, 220);

    if (!FOSChartF)
        FOSChartF = this;
}

TFOSChartF::~TFOSChartF()
{
    if (FOSChartF == this)
        FOSChartF = nullptr;
}

void TFOSChartF::ShowReferenceSide()
{
    FOSRefChart->setVisible(true);
    layout()->activate();
    resize(ReferenceWidth, height());
    setWindowTitle(QStringLiteral("Trevalo Ref Channel"));
}

void TFOSChartF::ShowSampleSide()
{
    FOSRefChart->setVisible(false);
    layout()->activate();  // the window's least width without the chart
    resize(SampleWidth, height());
    setWindowTitle(QStringLiteral("Trevalo Sample Channel"));
}

bool TFOSChartF::ReferenceChartShown() const
{
    return !FOSRefChart->isHidden();
}

bool TFOSChartF::SideChosenByHand() const
{
    return !rdgFOSChannel->isHidden();
}

} // namespace modes
