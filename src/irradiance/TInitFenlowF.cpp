/*
 * Runs a four-step set-up wizard in one fixed-size window, where each step's controls appear only
 * after the step before it succeeds. Ticking the first Done starts the integration-time search.
 * DarkShouldBeStable completes the dark step: it checks channel 0's visible-range peak with
 * WizardLightMeasure before saving a dark. The third Done repeats that check the other way round,
 * and only then do the save settings and OK appear. The save controls write straight into global's
 * IrrTime fields; OK saves them, stops device 0 and starts the time series through the
 * StartTimeSeries hook.
 */
#include "irradiance/TInitFenlowF.h"

#include "core/acquisition/autointtime.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/startstop.h"
#include "core/settings/irrtimesettings.h"
#include "core/settings/outputfolder.h"
#include "irradiance/irrtimefunctions.h"
#include "platform/application.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace irradiance {

// Set by the first TInitFenlowF constructed and cleared only by that same instance's destructor,
// so a later instance never replaces it.
TInitFenlowF *InitFenlowF = nullptr;

using core::global;

namespace {

// The peak count that separates light from dark in both checks: the dark step fails above it and
// the light step passes at or above it, so a peak of exactly this value satisfies both.
constexpr double kLightThreshold = 3000;
// Prefix of lblIrrTimeSaveFileTo's text; btnOKClick cuts exactly this many characters to get the
// file name back, so the label and the cut must use this same string.
const QString kWizardFileTo = QStringLiteral("to File: ");

// Gives a widget its object name and starting visibility and returns it, so each construction
// stays a single expression.
template <typename W>
W *wizardNamed(W *w, const char *name, bool visible)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setVisible(visible);
    return w;
}

// Bold, 16-pixel, word-wrapped step title; every title after the first is created hidden.
QLabel *wizardStepHeading(const QString &text, const char *name, bool visible, QWidget *parent)
{
    auto *label = wizardNamed(new QLabel(text, parent), name, visible);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// Red, 13-pixel warning, always created hidden; it is shown only when a light check fails.
QLabel *wizardWarning(const QString &text, const char *name, QWidget *parent)
{
    auto *label = wizardNamed(new QLabel(text, parent), name, false);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: red"));
    label->setWordWrap(true);
    return label;
}

} // namespace

// Scans channel 0's configured pixel range clipped to the pixels the row holds: StartPixel -5,
// StopPixel 5000 and 2048 pixels give pixels 0 to 2047. Pixels whose wavelength is outside the
// window never count, so a range lying wholly outside it returns -999, which is below the
// threshold and so reads as dark.
double WizardLightMeasure()
{
    const core::Global &g = global;
    double measure = -999;
    const int pixels = core::RowPixels(0, g.ScopeData, g.WavelengthData);
    const int first = std::max<int>(g.MeasConfigs[0].StartPixel, 0);
    const int last = std::min<int>(g.MeasConfigs[0].StopPixel, pixels - 1);
    for (int p = first; p <= last; ++p) {
        const double wavelength = g.WavelengthData[0][static_cast<std::size_t>(p)];
        if (wavelength > 375 && wavelength < 810)
            measure = std::max(measure, g.ScopeData[0][static_cast<std::size_t>(p)]);
    }
    return measure;
}

