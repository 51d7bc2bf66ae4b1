/*
 * Builds the laser-induced breakdown spectroscopy settings dialog and moves its values in and out
 * as a mainwindow::LibsSettingsForm. Fill copies a form into m_values, shows the numbers through
 * fields, and sets the checks, the hardware set-up choice and which edits are enabled. Settings
 * returns m_values with the checks, the choice and the enabled states read back from the widgets.
 * The seven numeric edits are bound to members of m_values, and the OK check writes them back only
 * when all pass. The click handlers enable or grey out the edits that the chosen set-up, the
 * variable delay and the single-scan trigger make relevant.
 */
#include "modes/TfrmKR4107LIBS.h"

#include "modes/libsrun.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/kit/numtext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <limits>

namespace modes {

// Set by the first dialog constructed and cleared only by that dialog's destructor.
TfrmKR4107LIBS *frmKR4107LIBS = nullptr;

namespace {

QLineEdit *libsEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // All LIBS edits share this width.
    e->setMaximumWidth(90);
    return e;
}

QLabel *libsLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The second hardware set-up, naming the least delay (us) of the detectors present.
QString laserTriggersItem(double leastDelay)
{
    // With a least delay of 0.5, the item ends in "minimum IntegrationtimeDelay = 0.50 µs,
    // Singlescan per trigger".
    return QStringLiteral("Laser triggers Spectrometer at pin 6 of 26 pins HD connector, minimum IntegrationtimeDelay = ") +
           kit::FixedText(leastDelay, 2) + QStringLiteral(" \u00B5s, Singlescan per trigger");
}

QCheckBox *libsCheckBox(const char *name, const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// Besides enabling, paints the base colour in every palette group: white when enabled, the main
// window's disabled LIBS colour when not. A disabled edit therefore looks the same whether the
// window is active or not.
void SetLibsEditEnabled(QLineEdit *edit, bool enabled)
{
    edit->setEnabled(enabled);
    QPalette p = edit->palette();
    const QColor colour = enabled ? QColor(Qt::white) : mainwindow::DisabledLibsEditColour();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, colour);
    edit->setPalette(p);
}

TfrmKR4107LIBS::TfrmKR4107LIBS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKR4107LIBS"));
    setWindowTitle(QStringLiteral("Laser Induced Breakdown Spectroscopy Settings"));

    rdgHardwareSetup = new platform::RadioGroup(QStringLiteral("Hardware Setup"), this);
    rdgHardwareSetup->setObjectName(QStringLiteral("rdgHardwareSetup"));
    // Item 0 is the set-up in which the spectrometer fires the laser; rdgHardwareSetupClick relies
    // on that index.
    rdgHardwareSetup->addItem(QStringLiteral("Spectrometer triggers Laser by TTL-Out at pin 23 of 26 pins HD connector, "
                                             "minimum IntegrationtimeDelay = - 0.02 \u00B5s"));
    // Item 1 names a least delay of 0 until ShowLeastDelay gives the real one.
    rdgHardwareSetup->addItem(laserTriggersItem(0));
    rdgHardwareSetup->setItemIndex(0);

