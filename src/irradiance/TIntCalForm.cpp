/*
 * Shows a finished intensity calibration's set-up read-only and offers two ways to keep it: a .fbr
 * or .dfr file, or the device's EEPROM, with the radio group choosing bare fibre or diffuser.
 * Every action looks its channel up again by the name in Edit1. Each successful save updates that
 * channel's label hint in irrSettingsForm when that form exists. Every route that ends the dialog
 * passes through done, so FormClose runs on each close.
 */
#include "irradiance/TIntCalForm.h"

#include "core/device/setupgrid.h"

#include "irradiance/TirrSettingsForm.h"
#include "irradiance/intcal.h"
#include "irradiance/irrad50.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace irradiance {

TIntCalForm *IntCalForm = nullptr;
QString IntCalFileName;

using core::global;

namespace {

// Read-only, so the user cannot alter the set-up the calibration is shown with.
QLineEdit *intCalReadOnlyEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TIntCalForm::TIntCalForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IntCalForm"));
    setWindowTitle(QStringLiteral("Save Intensity Calibration"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    RadioGroup1 = new platform::RadioGroup(QStringLiteral("Select  fiberoptic setup used in this calibration:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->addItem(QStringLiteral("Intensity Calibration performed with bare fiber"));
    RadioGroup1->addItem(QStringLiteral("Intensity Calibration performed with diffuser"));
    RadioGroup1->setItemIndex(0);

    Edit4 = intCalReadOnlyEdit(QStringLiteral("Edit4"), this);
    Edit3 = intCalReadOnlyEdit(QStringLiteral("Edit3"), this);
    Edit1 = intCalReadOnlyEdit(QStringLiteral("Edit1"), this);
    Edit2 = intCalReadOnlyEdit(QStringLiteral("Edit2"), this);
    Edit5 = intCalReadOnlyEdit(QStringLiteral("Edit5"), this);
    auto *fields = new QGridLayout;
    // The units array must stay parallel to these rows: unit i goes in column 2 of row i.
    const std::pair<const char *, QLineEdit *> rows[] = {{"Lamp Calibration File:", Edit4}, {"Diameter:", Edit3},
                                                         {"Spectrometer channel:", Edit1},
                                                         {"Integration time:", Edit2}, {"Smoothing:", Edit5}};
    const char *units[] = {"", "micron", "", "milliseconds", "pixels"};
    int row = 0;
    for (const auto &[caption, edit] : rows) {
        fields->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        fields->addWidget(edit, row, 1);
        fields->addWidget(new QLabel(QString::fromLatin1(units[row]), this), row, 2);
        ++row;
    }

    btnSaveToEEPROM = new QPushButton(QStringLiteral("Save To EEPROM"), this);
    btnSaveToEEPROM->setObjectName(QStringLiteral("btnSaveToEEPROM"));
    SaveAs = new QPushButton(QStringLiteral("Save To File As..."), this);
    SaveAs->setObjectName(QStringLiteral("SaveAs"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnSaveToEEPROM, &QPushButton::clicked, this, &TIntCalForm::btnSaveToEEPROMClick);
    connect(SaveAs, &QPushButton::clicked, this, &TIntCalForm::SaveAsClick);
    connect(btnClose, &QPushButton::clicked, this, &TIntCalForm::btnCloseClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveToEEPROM);
    buttons->addWidget(SaveAs);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    if (!IntCalForm)
        IntCalForm = this;
}

TIntCalForm::~TIntCalForm()
{
    if (IntCalForm == this)
        IntCalForm = nullptr;
}

// Matches by name against the channels present now, so a channel that has gone since the
// calibration gives -1.
int TIntCalForm::channel() const
{
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelNames[ch] == Edit1->text())
            return ch;
    return -1;
}

bool TIntCalForm::diffuser() const
{
    // Index 1 is the second item, the diffuser.
    return RadioGroup1->itemIndex() == 1;
}

// Refused before any dialog appears when the channel is gone or CalibrationStorable fails.
void TIntCalForm::SaveAsClick()
{
    const int ch = channel();
    if (ch < 0) {
        core::TellChannelNotAvailable(this);
        return;
    }
    // A file its loader refuses is not written.
    if (!CalibrationStorable(ch))
        return;
    const bool dfr = diffuser();
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Save To File As");
    options.filter = QStringLiteral("Fiber Calibration File|*.fbr|Diffusor Calibration File|*.dfr");
    // filterIndex counts from 1 over the filter's label|pattern pairs: 1 is *.fbr and 2 is *.dfr,
    // matching the default extension.
    options.filterIndex = dfr ? 2 : 1;
    options.defaultExt = dfr ? QStringLiteral("dfr") : QStringLiteral("fbr");
    options.dir = global.DataDir;
    options.fileName = QFileInfo(DefaultCalibrationFileName(ch, dfr)).fileName();
    const QString path = platform::SaveFileDialog(options);
    if (path.isEmpty())
        return;
    // Declining the overwrite abandons the save before any factors are recomputed.
    if (!kit::MayOverwrite(path))
        return;

    // The whole detector anew, then the file; the label tells of the file once it is written.
    ComputeCalibrationFactors(ch, 0, CalibrationPixels(ch) - 1);
    // The smoothing in use now is recorded as the calibration's own before the file lines are
    // built.
    global.IrrCalSmoothingPixels[ch] = global.SmoothingPixels[ch];
    kit::WriteTextLines(path, CalibrationFileLines(ch));
    IntCalFileName = QFileInfo(path).fileName();
    if (irrSettingsForm) {
        irrSettingsForm->setLabelHint(ch, QStringLiteral("Performed and Saved to File: ") + IntCalFileName);
        // The file save enables the label popup with the file name; the EEPROM save disables it.
        irrSettingsForm->enableLabelPopup(ch, IntCalFileName);
    }
}

void TIntCalForm::btnSaveToEEPROMClick()
{
    const int ch = channel();
    if (ch < 0) {
        core::TellChannelNotAvailable(this);
        return;
    }
    // Recompute asks the store to compute the factors anew. A failed store, or no settings form,
    // leaves the label untouched.
    if (!StoreCalibrationInDevice(ch, FactorSource::Recompute, diffuser()) || !irrSettingsForm)
        return;
    irrSettingsForm->setLabelHint(ch, QStringLiteral("Performed and Saved to Eeprom"));
    irrSettingsForm->disableLabelPopup(ch);
}

void TIntCalForm::btnCloseClick()
{
    // Goes through the overridden done, so FormClose runs.
    done(platform::mrCancel);
}

// When the channel is gone, nothing is changed. Otherwise the channel is marked calibrated and
// irrad50 settings are saved whether or not a save was made. After that the settings form's tabs
// are unlocked and its channel label and calibration list are refreshed.
void TIntCalForm::FormClose()
{
    const int ch = channel();
    if (ch < 0)
        return;
    global.IntensityCalibrated[ch] = true;
    SaveIrrad50Ini();
    if (!irrSettingsForm)
        return;
    irrSettingsForm->UnlockTabs();
    irrSettingsForm->showChannelLabel(ch);
    irrSettingsForm->listShownCalibrations();
}

// QDialog's accept and reject both end in done, so Escape and Close both run FormClose before the
// dialog closes.
void TIntCalForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

} // namespace irradiance