TInitFenlowF::TInitFenlowF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InitFenlowF"));
    setWindowTitle(QStringLiteral("Setting up Measurement Parameters"));
    // CustomizeWindowHint with only a title hint leaves out the close and minimise buttons where
    // the platform honours the hints, so the window is left through OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(581, 462);

    Label1 = wizardStepHeading(QStringLiteral("1. Expose Spectrometer to Light (remove cap from white sensor eye)"), "Label1",
                         true, this);
    chkStartAC = wizardNamed(new QCheckBox(QStringLiteral("Done"), this), "chkStartAC", true);
    lblAutoConfigure = wizardNamed(new QLabel(QStringLiteral("Searching for a good integration time: ....."), this),
                                   "lblAutoConfigure", false);
    lblSaveDark = wizardStepHeading(QStringLiteral("2. Block Light by placing the black cap over the white sensor eye"),
                              "lblSaveDark", false, this);
    chkSaveDark = wizardNamed(new QCheckBox(QStringLiteral("Done"), this), "chkSaveDark", false);
    lblWait = wizardNamed(new QLabel(QStringLiteral("One moment please... Waiting for dark spectrum to get stable"), this),
                          "lblWait", false);
    lblNotDark = wizardWarning(QStringLiteral("Spectrometer is still receiving light input. Make sure light input is blocked! "
                                        "Then click \"Done\""),
                         "lblNotDark", this);
    lblRemoveCap = wizardStepHeading(QStringLiteral("3. Remove black cap to expose spectrometer to light input again"),
                               "lblRemoveCap", false, this);
    chkReady = wizardNamed(new QCheckBox(QStringLiteral("Done"), this), "chkReady", false);
    lblTooLow = wizardWarning(QStringLiteral("Spectrometer receiving very low light input. Make sure the cap is removed! Then "
                                       "click \"Done\""),
                        "lblTooLow", this);
    lblSaveSettings = wizardStepHeading(QStringLiteral("4. Fill in the Save to File settings, then click the OK button below"),
                                  "lblSaveSettings", false, this);

    gbIrrTimeSave = wizardNamed(new QGroupBox(QStringLiteral("Save to File Settings"), this), "gbIrrTimeSave", false);
    rbIrrTimeSaveNo = wizardNamed(new QRadioButton(QStringLiteral("Do not save Function Output"), gbIrrTimeSave),
                                  "rbIrrTimeSaveNo", true);
    // setChecked does not emit clicked, so this default neither runs rbIrrTimeSaveNoClick nor
    // touches global.IrrTimeSave; the detail controls are hidden by their own construction
    // instead.
    rbIrrTimeSaveNo->setChecked(true);
    rbIrrTimeSaveYes = wizardNamed(new QRadioButton(QStringLiteral("Save Function Output"), gbIrrTimeSave),
                                   "rbIrrTimeSaveYes", true);
    chkIrrTimeCreateBackup = wizardNamed(new QCheckBox(QStringLiteral("Create Backup File"), gbIrrTimeSave),
                                         "chkIrrTimeCreateBackup", false);
    lblSaveEvery = wizardNamed(new QLabel(QStringLiteral("Save every"), gbIrrTimeSave), "lblSaveEvery", false);
    edtIrrTimeSaveEvery = wizardNamed(new QLineEdit(gbIrrTimeSave), "edtIrrTimeSaveEvery", false);
    lblSeconds = wizardNamed(new QLabel(QStringLiteral("Seconds"), gbIrrTimeSave), "lblSeconds", false);
    lblIrrTimeSaveFileTo = wizardNamed(new QLabel(gbIrrTimeSave), "lblIrrTimeSaveFileTo", false);
    btnIrrTimeChangeFilename = wizardNamed(new QPushButton(QStringLiteral("Change Output File..."), gbIrrTimeSave),
                                           "btnIrrTimeChangeFilename", false);
    auto *save = new QGridLayout(gbIrrTimeSave);
    save->addWidget(rbIrrTimeSaveNo, 0, 0);
    save->addWidget(rbIrrTimeSaveYes, 1, 0);
    save->addWidget(chkIrrTimeCreateBackup, 2, 0);
    save->addWidget(lblSaveEvery, 0, 1);
    save->addWidget(edtIrrTimeSaveEvery, 0, 2);
    save->addWidget(lblSeconds, 0, 3);
    save->addWidget(btnIrrTimeChangeFilename, 1, 1, 1, 3);
    save->addWidget(lblIrrTimeSaveFileTo, 3, 0, 1, 4);

    btnOK = wizardNamed(new QPushButton(QStringLiteral("OK"), this), "btnOK", false);

    auto *layout = new QVBoxLayout(this);
    // Hidden rows take no space, so each revealed step shows directly below the last visible one;
    // the stretch keeps the rows at the top and OK at the bottom.
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, chkStartAC, lblAutoConfigure, lblSaveDark, chkSaveDark,
                                                        lblWait, lblNotDark, lblRemoveCap, chkReady, lblTooLow,
                                                        lblSaveSettings, gbIrrTimeSave})
        layout->addWidget(w);
    layout->addStretch();
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);

    // The label names the output file in force, so that OK takes it back unchanged.
    showFileLabel();

    // The handlers that start the search, parse the interval and save on OK run inside
    // platform::RunHandler; the other handlers are connected directly.
    connect(chkStartAC, &QCheckBox::clicked, this, [this] { platform::RunHandler([this] { chkStartACClick(); }); });
    connect(chkSaveDark, &QCheckBox::clicked, this, &TInitFenlowF::chkSaveDarkClick);
    connect(chkReady, &QCheckBox::clicked, this, &TInitFenlowF::chkReadyClick);
    connect(rbIrrTimeSaveNo, &QRadioButton::clicked, this, &TInitFenlowF::rbIrrTimeSaveNoClick);
    connect(rbIrrTimeSaveYes, &QRadioButton::clicked, this, &TInitFenlowF::rbIrrTimeSaveYesClick);
    connect(edtIrrTimeSaveEvery, &QLineEdit::editingFinished, this,
            [this] { platform::RunHandler([this] { edtIrrTimeSaveEveryChange(); }); });
    connect(btnIrrTimeChangeFilename, &QPushButton::clicked, this, &TInitFenlowF::btnIrrTimeChangeFilenameClick);
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnOKClick(); }); });

    if (!InitFenlowF)
        InitFenlowF = this;
}