    GroupBox1 = new QGroupBox(QStringLiteral("General Settings"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = libsLabel("Label1", QStringLiteral("Fixed Integrationtime Delay [\u00B5s]:"), GroupBox1);
    edtFixedIntDelay = libsEdit("edtFixedIntDelay", GroupBox1);
    Label2 = libsLabel("Label2", QStringLiteral("Number of Measurements"), GroupBox1);
    edtNrms = libsEdit("edtNrms", GroupBox1);
    Label4 = libsLabel("Label4", QStringLiteral("Note that the total nr of scans will be: NrOfMeasurements * NrOfAverages"),
                   GroupBox1);
    chkAutoSave = libsCheckBox("chkAutoSave", QStringLiteral("AutoSave Spectra"), GroupBox1);
    chkDisableGraph =
        libsCheckBox("chkDisableGraph", QStringLiteral("Disable graphical output for high speed measurements"), GroupBox1);
    chkVariableIntDelay = libsCheckBox(
        "chkVariableIntDelay", QStringLiteral("Use Variable Integrationtime Delay over the number of measurements"),
        GroupBox1);
    Label5 = libsLabel("Label5", QStringLiteral("Integrationtime Delay First Measurement [\u00B5s]:"), GroupBox1);
    edtIntDelayFirst = libsEdit("edtIntDelayFirst", GroupBox1);
    Label6 = libsLabel("Label6", QStringLiteral("Integrationtime Delay Last Measurement [\u00B5s]:"), GroupBox1);
    edtIntDelayLast = libsEdit("edtIntDelayLast", GroupBox1);
    auto *general = new QGridLayout(GroupBox1);
    general->addWidget(Label1, 0, 0);
    general->addWidget(edtFixedIntDelay, 0, 1);
    general->addWidget(Label2, 1, 0);
    general->addWidget(edtNrms, 1, 1);
    general->addWidget(Label4, 2, 0, 1, 2);
    general->addWidget(chkAutoSave, 3, 0, 1, 2);
    general->addWidget(chkDisableGraph, 4, 0, 1, 2);
    general->addWidget(chkVariableIntDelay, 5, 0, 1, 2);
    general->addWidget(Label5, 6, 0);
    general->addWidget(edtIntDelayFirst, 6, 1);
    general->addWidget(Label6, 7, 0);
    general->addWidget(edtIntDelayLast, 7, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("Settings in this box are only relevant if Laser triggered by Ostrelon "
                                             "(TTL-Out at pin 23 of 26 pins HD connector)"),
                              this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Label7 = libsLabel("Label7", QStringLiteral("Pulse Width [\u00B5s] of pulse at p23"), GroupBox2);
    edtPulsewidth = libsEdit("edtPulsewidth", GroupBox2);
    Label8 = libsLabel("Label8", QStringLiteral("Time Between Scans [ms]"), GroupBox2);
    edtTimeBetween = libsEdit("edtTimeBetween", GroupBox2);
    Label9 = libsLabel("Label9", QStringLiteral("This setting determines the frequency at which the laser is fired"), GroupBox2);
    Label10 = libsLabel("Label10", QStringLiteral("Laserdelay [\u00B5s] "), GroupBox2);
    edtLaserDelay = libsEdit("edtLaserDelay", GroupBox2);
    Label11 = libsLabel("Label11", QStringLiteral("Delay between receiving pulse at pin 6 and TTL-Out at pin 23"), GroupBox2);
    chkSingleScanonHWTrigger = libsCheckBox(
        "chkSingleScanonHWTrigger",
        QStringLiteral("In Hardware Trigger Mode, perform one SingleScan after each trigger at pin 6. Freq laser "
                       "determined by HW trigger freq at pin 6"),
        GroupBox2);
    auto *laser = new QGridLayout(GroupBox2);
    laser->addWidget(Label7, 0, 0);
    laser->addWidget(edtPulsewidth, 0, 1);
    laser->addWidget(Label8, 1, 0);
    laser->addWidget(edtTimeBetween, 1, 1);
    laser->addWidget(Label9, 1, 2);
    laser->addWidget(Label10, 2, 0);
    laser->addWidget(edtLaserDelay, 2, 1);
    laser->addWidget(Label11, 2, 2);
    laser->addWidget(chkSingleScanonHWTrigger, 3, 0, 1, 3);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    // The times (',' or '.'), no longer than the timing hardware's ticks hold (a delay below the
    // set-up's least is set to it, with a word, before a run), and the two integers within what
    // their fields hold: measurements -1 (endless) or at least 1, a time between scans not below 0
    // (it would wrap).
    const auto time = [] {
        // The upper bound comes from LibsLongestTime and appears in the rule's name with two
        // decimals.
        const double longest = LibsLongestTime();
        return kit::FieldRule::Double().upTo(longest).named(
            QStringLiteral("at most ") + kit::FloatToStrF(longest, kit::FloatFormat::Fixed, 15, 2));
    };
    const auto shown = [](double us) { return kit::FixedText(us, 2); };
    mainwindow::LibsSettingsForm &v = m_values;
    // Each edit is bound to its member of m_values: fields.show writes those members into the
    // edits, and a passed check writes the edits back.
    fields.add(edtFixedIntDelay, time, v.FixedIntDelay)
        .shownAs(shown)
        .add(edtNrms, kit::FieldRule::Whole(1, std::numeric_limits<int16_t>::max()).orAlso(-1), v.NrOfMeasurements)
        .add(edtIntDelayFirst, time, v.IntDelayFirst)
        .shownAs(shown)
        .add(edtIntDelayLast, time, v.IntDelayLast)
        .shownAs(shown)
        .add(edtTimeBetween, kit::FieldRule::Whole(0, std::numeric_limits<int32_t>::max()), v.TimeBetweenScans)
        .add(edtPulsewidth, time, v.PulseWidth)
        .shownAs(shown)
        .add(edtLaserDelay, time, v.LaserDelay)
        .shownAs(shown);
    // Shows the default values of m_values until Fill replaces them.
    fields.show();
    platform::SetOkCheck(this, [this] { return CheckValues(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rdgHardwareSetup);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);

    connect(rdgHardwareSetup, &platform::RadioGroup::clicked, this,
            [this] { platform::RunHandler([this] { rdgHardwareSetupClick(); }); });
    connect(chkVariableIntDelay, &QCheckBox::clicked, this,
            [this] { platform::RunHandler([this] { chkVariableIntDelayClick(); }); });
    connect(chkSingleScanonHWTrigger, &QCheckBox::clicked, this,
            [this] { platform::RunHandler([this] { chkSingleScanonHWTriggerClick(); }); });

    // Every edit starts enabled with a white base, whatever the set-up; Fill and the click
    // handlers grey them later.
    for (QLineEdit *e : {edtFixedIntDelay, edtNrms, edtIntDelayFirst, edtIntDelayLast, edtPulsewidth, edtTimeBetween,
                         edtLaserDelay})
        SetLibsEditEnabled(e, true);

    if (!frmKR4107LIBS)
        frmKR4107LIBS = this;
}

TfrmKR4107LIBS::~TfrmKR4107LIBS()
{
    if (frmKR4107LIBS == this)
        frmKR4107LIBS = nullptr;
}

void TfrmKR4107LIBS::ShowLeastDelay(double delay)
{
    // Stored in m_values as well, so Settings hands it back and a later Fill restores it.
    m_values.leastDelay = delay;
    rdgHardwareSetup->setItem(1, laserTriggersItem(delay));
}

void TfrmKR4107LIBS::Fill(const mainwindow::LibsSettingsForm &f)
{
    // m_values is replaced first, so fields.show then shows the new form's numbers.
    m_values = f;
    ShowLeastDelay(f.leastDelay);
    fields.show();
    chkAutoSave->setChecked(f.chkAutoSave);
    chkDisableGraph->setChecked(f.chkDisableGraph);
    chkVariableIntDelay->setChecked(f.chkVariableIntDelay);
    rdgHardwareSetup->setItemIndex(f.rdgHardwareSetup);
    chkSingleScanonHWTrigger->setChecked(f.chkSingleScanonHWTrigger);

    GroupBox2->setEnabled(f.GroupBox2Enabled);
    // Set explicitly as well as through the group, since Qt keeps a widget that was disabled on
    // its own disabled even after its group is enabled again.
    for (QWidget *w : std::initializer_list<QWidget *>{Label7, Label10, Label11, chkSingleScanonHWTrigger})
        w->setEnabled(f.GroupBox2Enabled);
    for (QLineEdit *e : {edtPulsewidth, edtLaserDelay})
        SetLibsEditEnabled(e, f.GroupBox2Enabled);
    // A form without this value leaves the first and last delay edits as they are.
    if (f.intDelayRangeEnabled) {
        Label5->setEnabled(*f.intDelayRangeEnabled);
        Label6->setEnabled(*f.intDelayRangeEnabled);
        SetLibsEditEnabled(edtIntDelayFirst, *f.intDelayRangeEnabled);
        SetLibsEditEnabled(edtIntDelayLast, *f.intDelayRangeEnabled);
    }
    Label8->setEnabled(f.timeBetweenEnabled);
    Label9->setEnabled(f.timeBetweenEnabled);
    SetLibsEditEnabled(edtTimeBetween, f.timeBetweenEnabled);
    // An invalid colour keeps the base colour SetLibsEditEnabled just gave; a valid one overrides
    // it.
    if (f.edtTimeBetweenColor.isValid()) {
        QPalette p = edtTimeBetween->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::Base, f.edtTimeBetweenColor);
        edtTimeBetween->setPalette(p);
    }
}

mainwindow::LibsSettingsForm TfrmKR4107LIBS::Settings() const
{
    // Starts from m_values, so the numbers are those last filled or applied by the OK check, not
    // the edits' current text.
    mainwindow::LibsSettingsForm f = m_values;
    f.chkAutoSave = chkAutoSave->isChecked();
    f.chkDisableGraph = chkDisableGraph->isChecked();
    f.chkVariableIntDelay = chkVariableIntDelay->isChecked();
    f.rdgHardwareSetup = rdgHardwareSetup->itemIndex();
    f.chkSingleScanonHWTrigger = chkSingleScanonHWTrigger->isChecked();
    f.GroupBox2Enabled = GroupBox2->isEnabled();
    // Each enabled state is read back from one widget: edtIntDelayFirst for the delay range and
    // Label8 for the time between scans.
    f.intDelayRangeEnabled = edtIntDelayFirst->isEnabled();
    f.timeBetweenEnabled = Label8->isEnabled();
    // The active group's base colour, which Fill gives back to edtTimeBetween.
    f.edtTimeBetweenColor = edtTimeBetween->palette().color(QPalette::Active, QPalette::Base);
    return f;
}

bool TfrmKR4107LIBS::CheckValues()
{
    // True only when every field passes; the values then go into m_values.
    return fields.checkAndApply();
}

void TfrmKR4107LIBS::rdgHardwareSetupClick()
{
    // With item 0, the pulse width, the laser delay and the rest of the second group apply; with
    // item 1 they are greyed.
    const bool spectrometerFires = rdgHardwareSetup->itemIndex() == 0;
    GroupBox2->setEnabled(spectrometerFires);
    for (QWidget *w : std::initializer_list<QWidget *>{Label7, Label10, Label11, chkSingleScanonHWTrigger})
        w->setEnabled(spectrometerFires);
    SetLibsEditEnabled(edtPulsewidth, spectrometerFires);
    SetLibsEditEnabled(edtLaserDelay, spectrometerFires);
    // The time between scans sets the pace only when the spectrometer fires the laser and does not
    // wait for a trigger at pin 6 before each scan.
    const bool paced = spectrometerFires && !chkSingleScanonHWTrigger->isChecked();
    Label8->setEnabled(paced);
    Label9->setEnabled(paced);
    SetLibsEditEnabled(edtTimeBetween, paced);
    // With item 1, the first and last delay edits keep their state.
    if (spectrometerFires) {
        const bool variable = chkVariableIntDelay->isChecked();
        Label5->setEnabled(variable);
        Label6->setEnabled(variable);
        SetLibsEditEnabled(edtIntDelayFirst, variable);
        SetLibsEditEnabled(edtIntDelayLast, variable);
    }
}

void TfrmKR4107LIBS::chkVariableIntDelayClick()
{
    const bool variable = chkVariableIntDelay->isChecked();
    // Fixed and variable delays exclude each other: exactly one of the two kinds of edit is
    // enabled.
    Label1->setEnabled(!variable);
    SetLibsEditEnabled(edtFixedIntDelay, !variable);
    Label5->setEnabled(variable);
    Label6->setEnabled(variable);
    SetLibsEditEnabled(edtIntDelayFirst, variable);
    SetLibsEditEnabled(edtIntDelayLast, variable);
}

void TfrmKR4107LIBS::chkSingleScanonHWTriggerClick()
{
    // A trigger at pin 6 for each scan sets the pace, so the time between scans is greyed while
    // this is checked; the set-up choice is not consulted here.
    const bool paced = !chkSingleScanonHWTrigger->isChecked();
    Label8->setEnabled(paced);
    Label9->setEnabled(paced);
    SetLibsEditEnabled(edtTimeBetween, paced);
}

} // namespace modes
