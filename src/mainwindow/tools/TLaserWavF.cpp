/*
 * Builds and runs the "Laser Wavelength" dialog. Its field table binds the typed wavelength to
 * global.RamanLaserWavelength. The value is taken whenever the edit loses focus to another control
 * and is checked again at OK. Start/Stop sets the global calibration flag and starts measuring
 * when nothing is measuring yet; Save Calibration copies a measured value above 0 into the
 * wavelength edit. FormShow records the wavelength at showing so that Cancel, and Escape through
 * reject, can put it back; OK applies the fields, hides the dialog, gives the value to channel 0
 * and writes laserwav.ini. Every button handler runs inside platform::RunHandler.
 */
#include "mainwindow/tools/TLaserWavF.h"

#include "core/acquisition/startstop.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace mainwindow {

// The first dialog built registers itself here; the destructor clears it only while it still
// points at that dialog.
TLaserWavF *LaserWavF = nullptr;

using core::global;

namespace {

// btnStartStopClick chooses its branch by comparing the button text with this caption, so setText
// must keep using these two constants and they must stay different.
const QString kStartCaption = QStringLiteral("&Start Calibration");
const QString kStopCaption = QStringLiteral("&Stop Calibration");

// The measured wavelength when the edit holds a number above 0.
bool measured(const QLineEdit &edit)
{
    // True only when the text parses as a double strictly above 0, so an empty edit or "0" is
    // neither copied by Save Calibration nor offered at OK.
    return kit::ReadTyped(edit.text(), kit::FieldRule::Double().above(0)).taken();
}

// The same rule serves the field table and the focus-out path, so both refuse the same texts.
kit::FieldRule laserWavelengthRule()
{
    return kit::FieldRule::Single();
}

// Two decimals: 785 shows as "785.00", both when the dialog is shown and after the edit is left.
QString laserWavelengthText(double nm)
{
    return kit::Format(QStringLiteral("%.2f"), {nm});
}

} // namespace

