/*
 * Builds the "Oxygen Settings" dialog and moves one channel's oxygen values between the global
 * state and its edits. A show that the program asks for clears both standard spectra, takes the
 * channel items and fills the edits, and choosing another item refills them. Low Oxygen and High
 * Oxygen copy the channel's working spectrum into the global low or high spectrum, and Calculate
 * runs CalculateSternVolmer and then shows K and Io again. Save Channel writes into the channel's
 * globals only after both field tables pass their checks, and Close Form writes the oxygen ini and
 * closes.
 */
#include "history/TOxForm.h"

#include "core/settings/appsettings.h"
#include "history/oxygen.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>
#include <array>

namespace history {

// Each constructor sets this to its own form, so it points at the last one built; a destructor
// clears it only while it still points at that form.
TOxForm *OxForm = nullptr;

using core::global;

namespace {

// Save Channel keeps at most this many characters of the unit text, so a 12-character entry is
// stored as its first 10.
constexpr int kOxUnitLength = 10;

QPushButton *oxButton(const QString &caption, const char *name, QWidget *parent, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

// The label sits 4 pixels below the edit's top so that their texts line up; only the edit is
// returned, and the parent owns both widgets.
QLineEdit *oxEdit(const QString &caption, const char *name, QWidget *parent, int top)
{
    auto *label = new QLabel(caption, parent);
    label->setGeometry(8, top + 4, 140, 16);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(150, top, 90, 22);
    return edit;
}

} // namespace

TOxForm::TOxForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OxForm"));
    setWindowTitle(QStringLiteral("Oxygen Settings"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(470, 330);

    auto *select = new QGroupBox(QStringLiteral("Select Channel"), this);
    select->setGeometry(8, 8, 200, 56);
    ComboBox1 = new QComboBox(select);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 22, 184, 24);
    ComboBox1->addItem(QStringLiteral("Master"));
    // Item 0 is the master and items 1 .. MaxChannels - 1 are the slaves, so the combo holds
    // MaxChannels items.
    for (int k = 1; k < core::MaxChannels; ++k)
        ComboBox1->addItem(QStringLiteral("Slave %1").arg(k));

    auto *calibration = new QGroupBox(QStringLiteral("New Calibration"), this);
    calibration->setGeometry(8, 72, 200, 120);
    Button2 = oxButton(QStringLiteral("Low Oxygen"), "Button2", calibration, {8, 20, 184, 26});
    Button3 = oxButton(QStringLiteral("High Oxygen"), "Button3", calibration, {8, 52, 184, 26});
    Button4 = oxButton(QStringLiteral("Calculate "), "Button4", calibration, {8, 84, 184, 26});

    auto *values = new QGroupBox(QStringLiteral("Values Used"), this);
    values->setGeometry(216, 8, 248, 184);
    Edit1 = oxEdit(QStringLiteral("Low Oxygen Standard:"), "Edit1", values, 22);
    Edit2 = oxEdit(QStringLiteral("High Oxygen Standard:"), "Edit2", values, 54);
    Edit5 = oxEdit(QStringLiteral("Oxygen Unit:"), "Edit5", values, 86);
    Edit3 = oxEdit(QStringLiteral("K Value:"), "Edit3", values, 118);
    Edit4 = oxEdit(QStringLiteral("Io Value:"), "Edit4", values, 150);

    auto *led = new QGroupBox(this);
    led->setGeometry(8, 200, 456, 90);
    RadioGroup1 = new platform::RadioGroup(QStringLiteral("LED Control"), led);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(8, 8, 220, 74);
    RadioGroup1->addItem(QStringLiteral("LED Continuously ON"));
    RadioGroup1->addItem(QStringLiteral("LED ON during Measurement"));
    RadioGroup1->setItemIndex(0);
    m_secondsLabels[0] = new QLabel(QStringLiteral("Measure every"), led);
    m_secondsLabels[0]->setGeometry(236, 16, 90, 16);
    edtOxSeconds = new QLineEdit(QStringLiteral("30"), led);
    edtOxSeconds->setObjectName(QStringLiteral("edtOxSeconds"));
    edtOxSeconds->setGeometry(326, 12, 50, 22);
    m_secondsLabels[1] = new QLabel(QStringLiteral("seconds"), led);
    m_secondsLabels[1]->setGeometry(382, 16, 70, 16);
    m_waitLabels[0] = new QLabel(QStringLiteral("Wait"), led);
    m_waitLabels[0]->setGeometry(236, 48, 40, 16);
    edtWait = new QSpinBox(led);
    edtWait->setObjectName(QStringLiteral("edtWait"));
    // The wait counts scans, from 1 to 10.
    edtWait->setRange(1, 10);
    edtWait->setValue(1);
    edtWait->setGeometry(270, 44, 46, 22);
    m_waitLabels[1] = new QLabel(QStringLiteral("scans to start measuring after LED is ON"), led);
    m_waitLabels[1]->setWordWrap(true);
    m_waitLabels[1]->setGeometry(320, 40, 132, 44);

    Button5 = oxButton(QStringLiteral("Save Channel"), "Button5", this, {8, 298, 120, 26});
    Button6 = oxButton(QStringLiteral("Close Form"), "Button6", this, {344, 298, 120, 26});

    // Every button click runs its handler inside platform::RunHandler.
    const auto on = [this](QPushButton *button, void (TOxForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
    };
    on(Button2, &TOxForm::Button2Click);
    on(Button3, &TOxForm::Button3Click);
    on(Button4, &TOxForm::Button4Click);
    on(Button5, &TOxForm::Button5Click);
    on(Button6, &TOxForm::Button6Click);
    connect(ComboBox1, &QComboBox::activated, this, [this] { platform::RunHandler([this] { ComboBox1Select(); }); });
    connect(RadioGroup1, &platform::RadioGroup::clicked, this, [this] { RadioGroup1Click(); });
    // Called once here, with item 0 selected, so the timing controls start out disabled.
    RadioGroup1Click();

    // Each value is one its file keeps as a float; an Io of 0 or below gives no level, a K of
    // 0.001 or less a level of 0 at every scan, and a negative K the level with its sign turned.
    // Every refusal has always said "Incorrect Input!".
    const auto rule = [] { return kit::FieldRule::Single().toldAs(QStringLiteral("Incorrect Input!")); };
    // Builds a formatter for one format string; the standards use "%5.1f", K "%7.5f" and Io
    // "%7.1f".
    const auto shown = [](const char *format) {
        return [format](double v) { return kit::Format(QLatin1String(format), {v}); };
    };
    // m_values[0] and [1] are bound to Edit1 and Edit2; the two tables are kept apart so that
    // showConstants can refill K and Io without touching the standards.
    m_standards.add(Edit1, rule(), m_values[0])
        .shownAs(shown("%5.1f"))
        .add(Edit2, rule(), m_values[1])
        .shownAs(shown("%5.1f"));
    // K is taken only above 0.001 and Io only above 0; any other entry is refused when Save
    // Channel checks the table.
    m_constants.add(Edit3, rule().above(0.001), m_values[2])
        .shownAs(shown("%7.5f"))
        .add(Edit4, rule().above(0), m_values[3])
        .shownAs(shown("%7.1f"));
    OxForm = this;
}

TOxForm::~TOxForm()
{
    if (OxForm == this)
        OxForm = nullptr;
}

int TOxForm::channel()
{
    return m_choice.channel(*ComboBox1, this);
}

void TOxForm::ShowDevicesAnew()
{
    // A hidden form is skipped, because FormShow takes the items again the next time it is shown.
    if (isVisible())
        m_choice.showDevicesAnew(*ComboBox1);
}

void TOxForm::showEvent(QShowEvent *event)
{
    // Shows that come from the window system, such as restoring a minimised window, keep the
    // spectra and the edits as they are; only a show the program asks for runs FormShow.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TOxForm::FormShow()
{
    core::Global &g = global;
    // Both standard spectra are zeroed on every show, so any standard measured before the form was
    // last closed is gone.
    std::fill(g.OxLowSpectrum.begin(), g.OxLowSpectrum.end(), 0.0);
    std::fill(g.OxHighSpectrum.begin(), g.OxHighSpectrum.end(), 0.0);
    m_choice.takeItems(*ComboBox1);
    fillEdits();
}

void TOxForm::ComboBox1Select()
{
    fillEdits();
}

void TOxForm::fillEdits()
{
    // With no current channel the edits keep whatever they already show.
    const int chosen = m_choice.channelNow(*ComboBox1);
    if (chosen < 0)
        return;
    const auto ch = static_cast<std::size_t>(chosen);
    m_values[0] = global.OxLowStandard[ch];
    m_values[1] = global.OxHighStandard[ch];
    m_standards.show();
    // The unit goes into its edit directly and has no check.
    Edit5->setText(global.OxUnit[ch]);
    showConstants();
}

void TOxForm::showConstants()
{
    const int chosen = m_choice.channelNow(*ComboBox1);
    if (chosen < 0)
        return;
    const auto ch = static_cast<std::size_t>(chosen);
    m_values[2] = global.OxK[ch];
    m_values[3] = global.OxIo[ch];
    m_constants.show();
}

// A channel item without a spectrometer measures nothing.
void TOxForm::Button2Click()
{
    // channel() has already told the user when the chosen channel is gone.
    const int ch = channel();
    if (ch < 0 || OxygenPixels(ch) <= 0)
        return;
    CopyOxygenWorkingSpectrum(ch, global.OxLowSpectrum);
    platform::MessageDlg(QStringLiteral("Low Oxygen Standard Data Measured !"), platform::MsgDlgType::Information,
                         platform::mbOK, this);
}

void TOxForm::Button3Click()
{
    const int ch = channel();
    if (ch < 0 || OxygenPixels(ch) <= 0)
        return;
    CopyOxygenWorkingSpectrum(ch, global.OxHighSpectrum);
    platform::MessageDlg(QStringLiteral("High Oxygen Standard Data Measured !"), platform::MsgDlgType::Information,
                         platform::mbOK, this);
}

void TOxForm::Button4Click()
{
    const int ch = channel();
    if (ch < 0 || OxygenPixels(ch) <= 0)
        return;
    // showConstants runs whether or not the calculation succeeds, so the edits then show the
    // globals' K and Io and any K or Io typed but not yet saved is lost.
    if (!CalculateSternVolmer(ch))
        platform::MessageDlg(QStringLiteral("Error in calculation of Stern Volmer coefficients"),
                             platform::MsgDlgType::Error, platform::mbOK, this);
    showConstants();
}

void TOxForm::Button5Click()
{
    core::Global &g = global;
    const int chosen = channel();
    if (chosen < 0)
        return;
    const auto ch = static_cast<std::size_t>(chosen);
    // Taken whole or not at all.
    if (!m_standards.check() || !m_constants.check())
        return;
    // Only after both checks pass are the edits' values copied into m_values and from there into
    // the globals.
    m_standards.apply();
    m_constants.apply();
    // Save Channel changes only the globals; the oxygen ini is written by Close Form.
    g.OxUnit[ch] = Edit5->text().left(kOxUnitLength);
    g.OxLowStandard[ch] = m_values[0];
    g.OxHighStandard[ch] = m_values[1];
    g.OxK[ch] = m_values[2];
    g.OxIo[ch] = m_values[3];
}

void TOxForm::Button6Click()
{
    const core::UserSave userSave;
    core::SaveOxygenIni();
    // The ini is written on every close through this button, even when nothing has changed.
    close();
}

void TOxForm::RadioGroup1Click()
{
    // Item 1, "LED ON during Measurement", is the only one that enables the timing controls.
    const bool timed = RadioGroup1->itemIndex() == 1;
    for (QWidget *w : {static_cast<QWidget *>(m_secondsLabels[0]), static_cast<QWidget *>(m_secondsLabels[1]),
                       static_cast<QWidget *>(m_waitLabels[0]), static_cast<QWidget *>(m_waitLabels[1]),
                       static_cast<QWidget *>(edtOxSeconds), static_cast<QWidget *>(edtWait)})
        w->setEnabled(timed);
}

void TOxForm::ResetOxygenLedTimer()
{
    // The cycle starts now, with the elapsed text at zero and the state set to 0.
    ledCycleStart = kit::Now();
    ledCycleElapsed = QStringLiteral("00:00:00");
    ledCycleState = 0;
}

} // namespace history
