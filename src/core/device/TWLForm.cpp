/*
 * Runs the Wavelength Calibration dialog: five edits for each channel's polynomial coefficients c0
 * to c4, two edits for the start and stop wavelengths, and a radio group that chooses the channel.
 * PrepareWLForm loads the coefficients into global.WavelengthCoefs, copies the pixel ranges into
 * WLStartPixels and WLStopPixels, and snapshots the coefficients in m_opened. While the dialog is
 * open, each edit that was changed writes straight into those working values when it loses focus
 * or gets Enter; the range ends are stored as pixels. OK runs CheckFields, and RunWLForm then
 * applies the values or, on Cancel, copies m_opened back.
 */
#include "core/device/TWLForm.h"

#include "core/device/detection.h"
#include "core/device/wavecalfiles.h"
#include "core/device/wavelengthcalibration.h"
#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace core {

TWLForm *WLForm = nullptr;

namespace {

// The left edge of the range block: its edits sit 64 px further right (86 px wide) and the "nm"
// labels 156 px further right, leaving a 6 px gap.
constexpr int kRangeLeft = 300;

QLineEdit *edit(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, width, 21);
    return e;
}

// The label sits 3 px lower than the given top, so its text lines up with a 21 px edit placed at
// the same top.
QLabel *label(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(left, top + 3, width, 16);
    return l;
}

// The wavelength of one pixel, to one decimal, read from that channel's WavelengthData row; empty
// when the channel has no row or the pixel lies outside it (for example pixel 2048 in a 2048-entry
// row).
QString rangeText(uint8_t ch, int pixel)
{
    const std::vector<double> *row = ch < global.WavelengthData.size() ? &global.WavelengthData[ch] : nullptr;
    if (!row || pixel < 0 || pixel >= static_cast<int>(row->size()))
        return {};
    return kit::FixedText((*row)[static_cast<std::size_t>(pixel)], 1);
}

QString exponentText(double c)
{
    return kit::FloatToStrF(c, kit::FloatFormat::Exponent, 6, 2);
}

} // namespace

TWLForm::TWLForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WLForm"));
    setWindowTitle(QStringLiteral("Wavelength Calibration"));
    setFixedSize(520, 300);

    RadioGroup1 = new platform::RadioGroup(QStringLiteral("Spectrometer Channel"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setColumns(4);
    RadioGroup1->setGeometry(8, 8, 504, 72);
    connect(RadioGroup1, &platform::RadioGroup::clicked, this, [this] { platform::RunHandler([this] { RadioGroup1Click(); }); });

    // Binds each coefficient edit member to its object name and caption; the loop lays them out in
    // this order, 30 px apart, at tops 96, 126, 156, 186 and 216.
    const struct {
        QLineEdit *TWLForm::*member;
        const char *name;
        const char *caption;
    } coefficients[] = {
        {&TWLForm::Edit5, "Edit5", "Intercept"},
        {&TWLForm::Edit1, "Edit1", "First Coefficient"},
        {&TWLForm::Edit2, "Edit2", "Second Coefficient"},
        {&TWLForm::Edit3, "Edit3", "Third Coefficient"},
        {&TWLForm::Edit4, "Edit4", "Fourth Coefficient"},
    };
    int top = 96;
    for (const auto &c : coefficients) {
        label(this, QString::fromLatin1(c.caption), 16, top, 120);
        this->*c.member = edit(this, c.name, 140, top, 130);
        top += 30;
    }

    // Kept as members so RadioGroup1Click can hide the whole range block in simulation mode.
    RangeLabels = {label(this, QStringLiteral("Process data only when in"), kRangeLeft, 96, 200),
                   label(this, QStringLiteral("following wavelength range:"), kRangeLeft, 114, 200),
                   label(this, QStringLiteral("Start at:"), kRangeLeft, 156, 60),
                   label(this, QStringLiteral("Stop at: "), kRangeLeft, 186, 60),
                   label(this, QStringLiteral("nm"), kRangeLeft + 156, 156, 30),
                   label(this, QStringLiteral("nm"), kRangeLeft + 156, 186, 30)};
    edtStart = edit(this, "edtStart", kRangeLeft + 64, 156, 86);
    edtStop = edit(this, "edtStop", kRangeLeft + 64, 186, 86);

    btnRestore = new QPushButton(QStringLiteral("Restore Factory Settings"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setGeometry(16, 256, 170, 27);
    // Stays hidden unless PrepareWLForm runs outside simulation mode.
    btnRestore->hide();
    okbtn = new QPushButton(QStringLiteral("OK"), this);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    okbtn->setGeometry(336, 256, 80, 27);
    cancelbtn = new QPushButton(QStringLiteral("Cancel"), this);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    cancelbtn->setGeometry(428, 256, 80, 27);
    connect(btnRestore, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnRestoreClick(); }); });
    connect(okbtn, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { okbtnClick(); }); });
    // CheckFields is the check that decides whether OK closes the dialog.
    platform::SetOkCheck(this, [this] { return CheckFields(); });
    // Cancel is not checked: the edits have already written into global.WavelengthCoefs, and
    // RunWLForm restores the opened coefficients.
    connect(cancelbtn, &QPushButton::clicked, this, &QDialog::reject);

    // Leaving any of these seven edits, or pressing Enter in one, takes its value through exitOf.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, edtStart, edtStop})
        e->installEventFilter(this);

    if (!WLForm)
        WLForm = this;
}

