/*
 * A dialog for the fiber diameter of each channel, with one row per channel (name, edit in µm and
 * unit), and RunFiberDialog, which fills it from "irrad50.ini" and saves what is confirmed. The
 * constructor builds the rows and binds each edit to typed through fields with a whole-number
 * rule, so OK closes only when fields.check passes. The first dialog built becomes FiberDialog,
 * and RunFiberDialog does nothing without one. On OK the typed diameters go to the channels their
 * instruments now occupy, are saved, and a change brings a note about recalibration.
 */
#include "irradiance/TFiberDialog.h"

#include "core/device/setupgrid.h"
#include "irradiance/irrad50.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "state/settingsfiles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace irradiance {

TFiberDialog *FiberDialog = nullptr;

using core::global;

TFiberDialog::TFiberDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FiberDialog"));
    setWindowTitle(QStringLiteral("Fiber Diameter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *instructions = new QLabel(QStringLiteral("If using a bare fiber, enter the Fiber Diameter. \n"
                                                   "If using a fiber with a cosine corrector,\n"
                                                   "enter 3900 micron.\n"
                                                   "Use in the experiments the same\n"
                                                   "Fiberoptic setup as for the calibration"),
                                    this);
    auto *rows = new QGridLayout;
    // Both arrays run from the master at channel 0 to MaxChannels - 1, so row ch belongs to
    // channel ch.
    const char *names[core::MaxChannels] = {"Mdiam", "s1diam", "S2diam", "s3diam",
                                            "s4diam", "s5diam", "s6diam", "s7diam"};
    QLineEdit **edits[core::MaxChannels] = {&Mdiam, &s1diam, &S2diam, &s3diam, &s4diam, &s5diam, &s6diam, &s7diam};
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        NameLabels[i] = new QLabel(this);
        *edits[ch] = new QLineEdit(this);
        (*edits[ch])->setObjectName(QString::fromLatin1(names[ch]));
        UnitLabels[i] = new QLabel(QStringLiteral("\u00B5m"), this);
        rows->addWidget(NameLabels[i], ch, 0);
        rows->addWidget(*edits[ch], ch, 1);
        rows->addWidget(UnitLabels[i], ch, 2);
    }
    okbtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    Cancelbtn = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    // Each edit holds a whole number of µm, as "irrad50.ini" keeps it.
    for (std::size_t ch = 0; ch < typed.size(); ++ch)
        fields.add(*edits[ch], kit::FieldRule::WholeOf<int32_t>(), typed[ch]);
    platform::SetOkCheck(this, [this] { return fields.check(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(instructions);
    layout->addLayout(rows);
    layout->addLayout(platform::ButtonRow({okbtn, Cancelbtn}));

    // Only the first dialog built is registered, and the destructor clears the pointer only for
    // that one.
    if (!FiberDialog)
        FiberDialog = this;
}

TFiberDialog::~TFiberDialog()
{
    if (FiberDialog == this)
        FiberDialog = nullptr;
}

core::PerChannel<QLineEdit *> TFiberDialog::diameterEdits() const
{
    // The same channel order as the edits in the constructor.
    return {Mdiam, s1diam, S2diam, s3diam, s4diam, s5diam, s6diam, s7diam};
}

void RunFiberDialog()
{
    TFiberDialog *dialog = FiberDialog;
    if (!dialog)
        return;
    const core::PerChannel<QLineEdit *> edits = dialog->diameterEdits();
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        dialog->NameLabels[static_cast<std::size_t>(ch)]->setText(global.ChannelNames[static_cast<std::size_t>(ch)]);
    // The names are set first; the file is then loaded, so FiberDiameter holds its values before
    // they are copied into typed.
    LoadIrrad50Ini();
    // The master's row is always open; the others for the channels in use.
    for (int ch = 1; ch < core::MaxChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        // Channels from NrOfChannels upward are disabled; channel 0 is outside the loop and keeps
        // its state.
        const bool inUse = ch < global.NrOfChannels;
        for (QWidget *w : {static_cast<QWidget *>(edits[i]), static_cast<QWidget *>(dialog->NameLabels[i]),
                           static_cast<QWidget *>(dialog->UnitLabels[i])})
            w->setEnabled(inUse);
    }
    const core::PerChannel<int32_t> before = global.FiberDiameter;
    // Edits go through a copy, so Cancel leaves FiberDiameter as it was.
    dialog->typed = before;
    dialog->fields.show();
    core::GridRowInstruments rows;
    // The instruments are noted before the dialog opens; after OK, toChannelsNow moves each typed
    // value to where its instrument is now.
    rows.take();
    if (platform::ShowModal(dialog) != platform::mrOk)
        return;
    dialog->fields.apply();
    // Each diameter goes to its instrument's channel now: devices may have come or gone meanwhile.
    // A channel without an instrument takes its own edit.
    const core::PerChannel<int32_t> typed = dialog->typed;
    // With 3 channels in use, kept[0 .. 2] hold the stored diameters and kept[3 .. 7] the typed
    // ones.
    core::PerChannel<int32_t> kept = typed;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        kept[static_cast<std::size_t>(ch)] = global.FiberDiameter[static_cast<std::size_t>(ch)];
    global.FiberDiameter = rows.toChannelsNow(typed, kept);
    {
        // The UserSave is held only while the file is saved.
        const core::UserSave userSave;
        SaveIrrad50Ini();
    }
    // Every channel is compared with the values when the dialog opened, including any moved by the
    // instrument mapping.
    if (global.FiberDiameter != before)
        platform::MessageDlg(QStringLiteral("Fiber optics have been changed. Make sure a new Intensity Calibration is "
                                            "performed before doing Absolute Irradiance Measurements in your Experimental "
                                            "setup"),
                             platform::MsgDlgType::Information, platform::mbOK);
}

} // namespace irradiance
