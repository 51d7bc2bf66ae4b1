/*
 * Builds the "Smoothing and Spline" dialog with fixed pixel geometry: one row per possible
 * channel, each holding a label, a spline box and a smoothing edit, under two framed columns.
 * ShowSmoothingSpline fills the dialog from global and sizes it for the current channel count. It
 * then runs the dialog modally and passes the result to ApplySmoothingSpline, mapped through
 * GridRowInstruments so that each row's values reach the channel its instrument holds after the
 * dialog closes. ApplySmoothingSpline always writes SplineEnabled, but writes SmoothingPixels only
 * outside irradiance mode; after that it refreshes the status bar panels and redraws the saved
 * graphs.
 */
#include "mainwindow/tools/TssForm.h"

#include "core/device/setupgrid.h"
#include "mainwindow/chart/savedgraphs.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace mainwindow {

TssForm *ssForm = nullptr;

using core::global;
using core::MaxChannels;
using core::PerChannel;

namespace {

// Column geometry: the spline column sits at x 136 with width 160, the smoothing column at 136 +
// 160 + 4 = 300 with width 84, and the form is 300 + 84 + 8 = 392 wide.
constexpr int kRowSpacing = 24;
constexpr int kBevelTop = 4;
constexpr int kLabelLeft = 8;
constexpr int kSplineLeft = 136;
constexpr int kSplineWidth = 160;
constexpr int kSmoothingLeft = kSplineLeft + kSplineWidth + 4;
constexpr int kSmoothingWidth = 84;
constexpr int kSmoothingFormWidth = kSmoothingLeft + kSmoothingWidth + 8;

QFrame *makeBevel(QWidget *parent, const QString &name)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

} // namespace

// Example: for 3 channels the frames are 3 * 24 + 25 = 97 high, the buttons start at 123, and the
// form is 192 high.
SmoothingFormLayout SmoothingFormLayoutFor(int channels)
{
    SmoothingFormLayout l{};
    l.bevelHeight = channels * kRowSpacing + 25;
    l.buttonTop = l.bevelHeight + 26;
    l.formHeight = l.bevelHeight + 95;
    return l;
}

void ApplySmoothingSpline(const PerChannel<bool> &spline, const PerChannel<int16_t> &widths)
{
    core::Global &g = global;
    const int n = core::ChannelCount();
    const bool irradiance = g.MeasMode == core::ModeIrradiance;

    // Starts from the current widths, so channels beyond the count keep theirs; channel 0 always
    // counts, even when the count is 0.
    PerChannel<int16_t> smoothing = g.SmoothingPixels;
    if (!irradiance)
        for (int k = 0; k < MaxChannels; ++k)
            if (k == 0 || k < n)
                smoothing[k] = widths[k];

    // Spline flags beyond the channel count are cleared, and this happens in irradiance mode as
    // well.
    for (int k = 0; k < MaxChannels; ++k)
        g.SplineEnabled[k] = (k == 0 || k < n) && spline[k] ? 1 : 0;
    // In irradiance mode only the widths are refused; the spline flags set above stay in effect.
    if (irradiance)
        platform::MessageDlg(QStringLiteral("Cannot change current smoothing setting when measuring in Absolute Irradiance "
                                            "mode. Need to use the same setting as used when the intensity calibration "
                                            "was performed"),
                             platform::MsgDlgType::Information, platform::mbOK);
    else
        g.SmoothingPixels = smoothing;

    core::WindowModel &model = core::MainUi();
    // Updates panels 3 and 4 of all MaxChannels status bars, not only those of channels in use.
    for (int k = 0; k < MaxChannels; ++k) {
        const QString bar = core::StatusBarName(k);
        model.setPanelText(bar, 4, g.SplineEnabled[k] == 1 ? QStringLiteral("Spline: ON") : QStringLiteral("Spline: OFF"));
        model.setPanelText(bar, 3, QStringLiteral("Smoothing: ") + QString::number(g.SmoothingPixels[k]));
    }
    // Live channels take the settings with their next scan; the saved graphs are drawn anew now.
    RedrawSavedGraphs();
}