TWLForm::~TWLForm()
{
    if (WLForm == this)
        WLForm = nullptr;
}

bool TWLForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Taken once the click that moved the focus is through: a refusal's message waits two
        // seconds, and a button pressed meanwhile would miss its release. Cancel needs none.
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, this, [this, e] {
                // A focus-out caused by the dialog closing is dropped, so nothing is taken after
                // the dialog has gone.
                if (isVisible())
                    platform::RunHandler([this, e] { exitOf(e); });
            });
    } else if (event->type() == QEvent::KeyPress) {
        // Enter takes the edit being typed; it closes nothing.
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *e = qobject_cast<QLineEdit *>(watched);
        if (e && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            platform::RunHandler([this, e] { exitOf(e); });
            // Consuming the key keeps it from both the edit and the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns -1 when no item is checked, or when the checked index is not below ChannelCount.
int TWLForm::selectedChannel() const
{
    const int k = RadioGroup1->itemIndex();
    return k >= 0 && k < ChannelCount() ? k : -1;
}

// Edit5 shows the intercept c0 to three decimals, Edit1 shows c1 to six decimals, and c2 to c4 are
// shown in exponent notation.
void TWLForm::showCoefficients(int ch)
{
    const auto &c = global.WavelengthCoefs[ch];
    Edit1->setText(kit::FixedText(c[1], 6));
    Edit2->setText(exponentText(c[2]));
    Edit3->setText(exponentText(c[3]));
    Edit4->setText(exponentText(c[4]));
    Edit5->setText(kit::FixedText(c[0], 3));
}

// In simulation btnRestore stays hidden and the pixel ranges are not copied.
void TWLForm::PrepareWLForm()
{
    Global &g = global;
    if (g.SimulationMode) {
        LoadSimulationCoefficients();
    } else {
        takePixelRanges();
        btnRestore->show();
        // Undoes the edits of a dialog cancelled before.
        LoadWavelengthCalibrations(nullptr);
    }
    // The snapshot is taken after loading, so Cancel returns to the freshly loaded coefficients
    // rather than to those held before the dialog opened.
    m_opened = g.WavelengthCoefs;
}

void TWLForm::takePixelRanges()
{
    const Global &g = global;
    // The measured range in MeasConfigs is copied into the working arrays; edits later change only
    // the working arrays.
    for (int i = 0; i < ChannelCount(); ++i) {
        WLStartPixels[i] = static_cast<int16_t>(g.MeasConfigs[i].StartPixel);
        WLStopPixels[i] = static_cast<int16_t>(g.MeasConfigs[i].StopPixel);
    }
}

void TWLForm::ShowDevicesAnew()
{
    Global &g = global;
    // Nothing happens while the dialog is closed, or in simulation, where the devices play no
    // part.
    if (!isVisible() || g.SimulationMode)
        return;
    const int chosen = m_choice.follow(RadioGroup1->itemIndex() + 1);
    takePixelRanges();
    // The snapshot is renewed, so a later Cancel restores the calibrations read at the device
    // change and not those from opening.
    m_opened = g.WavelengthCoefs;
    listChannels();
    // The instrument chosen went: none is chosen (the choice shown even for one channel), so that
    // nothing typed goes to another, until it is back.
    RadioGroup1->setItemIndex(chosen);
    if (chosen < 0)
        RadioGroup1->setVisible(ChannelCount() > 0);
    // Refreshes the edits for the chosen item; with no item chosen they are emptied and disabled.
    RadioGroup1Click();
}

void TWLForm::FillWLChannelList()
{
    listChannels();
    // m_choice records the items as listed, so that ShowDevicesAnew can find the chosen instrument
    // again after a device change.
    m_choice.take();
}

// Trims or extends the items to ChannelCount and then captions each one with its channel name; for
// example, with 3 items and 2 channels, item 2 is deleted. New items get a number only until they
// are renamed.
void TWLForm::listChannels()
{
    const int channels = ChannelCount();
    while (RadioGroup1->count() > channels)
        RadioGroup1->deleteItem(RadioGroup1->count() - 1);
    while (RadioGroup1->count() < channels)
        RadioGroup1->addItem(QString::number(RadioGroup1->count()));
    for (int k = 0; k < channels; ++k)
        RadioGroup1->setItem(k, global.ChannelNames[k]);
    // The group is hidden only with exactly one channel; with zero channels it is shown, with no
    // items.
    RadioGroup1->setVisible(channels != 1);
}

void TWLForm::RadioGroup1Click()
{
    Global &g = global;
    const int k = selectedChannel();
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, edtStart, edtStop}) {
        e->setEnabled(k >= 0);
        if (k < 0)
            e->clear();
    }
    if (k < 0)
        return;
    showCoefficients(k);
    for (QWidget *w : std::initializer_list<QWidget *>{edtStart, edtStop})
        w->setVisible(!g.SimulationMode);
    for (QLabel *l : RangeLabels)
        l->setVisible(!g.SimulationMode);
    // Simulation stops here, after the coefficients; the range edits stay hidden.
    if (g.SimulationMode)
        return;
    const auto ch = static_cast<uint8_t>(k);
    const bool whole = ReadsWholeDetector(ch);
    // A channel that reads the whole detector is forced to 0..NrPixels-1 in both the working copy
    // and MeasConfigs, and its ends become read-only; with 2048 pixels that is 0..2047.
    if (whole) {
        const auto last = static_cast<int16_t>(g.DeviceConfigs[k].NrPixels - 1);
        WLStartPixels[k] = 0;
        WLStopPixels[k] = last;
        g.MeasConfigs[k].StartPixel = 0;
        g.MeasConfigs[k].StopPixel = static_cast<uint16_t>(last);
    }
    edtStart->setReadOnly(whole);
    edtStop->setReadOnly(whole);
    edtStart->setText(rangeText(ch, WLStartPixels[k]));
    edtStop->setText(rangeText(ch, WLStopPixels[k]));
}

