/*
 * Builds the fibre switch's small, always-on-top window: a column of controls (the disable button,
 * the side choice, the elapsed-time edit) beside a reference chart with one red fast-line series.
 * The two sides differ only in the chart's visibility, the window's width and its title.
 * ShowReferenceSide and ShowSampleSide refit the control column, then activate the layout so the
 * resize sees the new least width. Choosing a side by hand resets the global FOS counts and sets
 * the switch output, and it restarts the interval only when the side really changes. The first
 * window made registers itself in FOSChartF, and its destructor clears it.
 */
#include "modes/TFOSChartF.h"

#include "modes/fosswitch.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace modes {

using core::global;

// Set only by the first window constructed, and cleared when that window is destroyed; null
// otherwise.
TFOSChartF *FOSChartF = nullptr;

namespace {

constexpr int kMargin = 4;
// The controls fill the narrow window of the sample side, or widen it to their texts.
constexpr int kPanelWidth = TFOSChartF::SampleWidth - 2 * kMargin;

} // namespace

TFOSChartF::TFOSChartF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOSChartF"));
    setWindowTitle(QStringLiteral("Trevalo Ref Channel"));
    // No border icons: the window goes by "Disable FOS correction" or the menu item.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    btnFOSDisable = new QPushButton(QStringLiteral("Disable FOS correction"), this);
    btnFOSDisable->setObjectName(QStringLiteral("btnFOSDisable"));
    rdgFOSChannel = new platform::RadioGroup(QStringLiteral("Active FOS Channel"), this);
    rdgFOSChannel->setObjectName(QStringLiteral("rdgFOSChannel"));
    rdgFOSChannel->addItem(QStringLiteral("Sample channel"));
    rdgFOSChannel->addItem(QStringLiteral("Reference channel"));
    // Starts on the reference side, which matches the chart being shown and the ReferenceWidth
    // resize below.
    rdgFOSChannel->setItemIndex(1);
    Label1 = new QLabel(QStringLiteral("Elapsed time since last"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("FOS channel switch:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtElapsed = new QLineEdit(this);
    edtElapsed->setObjectName(QStringLiteral("edtElapsed"));
    edtElapsed->setReadOnly(true);

    m_panel = new QWidget(this);
    QWidget *panel = m_panel;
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
    // Fitted before the first resize so that the column already has its fixed width when the
    // layout works out the window's size.
    fitPanel();
    resize(ReferenceWidth, SoftwareHeight);

    connect(rdgFOSChannel, &platform::RadioGroup::clicked, this,
            [this] { platform::RunHandler([this] { rdgFOSChannelClick(); }); });
    connect(btnFOSDisable, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { btnFOSDisableClick(); }); });

    if (!FOSChartF)
        FOSChartF = this;
}

TFOSChartF::~TFOSChartF()
{
    if (FOSChartF == this)
        FOSChartF = nullptr;
}

void TFOSChartF::fitPanel()
{
    // A column whose texts need 170 pixels gets 170; one that needs 120 gets the 142 of
    // kPanelWidth.
    m_panel->setFixedWidth(std::max(kPanelWidth, m_panel->layout()->sizeHint().width()));
}

void TFOSChartF::ShowReferenceSide()
{
    fitPanel();
    FOSRefChart->setVisible(true);
    // Activating now brings the window's minimum size up to date with the chart just shown, before
    // the resize uses it.
    layout()->activate();
    resize(ReferenceWidth, height());
    setWindowTitle(QStringLiteral("Trevalo Ref Channel"));
}

void TFOSChartF::ShowSampleSide()
{
    fitPanel();
    FOSRefChart->setVisible(false);
    layout()->activate();  // the window's least width without the chart
    resize(SampleWidth, height());
    setWindowTitle(QStringLiteral("Trevalo Sample Channel"));
}

bool TFOSChartF::ReferenceChartShown() const
{
    // Uses isHidden rather than isVisible, so the answer still holds while the window itself is
    // hidden.
    return !FOSRefChart->isHidden();
}

bool TFOSChartF::SideChosenByHand() const
{
    return !rdgFOSChannel->isHidden();
}

void TFOSChartF::rdgFOSChannelClick()
{
    core::Global &g = global;
    // Reset on every hand choice, so scan counting starts again on the chosen side and any pending
    // switch is dropped.
    g.FosScansSinceSwitch = 0;
    g.FosScanCount = 0;
    g.FosSwitchPending = false;
    const int item = rdgFOSChannel->itemIndex();
    if (item == 1) {
        // Reference sets the output to 0 and sample sets it to 1. The interval restarts and the
        // window changes only when the chart's state shows the other side; clicking the side
        // already in use only resets the counts and the output.
        SetFosOutput(FosSwitchOutput, 0);
        if (!ReferenceChartShown()) {
            StartFosInterval();
            ShowReferenceSide();
        }
    } else if (item == 0) {
        SetFosOutput(FosSwitchOutput, 1);
        // The reference spectrum is cleared on every choice of the sample side, even when the
        // sample side is already in use.
        Series1->clear();
        if (ReferenceChartShown()) {
            StartFosInterval();
            ShowSampleSide();
        }
    }
    g.FosOnReference = item == 1;
    // An index of -1 (no item chosen) gives channel 0 and FosOnReference false.
    g.FosChannel = static_cast<uint8_t>(std::max(item, 0));
}

void TFOSChartF::btnFOSDisableClick()
{
    EnableDarkAndReferenceCommands(true);
    EndFosMeasurementParams();
    core::MainUi().setChecked(ui::byTrevaloINLINEUVVIS1, false);
    hide();
}

void TFOSChartF::closeEvent(QCloseEvent *event)
{
    // Checked so that closing a window that is already hidden does not run the disable steps a
    // second time.
    if (isVisible())
        btnFOSDisableClick();
    QDialog::closeEvent(event);
}

} // namespace modes