TLaserWavF::TLaserWavF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LaserWavF"));
    setWindowTitle(QStringLiteral("Laser Wavelength"));

    edtCurLaserWav = new QLineEdit(QStringLiteral("785"), this);
    edtCurLaserWav->setObjectName(QStringLiteral("edtCurLaserWav"));
    btnStartStop = new QPushButton(QStringLiteral("Start Calibration"), this);
    btnStartStop->setObjectName(QStringLiteral("btnStartStop"));
    lblcal1 = new QLabel(QStringLiteral("Measured Wavelength in scan nr xx ="), this);
    lblcal1->setObjectName(QStringLiteral("lblcal1"));
    edtMeasuredWavelength = new QLineEdit(this);
    edtMeasuredWavelength->setObjectName(QStringLiteral("edtMeasuredWavelength"));
    lblcal2 = new QLabel(QStringLiteral("nm"), this);
    lblcal2->setObjectName(QStringLiteral("lblcal2"));
    btnSaveCalibration = new QPushButton(QStringLiteral("Save Calibration"), this);
    btnSaveCalibration->setObjectName(QStringLiteral("btnSaveCalibration"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter in the dialog presses OK.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QLineEdit *edit : {edtCurLaserWav, edtMeasuredWavelength})
        edit->setFixedWidth(80);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Enter Wavelength of Raman Laser"), this), 0, 0);
    grid->addWidget(edtCurLaserWav, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("nm"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Or perform a laser wavelength calibration"), this), 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("with teflon (PTFE) calibration cap"), this), 2, 0, 1, 3);
    grid->addWidget(btnStartStop, 3, 0);
    grid->addWidget(lblcal1, 4, 0);
    grid->addWidget(edtMeasuredWavelength, 4, 1);
    grid->addWidget(lblcal2, 4, 2);
    grid->addWidget(btnSaveCalibration, 5, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    const std::pair<QPushButton *, void (TLaserWavF::*)()> handlers[] = {
        {btnStartStop, &TLaserWavF::btnStartStopClick},
        {btnSaveCalibration, &TLaserWavF::btnSaveCalibrationClick},
        {btnOK, &TLaserWavF::btnOKClick},
        {btnCancel, &TLaserWavF::btnCancelClick},
    };
    // Not a structured binding: clang 14, which builds the fuzzers, cannot capture one in a lambda.
    for (const auto &entry : handlers) {
        const auto handler = entry.second;
        // The member pointer is copied into a local first, so the inner lambda captures a plain
        // value.
        connect(entry.first, &QPushButton::clicked, this, [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
    }
    // The filter only watches focus loss; the edit's other events pass on unchanged.
    edtCurLaserWav->installEventFilter(this);
    // fields.show() writes the global into the edit through laserWavelengthText.
    fields.add(edtCurLaserWav, laserWavelengthRule(), global.RamanLaserWavelength).shownAs(laserWavelengthText);

    if (!LaserWavF)
        LaserWavF = this;
}

TLaserWavF::~TLaserWavF()
{
    if (LaserWavF == this)
        LaserWavF = nullptr;
}

void TLaserWavF::showEvent(QShowEvent *event)
{
    // The state is reset before the base class shows the window, so the hidden calibration widgets
    // never flash.
    FormShow();
    QDialog::showEvent(event);
}

void TLaserWavF::closeEvent(QCloseEvent *event)
{
    // Closing the window is not Cancel: the dialog's own close would run it.
    FormClose();
    QWidget::closeEvent(event);
}

void TLaserWavF::reject()
{
    // Escape and the dialog's own close both end here, so they restore the wavelength shown at
    // opening, just as Cancel does.
    platform::RunHandler([this] { btnCancelClick(); });
}

bool TLaserWavF::eventFilter(QObject *watched, QEvent *event)
{
    // The edit is left for another control, not when the window goes or a popup takes the focus.
    if (watched == edtCurLaserWav && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            platform::RunHandler([this] { edtCurLaserWavExit(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TLaserWavF::FormShow()
{
    core::Global &g = global;
    fields.show();
    btnStartStop->setText(kStartCaption);
    for (QWidget *w : std::initializer_list<QWidget *>{btnSaveCalibration, lblcal1, lblcal2, edtMeasuredWavelength})
        w->hide();
    // Cancel restores this snapshot, which undoes any value taken at focus loss in the meantime.
    LaserWavelengthAtShow = g.RamanLaserWavelength;
    LaserCalSaved = false;
    LaserCalStarted = false;
    g.LaserCalRunning = false;
}

void TLaserWavF::FormClose()
{
    core::MainUi().setChecked(ui::RamanLaserWavelength1, false);
}

void TLaserWavF::btnStartStopClick()
{
    core::Global &g = global;
    if (btnStartStop->text() == kStartCaption) {
        // Start resets the scan number to 0 and clears the old measured value, then starts
        // measuring only when nothing is measuring yet.
        LaserCalScanNr = 0;
        btnStartStop->setText(kStopCaption);
        lblcal1->setText(QStringLiteral("Measured Wavelength in scan nr 0 ="));
        edtMeasuredWavelength->clear();
        LaserCalStarted = true;
        g.LaserCalRunning = true;
        if (!g.Measuring)
            core::StartStopbuttonClick(false);
    } else {
        // Stop only clears the global flag: it does not stop the measurement, and LaserCalStarted
        // stays true so OK can still offer to save.
        btnStartStop->setText(kStartCaption);
        g.LaserCalRunning = false;
    }
    // Both branches show the calibration widgets; only FormShow hides them again.
    for (QWidget *w : std::initializer_list<QWidget *>{btnSaveCalibration, lblcal1, lblcal2, edtMeasuredWavelength})
        w->show();
}

void TLaserWavF::btnSaveCalibrationClick()
{
    // The measured text is copied as typed, not reformatted.
    if (measured(*edtMeasuredWavelength))
        edtCurLaserWav->setText(edtMeasuredWavelength->text());
    // The flag is set even when nothing was copied, so OK does not ask again.
    LaserCalSaved = true;
}

void TLaserWavF::edtCurLaserWavExit()
{
    // Uses the same rule and formatter as the field table and writes global.RamanLaserWavelength
    // at once.
    core::TakeLeftEdit(edtCurLaserWav, laserWavelengthRule(), global.RamanLaserWavelength, laserWavelengthText);
}

void TLaserWavF::btnOKClick()
{
    core::Global &g = global;
    // The question comes before checkAndApply, so a calibration saved here is already in the edit
    // when the fields are checked.
    if (LaserCalStarted && !LaserCalSaved && measured(*edtMeasuredWavelength) &&
        platform::MessageDlg(QStringLiteral("Calibration has been performed, but not saved. Save laser wavelength?"),
                             platform::MsgDlgType::Information, platform::mbYes | platform::mbNo) == platform::mrYes)
        btnSaveCalibrationClick();
    // A refused field leaves the dialog open, with nothing hidden or written.
    if (!fields.checkAndApply())
        return;
    core::MainUi().setChecked(ui::RamanLaserWavelength1, false);
    hide();
    // Channel 0 takes the wavelength even when the file cannot be written.
    const auto takeOver = qScopeGuard([&g] { g.MeasConfigs[0].LaserWavelength = kit::ToSingle(g.RamanLaserWavelength); });
    SaveLaserWavIni();
}

void TLaserWavF::btnCancelClick()
{
    // Any value taken at focus loss since the dialog was shown is undone.
    global.RamanLaserWavelength = LaserWavelengthAtShow;
    core::MainUi().setChecked(ui::RamanLaserWavelength1, false);
    hide();
}

void SaveLaserWavIni()
{
    // The file holds the wavelength as its only real, written and then committed.
    kit::SettingsWriter w(core::SettingsPath(QStringLiteral("laserwav.ini")));
    w.writeReal(global.RamanLaserWavelength);
    w.commit();
}

} // namespace mainwindow