TssForm::TssForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ssForm"));
    setWindowTitle(QStringLiteral("Smoothing and Spline"));
    setFixedWidth(kSmoothingFormWidth);

    Bevel1 = makeBevel(this, QStringLiteral("Bevel1"));
    Bevel2 = makeBevel(this, QStringLiteral("Bevel2"));
    auto *splineTitle = new QLabel(QStringLiteral("Spline"), this);
    splineTitle->setGeometry(kSplineLeft + 8, kBevelTop + 4, kSplineWidth - 16, 17);
    auto *smoothingTitle = new QLabel(QStringLiteral("Smoothing"), this);
    smoothingTitle->setGeometry(kSmoothingLeft + 8, kBevelTop + 4, kSmoothingWidth - 16, 17);

    // Pointers to the members, so that one loop can fill the named members.
    QLabel **labels[] = {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10};
    QCheckBox **boxes[] = {&CBMaster, &CBSlave1, &CBSlave2, &CBSlave3, &CBSlave4, &CBSlave5, &CBSlave6, &CBSlave7};
    QLineEdit **edits[] = {&EditMSmooth, &Edits1Smooth, &Edits2Smooth, &Edits3Smooth,
                           &Edits4Smooth, &Edits5Smooth, &Edits6Smooth, &Edits7Smooth};
    for (int k = 0; k < MaxChannels; ++k) {
        // The first row lies 24 below the frame top, under the column titles placed at kBevelTop +
        // 4.
        const int top = kBevelTop + 24 + k * kRowSpacing;
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(k + 3));
        label->setGeometry(kLabelLeft, top + 2, kSplineLeft - kLabelLeft - 4, 17);
        *labels[k] = label;
        auto *box = new QCheckBox(this);
        box->setObjectName(k == 0 ? QStringLiteral("CBMaster") : QStringLiteral("CBSlave%1").arg(k));
        box->setGeometry(kSplineLeft + 8, top + 2, kSplineWidth - 16, 17);
        *boxes[k] = box;
        auto *edit = new QLineEdit(this);
        edit->setObjectName(k == 0 ? QStringLiteral("EditMSmooth") : QStringLiteral("Edits%1Smooth").arg(k));
        edit->setGeometry(kSmoothingLeft + 8, top, kSmoothingWidth - 16, 21);
        *edits[k] = edit;
    }

    okbtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    cancelbtn = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    // Each edit is bound to widths[k] with the range 0 to 32767; usedWhen skips the check in
    // irradiance mode, where the widths are not taken.
    for (int k = 0; k < MaxChannels; ++k)
        fields.add(smoothingEdits()[k], kit::FieldRule::Whole(0, std::numeric_limits<int16_t>::max()), widths[k])
            .usedWhen([] { return global.MeasMode != core::ModeIrradiance; });
    platform::SetOkCheck(this, [this] { return fields.check(); });

    // Registers only the first instance; the destructor clears the pointer only for that instance.
    if (!ssForm)
        ssForm = this;
}

TssForm::~TssForm()
{
    if (ssForm == this)
        ssForm = nullptr;
}

// All three getters list channel 0 first, so index k is channel k.
PerChannel<QLabel *> TssForm::labels() const
{
    return {Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10};
}

PerChannel<QCheckBox *> TssForm::splineBoxes() const
{
    return {CBMaster, CBSlave1, CBSlave2, CBSlave3, CBSlave4, CBSlave5, CBSlave6, CBSlave7};
}

PerChannel<QLineEdit *> TssForm::smoothingEdits() const
{
    return {EditMSmooth, Edits1Smooth, Edits2Smooth, Edits3Smooth, Edits4Smooth, Edits5Smooth, Edits6Smooth, Edits7Smooth};
}

void ShowSmoothingSpline()
{
    const core::Global &g = global;
    if (!ssForm)
        ssForm = new TssForm;
    TssForm &form = *ssForm;
    const int n = core::ChannelCount();
    const PerChannel<QLabel *> labels = form.labels();
    const PerChannel<QCheckBox *> boxes = form.splineBoxes();
    const PerChannel<QLineEdit *> edits = form.smoothingEdits();
    for (int k = 0; k < MaxChannels; ++k) {
        // Channel 0's row is always shown, even when no channel is counted.
        const bool shown = k == 0 || k < n;
        labels[k]->setText(g.ChannelNames[k]);
        boxes[k]->setText(g.ChannelNames[k]);
        boxes[k]->setChecked(g.SplineEnabled[k] == 1);
        labels[k]->setVisible(shown);
        boxes[k]->setVisible(shown);
        edits[k]->setVisible(shown);
    }
    const SmoothingFormLayout l = SmoothingFormLayoutFor(n);
    form.Bevel1->setGeometry(kSplineLeft, kBevelTop, kSplineWidth, l.bevelHeight);
    form.Bevel2->setGeometry(kSmoothingLeft, kBevelTop, kSmoothingWidth, l.bevelHeight);
    form.okbtn->setGeometry(kSmoothingFormWidth / 2 - 86, l.buttonTop, 75, 25);
    form.cancelbtn->setGeometry(kSmoothingFormWidth / 2 + 11, l.buttonTop, 75, 25);
    form.setFixedHeight(l.formHeight);

    // The widths must be set before show, because the edits display them.
    form.widths = g.SmoothingPixels;
    form.fields.show();

    // Records which instrument each row stands for before the modal run, so the result can follow
    // devices that come or go while the dialog is open.
    core::GridRowInstruments rows;
    rows.take();
    if (platform::ShowModal(&form, form.windowTitle()) != platform::mrOk)
        return;
    // Reached only on OK; Cancel leaves widths and global untouched.
    form.fields.apply();
    // Each line goes to its instrument's channel now: devices may have come or gone meanwhile.
    PerChannel<bool> spline{};
    PerChannel<bool> splineNow{};
    for (int k = 0; k < MaxChannels; ++k) {
        spline[k] = boxes[k]->isChecked();
        // The current flags and widths go to toChannelsNow as its second argument.
        splineNow[k] = g.SplineEnabled[k] == 1;
    }
    ApplySmoothingSpline(rows.toChannelsNow(spline, splineNow), rows.toChannelsNow(form.widths, g.SmoothingPixels));
}

} // namespace mainwindow