// The new value is tried on a copy of the channel's coefficients; only when every pixel's
// wavelength still rises (FirstPixelNotRising gives a negative value) is the one coefficient
// written into global.WavelengthCoefs. Text that is not a number, or breaks the rise, leaves the
// stored value unchanged and returns false. With no channel selected there is nothing to take, so
// it returns true.
bool TWLForm::takeCoefficient(QLineEdit *edit, int index)
{
    const int k = selectedChannel();
    if (k < 0)
        return true;
    const std::optional<double> value = TakeTypedText(edit->text(), kit::FieldRule::Single());
    if (!value)
        return false;
    std::array<double, 5> coefs = global.WavelengthCoefs[k];
    coefs[static_cast<std::size_t>(index)] = *value;
    if (FirstPixelNotRising(coefs, global.DeviceConfigs[k].NrPixels) >= 0)
        return RefuseTyped(edit, edit->text(), QStringLiteral("wavelengths rising from pixel to pixel"), false);
    global.WavelengthCoefs[k][static_cast<std::size_t>(index)] = *value;
    return true;
}

bool TWLForm::takeRangeEnd(QLineEdit *edit, double &wavelength) const
{
    // A wavelength the detector sees, from its first to its last pixel as the range shows them
    // (to a tenth).
    const auto ch = static_cast<uint8_t>(selectedChannel());
    // The bounds are the first and last pixel's wavelengths as displayed, read back from their
    // text, so the check uses the same tenths the user sees; for example, texts 200.3 and 1100.7
    // accept 200.3 through 1100.7. It is called only with a channel selected.
    const int last = global.DeviceConfigs[ch].NrPixels - 1;
    const QString first = rangeText(ch, 0), end = rangeText(ch, last);
    const kit::FieldRule shown = kit::FieldRule::Double();
    const kit::FieldRule rule = kit::FieldRule::Double()
                                    .within(kit::ReadTyped(first, shown).value, kit::ReadTyped(end, shown).value)
                                    .named(first + QStringLiteral(" to ") + end);
    const std::optional<double> typed = TakeTypedText(edit->text(), rule);
    if (typed)
        wavelength = *typed;
    return typed.has_value();
}

