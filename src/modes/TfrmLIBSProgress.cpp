/*
 * Builds the LIBS progress dialog and routes its clicks. A grid of five value labels shows the
 * totals and performed counts of averages and measurements and the current integration delay; a
 * hidden Auto Repeat box, Start and Close sit below it, and four speed buttons sit above. Every
 * click runs through platform::RunHandler. Start disables itself and calls StartLibsRun, and the
 * speed buttons forward to the main window's chart commands when Form1 exists. The first instance
 * built registers itself in frmLIBSProgress, and ShowLibsProgress writes to that instance only
 * while it is registered.
 */
#include "modes/TfrmLIBSProgress.h"

#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/TForm1.h"
#include "modes/libsrun.h"
#include "platform/application.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace modes {

// Set by the first constructor and cleared by that same instance's destructor; null while no
// progress window exists.
TfrmLIBSProgress *frmLIBSProgress = nullptr;

namespace {

// Auto-default is switched off so that a speed button holding focus does not take the dialog's
// Enter key.
QPushButton *speedButton(const char *name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

// Each value label starts at "0" and is at least 60 px wide, so the grid columns keep their place
// as the numbers grow.
QLabel *valueLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(60);
    return label;
}

} // namespace

TfrmLIBSProgress::TfrmLIBSProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLIBSProgress"));
    setWindowTitle(QStringLiteral("LIBS Progress "));
    // No border icons: the window closes through its Close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblTotAvg = valueLabel("lblTotAvg", this);
    lblCurAvg = valueLabel("lblCurAvg", this);
    lblTotMeas = valueLabel("lblTotMeas", this);
    lblCurMeas = valueLabel("lblCurMeas", this);
    lblCurIntDelay = valueLabel("lblCurIntDelay", this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Nr of Averages per Measurement: "), this), 0, 0);
    grid->addWidget(lblTotAvg, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Performed:"), this), 0, 2);
    grid->addWidget(lblCurAvg, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Total Number of Measurements: "), this), 1, 0);
    grid->addWidget(lblTotMeas, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Performed:"), this), 1, 2);
    grid->addWidget(lblCurMeas, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Int. Delay this Measurement: "), this), 2, 0);
    grid->addWidget(lblCurIntDelay, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("µs"), this), 2, 2);

    chkRepeat = new QCheckBox(QStringLiteral("Auto &Repeat"), this);
    chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
    // The box is hidden but stays in the button row's layout.
    chkRepeat->setVisible(false);

    btnStart = new QPushButton(QStringLiteral("&Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnStart, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnStartClick(); }); });
    // Close gives the dialog's reject (cancel) result; it runs no handler of its own.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    btnScaleY = speedButton("btnScaleY", QStringLiteral("Y"), QStringLiteral("Autoscale Y-axis"), this);
    btnSetAxis = speedButton("btnSetAxis", QStringLiteral("XY"), QStringLiteral("Change Graph Scale"), this);
    btngrreset = speedButton("btngrreset", QStringLiteral("Reset"), QStringLiteral("Graphic Reset"), this);
    btnPresetScale = speedButton("btnPresetScale", QStringLiteral("Preset"), QStringLiteral("Goto Preset Scale"), this);
    // Pairs each speed button with its member handler so that one loop can connect them all.
    const std::pair<QPushButton *, void (TfrmLIBSProgress::*)()> speed[] = {
        {btnScaleY, &TfrmLIBSProgress::btnScaleYClick},
        {btnSetAxis, &TfrmLIBSProgress::btnSetAxisClick},
        {btngrreset, &TfrmLIBSProgress::btngrresetClick},
        {btnPresetScale, &TfrmLIBSProgress::btnPresetScaleClick},
    };
    auto *speedButtons = new QHBoxLayout;
    for (const auto &[button, handler] : speed) {
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
        speedButtons->addWidget(button);
    }
    speedButtons->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkRepeat);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(speedButtons);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Only the first instance registers, so a second window never replaces the one
    // ShowLibsProgress writes to.
    if (!frmLIBSProgress)
        frmLIBSProgress = this;
}

TfrmLIBSProgress::~TfrmLIBSProgress()
{
    // Clears the global only when it names this instance, so destroying another instance leaves
    // the registration intact.
    if (frmLIBSProgress == this)
        frmLIBSProgress = nullptr;
}

// The label is chosen by pointer to member, e.g. &TfrmLIBSProgress::lblCurMeas, and then applied
// to the registered window; with no window the call does nothing.
void ShowLibsProgress(QLabel *TfrmLIBSProgress::*label, const QString &text)
{
    if (frmLIBSProgress)
        (frmLIBSProgress->*label)->setText(text);
}

void TfrmLIBSProgress::btnStartClick()
{
    // Start is disabled before the run begins, and nothing in this file enables it again.
    btnStart->setEnabled(false);
    StartLibsRun();
}

void TfrmLIBSProgress::btnScaleYClick()
{
    // Each chart command is skipped when the main window does not exist.
    if (mainwindow::Form1)
        mainwindow::Form1->AutoscaleYaxis1Click();
}

void TfrmLIBSProgress::btnSetAxisClick()
{
    if (mainwindow::Form1)
        mainwindow::Form1->ChangeGraphScale1Click();
}

void TfrmLIBSProgress::btngrresetClick()
{
    if (mainwindow::Form1)
        mainwindow::Form1->Chart1UndoZoom();
}

void TfrmLIBSProgress::btnPresetScaleClick()
{
    // Unlike the three handlers above, this one has no Form1 check.
    mainwindow::GotoPresetScale();
}

} // namespace modes