TInitFenlowF::~TInitFenlowF()
{
    if (InitFenlowF == this)
        InitFenlowF = nullptr;
}

// Refreshes the label on every showing, so it follows global.IrrTimeOutputFile as it is then, not
// as it was at construction.
void TInitFenlowF::showEvent(QShowEvent *event)
{
    showFileLabel();
    QDialog::showEvent(event);
}

void TInitFenlowF::showFileLabel()
{
    lblIrrTimeSaveFileTo->setText(kWizardFileTo + global.IrrTimeOutputFile);
}

// Unticking does nothing. Ticking sets the main window's ACButton checked and starts the
// integration-time search with false.
void TInitFenlowF::chkStartACClick()
{
    if (!chkStartAC->isChecked())
        return;
    core::MainUi().setChecked(ui::ACButton, true);
    core::AutoconfigureIntegrationtime1Click(false);
}

// Ticking only shows the wait message; the dark itself is taken by DarkShouldBeStable.
void TInitFenlowF::chkSaveDarkClick()
{
    if (chkSaveDark->isChecked())
        lblWait->setVisible(true);
}

// With too much light, shows the warning and unticks the box, so Done must be ticked again after
// blocking the light. Otherwise it clears both messages and saves the dark through darkbtnClick.
// For example, a peak of 3500 fails and 3000 passes.
void TInitFenlowF::DarkShouldBeStable()
{
    if (WizardLightMeasure() > kLightThreshold) {
        lblNotDark->setVisible(true);
        chkSaveDark->setChecked(false);
        return;
    }
    lblNotDark->setVisible(false);
    lblWait->setVisible(false);
    core::darkbtnClick();
}

// Mirror of the dark check: at or above the threshold the last step's title, save group and OK
// appear; below it the warning shows and the box unticks. For example, a peak of 2999 fails, and
// so does -999 (no pixel in the window).
void TInitFenlowF::chkReadyClick()
{
    if (!chkReady->isChecked())
        return;
    if (WizardLightMeasure() >= kLightThreshold) {
        lblTooLow->setVisible(false);
        for (QWidget *w : std::initializer_list<QWidget *>{lblSaveSettings, gbIrrTimeSave, btnOK})
            w->setVisible(true);
    } else {
        lblTooLow->setVisible(true);
        chkReady->setChecked(false);
    }
}

// Shows or hides all six detail controls together; the two radio buttons stay visible either way.
void TInitFenlowF::showSaveDetails(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblSaveEvery, edtIrrTimeSaveEvery, lblSeconds,
                                                        lblIrrTimeSaveFileTo, btnIrrTimeChangeFilename,
                                                        chkIrrTimeCreateBackup})
        w->setVisible(shown);
}

// The choice is written to global.IrrTimeSave at once, not on OK.
void TInitFenlowF::rbIrrTimeSaveNoClick()
{
    showSaveDetails(false);
    global.IrrTimeSave = false;
}

void TInitFenlowF::rbIrrTimeSaveYesClick()
{
    showSaveDetails(true);
    global.IrrTimeSave = true;
}

// TakeSaveEvery gets the text by reference and stores into global.IrrTimeSaveEvery; the edit is
// rewritten only when TakeSaveEvery changed the text.
void TInitFenlowF::edtIrrTimeSaveEveryChange()
{
    QString text = edtIrrTimeSaveEvery->text();
    core::TakeSaveEvery(text, global.IrrTimeSaveEvery);
    if (text != edtIrrTimeSaveEvery->text())
        edtIrrTimeSaveEvery->setText(text);
}

// The label is refreshed after ChangeIrrTimeOutputFile so that OK reads the new name back from it.
void TInitFenlowF::btnIrrTimeChangeFilenameClick()
{
    ChangeIrrTimeOutputFile();
    showFileLabel();
}

// The output file is read back from the label, not from global: cutting the 9 characters of "to
// File: " from "to File: x.dat" leaves "x.dat".
void TInitFenlowF::btnOKClick()
{
    global.IrrTimeOutputFile = lblIrrTimeSaveFileTo->text().mid(kWizardFileTo.size());
    // Held only while SaveIrrTimeSettings runs; its scope ends with this function.
    const core::UserSave userSave;
    core::SaveIrrTimeSettings();
    // Only hidden, not destroyed, so the instance and InitFenlowF stay valid.
    hide();
    // Re-enables three main-window controls and stops device 0's measurement before the time
    // series is started with argument 2.
    for (const QString &name : {ui::Irrbutton, ui::IrradianceMode1, ui::hcfbtn})
        core::MainUi().setEnabled(name, true);
    platform::QVX_StopMeasure(global.DeviceHandles[0]);
    core::ShowStartStopIdle();
    core::CallHook(core::hooks.StartTimeSeries, uint8_t{2});
}

} // namespace irradiance