bool TWLForm::Edit1Exit() { return takeCoefficient(Edit1, 1); }
bool TWLForm::Edit2Exit() { return takeCoefficient(Edit2, 2); }
bool TWLForm::Edit3Exit() { return takeCoefficient(Edit3, 3); }
bool TWLForm::Edit4Exit() { return takeCoefficient(Edit4, 4); }
// Edit5 holds the intercept, which is index 0 of the coefficient array.
bool TWLForm::Edit5Exit() { return takeCoefficient(Edit5, 0); }

bool TWLForm::edtStartExit()
{
    const int k = selectedChannel();
    double wavelength = 0;
    if (k < 0)
        return true;
    if (!takeRangeEnd(edtStart, wavelength))
        return false;
    // The typed wavelength becomes a pixel number in the working copy only; MeasConfigs is left
    // unchanged here.
    WLStartPixels[k] = StartPixelAt(static_cast<uint8_t>(k), wavelength);
    return true;
}

bool TWLForm::edtStopExit()
{
    const int k = selectedChannel();
    double wavelength = 0;
    if (k < 0)
        return true;
    if (!takeRangeEnd(edtStop, wavelength))
        return false;
    WLStopPixels[k] = StopPixelAt(static_cast<uint8_t>(k), wavelength);
    return true;
}

// Routes an edit to its Exit method. An edit not in the list is treated as taken.
bool TWLForm::exitOf(QLineEdit *edit)
{
    // A text the user did not change is not read back: the shown roundings would replace the
    // coefficients and move the range by a pixel.
    if (!edit->isModified())
        return true;
    bool taken = true;
    if (edit == Edit1)
        taken = Edit1Exit();
    else if (edit == Edit2)
        taken = Edit2Exit();
    else if (edit == Edit3)
        taken = Edit3Exit();
    else if (edit == Edit4)
        taken = Edit4Exit();
    else if (edit == Edit5)
        taken = Edit5Exit();
    else if (edit == edtStart)
        taken = edtStartExit();
    else if (edit == edtStop)
        taken = edtStopExit();
    // A refused text stays to be read again by OK.
    edit->setModified(!taken);
    return taken;
}

void TWLForm::btnRestoreClick()
{
    // Nothing is done in simulation, or when RestoreOriginalCalibration1Click returns false.
    if (global.SimulationMode || !RestoreOriginalCalibration1Click())
        return;
    // Reloads the coefficients and pixel ranges and takes a new snapshot, so a later Cancel keeps
    // the restored coefficients.
    PrepareWLForm();
    LimitWLStopPixels();
    RadioGroup1Click();
}

void TWLForm::okbtnClick()
{
    platform::OkClick(this);
}

bool TWLForm::CheckFields()
{
    // Only the edit being typed, or one refused before, still holds a change: every other one
    // was taken when left.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, edtStart, edtStop}) {
        // The first edit refused gets the focus with its text selected, and the remaining edits
        // are not read.
        if (!exitOf(e)) {
            e->setFocus(Qt::OtherFocusReason);
            e->selectAll();
            return false;
        }
    }
    // The range runs upward (a range of the whole detector shows its ends, read-only).
    const kit::TypedValue start = kit::ReadTyped(edtStart->text(), kit::FieldRule::Double());
    const kit::TypedValue stop = kit::ReadTyped(edtStop->text(), kit::FieldRule::Double());
    // The order check is skipped in simulation, for a whole-detector range, and when either text
    // is not a number.
    if (!global.SimulationMode && !edtStart->isReadOnly() && start.taken() && stop.taken() &&
        !TakeRangeInOrder(edtStart, edtStop, start.value, stop.value))
        return false;
    // A range error found across the channels is shown, and the dialog stays open.
    const QString error = WLRangeError();
    if (!error.isEmpty()) {
        platform::ShowMessage(error);
        return false;
    }
    return true;
}

// Creates the form on first use. Each opening reloads the values, relists the channels and selects
// item 0, in that order, before the dialog is shown.
bool RunWLForm()
{
    if (!WLForm)
        WLForm = new TWLForm;
    TWLForm &form = *WLForm;
    form.PrepareWLForm();
    form.FillWLChannelList();
    form.RadioGroup1->setItemIndex(0);
    form.RadioGroup1Click();
    if (platform::ShowModal(&form, form.windowTitle()) != platform::mrOk) {
        // The edits wrote into global.WavelengthCoefs while the dialog was open, so Cancel must
        // copy the snapshot back.
        global.WavelengthCoefs = form.OpenedCoefficients();
        return false;
    }
    ApplyWLForm();
    return true;
}

} // namespace core
