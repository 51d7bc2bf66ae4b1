/*
 * Builds the "Correct for Drift" dialog and the menu command around it. ShowDriftCorrection fills
 * the reference combo and the per-channel boxes from the current channel names and sizes the form
 * to the channel count. It then runs the form modally. On Cancel it restores the combo and the
 * ticks. On OK it maps the chosen reference and ticks to the channels their instruments have now
 * and passes them to applyDriftSetUp, which stores them in global, activates channels and
 * recomputes the display. DriftCommonRange gives the wavelength overlap between a channel and the
 * reference; the constructor installs it as a hook. bySpectrometerchannel1Click turns correction
 * off while its item is checked, and otherwise runs the dialog.
 */
#include "mainwindow/tools/Tdriftform.h"

#include "core/acquisition/correctionoptions.h"
#include "core/device/setupgrid.h"
#include "core/device/windowconfig.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace mainwindow {

// Built by ShowDriftCorrection on first use, or by the first constructor call; the destructor
// clears it only while it still points at that form.
Tdriftform *driftform = nullptr;

using core::global;
using core::MaxChannels;
using core::PerChannel;

namespace {

constexpr int kBoxSpacing = 24;
constexpr int kDriftBevelTop = 80;
constexpr int kDriftFormWidth = 233;

void inform(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Information, platform::mbOK);
}

// The channel's wavelength at a pixel of its measured range, as a 4-byte float; NaN for a
// channel without wavelengths.
float wavelengthAt(int ch, int pixel)
{
    // The pixel is clamped into the row: with n = 2048, pixel -3 reads index 0 and pixel 2050
    // reads index 2047.
    const int n = core::RowPixels(ch, global.WavelengthData);
    if (n == 0)
        return std::nanf("");
    return static_cast<float>(global.WavelengthData[ch][static_cast<std::size_t>(std::clamp(pixel, 0, n - 1))]);
}

// Channels (below the channel count) ticked for correction that share no wavelengths with the
// reference: the scan corrections leave them as they are.
QStringList channelsWithoutCommonRange(int reference, const PerChannel<bool> &ticked)
{
    QStringList names;
    // The loop stops at ChannelCount, so ticks on channels beyond it are never reported.
    for (int k = 0; k < core::ChannelCount(); ++k)
        if (ticked[k] && k != reference && !HasDriftCommonRange(k))
            names << global.ChannelNames[k];
    return names;
}

// Step after OK: the reference and the corrected channels, the channels they need activated,
// the dark check and the displayed range. False when no channel was ticked.
bool applyDriftSetUp(int reference, const PerChannel<bool> &ticked)
{
    core::Global &g = global;
    // With nothing ticked, no global is changed and false is returned, so the menu item stays
    // unchecked.
    if (std::none_of(ticked.begin(), ticked.end(), [](bool on) { return on; })) {
        inform(QStringLiteral("No channels selected to be corrected"));
        return false;
    }
    const int n = core::ChannelCount();
    // A reference outside 0..n-1 leaves DriftReferenceChannel as it was.
    if (reference >= 0 && reference < n)
        g.DriftReferenceChannel = static_cast<uint8_t>(reference);
    // The whole array is copied, including entries at or beyond the channel count.
    g.DriftCorrect = ticked;

    bool activated = false;
    for (int k = 0; k < n; ++k) {
        // Each ticked channel and the reference are activated; activated records whether any
        // channel actually changed.
        if ((ticked[k] || k == reference) && g.ChannelActive[k] != 1) {
            g.ChannelActive[k] = 1;
            activated = true;
        }
    }
    // A reference at or beyond the channel count, such as 100 after correction was disabled, skips
    // the common-range check.
    const QStringList apart = g.DriftReferenceChannel < n ? channelsWithoutCommonRange(g.DriftReferenceChannel, ticked)
                                                          : QStringList();
    if (!apart.isEmpty())
        inform(QStringLiteral("These channels have no wavelength range in common with the reference channel ") +
               g.ChannelNames[g.DriftReferenceChannel] + QStringLiteral(" and will not be corrected: ") +
               apart.join(QStringLiteral(", ")));

    core::DisableSubtractDarkWithoutDarks();

    // The range stays only when nothing was activated and the one active channel is the
    // reference, ticked itself.
    int active = 0;
    int single = -1;
    // The count runs over every channel up to MaxChannels, unlike the loops above, which stop at
    // ChannelCount.
    for (int k = 0; k < MaxChannels; ++k) {
        if (g.ChannelActive[k] == 1) {
            ++active;
            single = k;
        }
    }
    // active == 1 is tested first, so single is never -1 when ticked is indexed.
    const bool keepRange = !activated && active == 1 && ticked[single] && single == g.DriftReferenceChannel;
    if (!keepRange) {
        core::ComputeWavelengthRange(false);
        core::ComputeDisplayPixels();
    }
    core::ConfigureMainWindow(false);
    return true;
}

} // namespace

// Three channels give bevelHeight 2*24+33 = 81, buttonTop 194 and formHeight 268; one channel
// gives 33, 146 and 220.
DriftFormLayout DriftFormLayoutFor(int channels)
{
    DriftFormLayout l{};
    l.bevelHeight = (channels - 1) * kBoxSpacing + 33;
    l.buttonTop = l.bevelHeight + 113;
    l.formHeight = l.bevelHeight + 187;
    return l;
}

void DriftCommonRange(int16_t channel, float &low, float &high)
{
    const core::Global &g = global;
    // The outputs are zeroed first, so an early return leaves low == high, which
    // HasDriftCommonRange reads as no overlap.
    low = 0;
    high = 0;
    const int ref = g.DriftReferenceChannel;
    if (core::RowPixels(channel, g.WavelengthData) == 0 || core::RowPixels(ref, g.WavelengthData) == 0)
        return;
    const core::MeasConfig &mc = g.MeasConfigs[static_cast<std::size_t>(channel)];
    const core::MeasConfig &mr = g.MeasConfigs[static_cast<std::size_t>(ref)];
    // The overlap runs from the larger start to the smaller end: a channel at 500–900 nm against a
    // reference at 600–1000 nm gives 600–900.
    low = std::max(wavelengthAt(channel, mc.StartPixel), wavelengthAt(ref, mr.StartPixel));
    // Both upper ends are read at StopPixel - 2 and clamped inside the row by wavelengthAt.
    high = std::min(wavelengthAt(channel, mc.StopPixel - 2), wavelengthAt(ref, mr.StopPixel - 2));
}

bool HasDriftCommonRange(int channel)
{
    float low = 0;
    float high = 0;
    DriftCommonRange(static_cast<int16_t>(channel), low, high);
    // The comparison is strict, so ranges that only touch at one wavelength count as having
    // nothing in common.
    return low < high;
}

Tdriftform::Tdriftform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("driftform"));
    setWindowTitle(QStringLiteral("Correct for Drift"));
    // The title bar shows no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(kDriftFormWidth);

    auto *referenceLabel = new QLabel(QStringLiteral("Reference  Channel:"), this);
    referenceLabel->setGeometry(16, 8, 200, 17);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(16, 28, kDriftFormWidth - 32, 24);
    auto *correctLabel = new QLabel(QStringLiteral("Correct Channel(s):"), this);
    correctLabel->setGeometry(16, kDriftBevelTop - 22, 200, 17);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The member addresses let the loop fill the named members; this order must match boxes().
    QCheckBox **members[] = {&cbmaster, &cbslave1, &cbslave2, &cbslave3, &cbslave4, &cbslave5, &cbslave6, &cbslave7};
    for (int k = 0; k < MaxChannels; ++k) {
        auto *box = new QCheckBox(this);
        // Channel 0's box is named cbmaster and the others cbslave1 to cbslave7.
        box->setObjectName(k == 0 ? QStringLiteral("cbmaster") : QStringLiteral("cbslave%1").arg(k));
        box->setGeometry(32, kDriftBevelTop + 8 + k * kBoxSpacing, kDriftFormWidth - 64, 17);
        *members[k] = box;
    }
    cbmaster->setChecked(true);

    okbtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    cancelbtn = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    // Choosing a reference disables its box and clears its tick; ShowDriftCorrection blocks this
    // signal while it sets the index itself.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });

    // DriftCommonRange is installed as the core hook through the form's m_hooks registration.
    m_hooks.install(&core::Hooks::DriftCommonRange, DriftCommonRange);
    if (!driftform)
        driftform = this;
}

Tdriftform::~Tdriftform()
{
    if (driftform == this)
        driftform = nullptr;
}

PerChannel<QCheckBox *> Tdriftform::boxes() const
{
    // The order matches the members array in the constructor: index k is channel k's box.
    return {cbmaster, cbslave1, cbslave2, cbslave3, cbslave4, cbslave5, cbslave6, cbslave7};
}

void Tdriftform::ComboBox1Change()
{
    // By position: two devices may carry the same name.
    const int reference = ComboBox1->currentIndex();
    const PerChannel<QCheckBox *> all = boxes();
    for (int k = 0; k < MaxChannels; ++k) {
        all[k]->setEnabled(k != reference);
        if (k == reference)
            all[k]->setChecked(false);
    }
}

bool ShowDriftCorrection()
{
    const core::Global &g = global;
    // The form is built on first use and kept for later calls.
    if (!driftform)
        driftform = new Tdriftform;
    Tdriftform &form = *driftform;
    const PerChannel<QCheckBox *> boxes = form.boxes();
    const int n = core::ChannelCount();

    // Channel 1 is proposed as the reference at every opening; a box ticked earlier for it stays
    // ticked, but cannot be changed.
    const int reference = n > 1 ? 1 : 0;
    {
        // The blocker keeps ComboBox1Change from running, so a tick stored earlier for the
        // proposed reference is not cleared.
        const QSignalBlocker quiet(form.ComboBox1);
        form.ComboBox1->clear();
        for (int k = 0; k < n; ++k)
            form.ComboBox1->addItem(g.ChannelNames[k]);
        form.ComboBox1->setCurrentIndex(reference);
    }
    PerChannel<bool> ticks{};
    for (int k = 0; k < MaxChannels; ++k) {
        boxes[k]->setText(g.ChannelNames[k]);
        // Box 0 is always shown; the other boxes are shown only below the channel count.
        boxes[k]->setVisible(k == 0 || k < n);
        boxes[k]->setEnabled(k != reference);
        // These ticks are restored if the dialog does not end with a usable OK.
        ticks[k] = boxes[k]->isChecked();
    }
    const DriftFormLayout l = DriftFormLayoutFor(n);
    form.Bevel1->setGeometry(16, kDriftBevelTop, kDriftFormWidth - 32, l.bevelHeight);
    form.okbtn->setGeometry(kDriftFormWidth / 2 - 86, l.buttonTop, 75, 25);
    form.cancelbtn->setGeometry(kDriftFormWidth / 2 + 11, l.buttonTop, 75, 25);
    form.setFixedHeight(l.formHeight);

    core::GridRowInstruments rows;
    // The instruments per grid row are recorded before the modal run; the combo position plus one
    // is the row looked up afterwards.
    rows.take();
    // A reference whose instrument went while the form was open takes nothing, as Cancel.
    const auto chosen = [&] { return platform::ShowModal(&form, form.windowTitle()) == platform::mrOk &&
                                     rows.channelNow(form.ComboBox1->currentIndex() + 1) >= 0; };
    if (!chosen()) {
        {
            const QSignalBlocker quiet(form.ComboBox1);
            form.ComboBox1->setCurrentIndex(reference);
        }
        for (int k = 0; k < MaxChannels; ++k) {
            boxes[k]->setChecked(ticks[k]);
            boxes[k]->setEnabled(k != reference);
        }
        // The Cancel path still reconfigures the main window and returns false, so the menu item
        // is not checked.
        core::ConfigureMainWindow(false);
        return false;
    }
    // The reference and each box go to their instruments' channels now: devices may have come or
    // gone meanwhile.
    PerChannel<bool> ticked{};
    for (int k = 0; k < MaxChannels; ++k)
        ticked[k] = boxes[k]->isChecked();
    return applyDriftSetUp(rows.channelNow(form.ComboBox1->currentIndex() + 1), rows.toChannelsNow(ticked, g.DriftCorrect));
}

void bySpectrometerchannel1Click()
{
    core::Global &g = global;
    core::WindowModel &model = core::MainUi();
    // While the item is checked, the command turns correction off: it clears the ticks below the
    // channel count and sets the reference to 100, beyond every channel index. It also re-enables
    // the reference and dark controls and forgets the saved drift reference and dark.
    if (model.checked(ui::bySpectrometerchannel1)) {
        for (int k = 0; k < core::ChannelCount(); ++k)
            g.DriftCorrect[k] = false;
        g.DriftReferenceChannel = 100;
        for (const QString &name : {ui::refbtn, ui::darkbtn, ui::Dark1, ui::Reference1})
            model.setEnabled(name, true);
        g.DriftReferenceSaved = false;
        g.DriftDarkSaved = false;
        model.setChecked(ui::bySpectrometerchannel1, false);
        inform(QStringLiteral("Correct for Drift has been disabled"));
        return;
    }
    // The menu item is checked only after applyDriftSetUp has succeeded.
    if (!ShowDriftCorrection())
        return;
    model.setChecked(ui::bySpectrometerchannel1, true);
    inform(QStringLiteral("Turn on your light source, choose the right integration time and save reference. "
                          "Then turn off the light source and save dark."));
}

} // namespace mainwindow
