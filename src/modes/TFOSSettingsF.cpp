/*
 * Builds the FOS settings dialog and keeps it in step with the global FOS values and "FOS.ini".
 * Through a FieldTable, the time, averages and interval edits are bound to global.FosIntTime,
 * global.FosAverages and m_everySeconds. The time and averages edits are taken when they are left
 * (through the event filter), and all three are taken again by OK, whose check decides on
 * checkAndApply's result. LoadFosIni fills the globals and the controls from the file, or from the
 * main window's edits and defaults, then refreshes the edits and the parts that depend on the
 * mode. SaveFosIni writes the six values in the order ReadFosIni reads them.
 */
#include "modes/TFOSSettingsF.h"

#include "core/acquisition/inttime.h"
#include "core/device/detectorlimits.h"
#include "core/settings/typedfields.h"
#include "modes/fosscan.h"
#include "modes/fosswitch.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfields.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace modes {

TFOSSettingsF *FOSSettingsF = nullptr;

using core::global;

namespace {

const QString kFosIni = QStringLiteral("FOS.ini");
// The upper limit for averages, used both by the edit's rule and by useLimited; it fits in the
// int16_t that the global holds.
constexpr int kMostFosAverages = 1024;

// The reference side's time: channel 0's.
kit::FieldRule fosTimeRule()
{
    return core::IntegrationTimeRule(0);
}

kit::FieldRule fosAveragesRule()
{
    return kit::FieldRule::Whole(1, kMostFosAverages);
}

// Left, an edit's number beyond its limits takes the nearer one (averages: a number of the
// edit's integer width).
kit::FieldRule fosTimeWhenLeft()
{
    return fosTimeRule().limited();
}

kit::FieldRule fosAveragesWhenLeft()
{
    return fosAveragesRule().limited(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

QString fosTimeText(double ms)
{
    // A time of 12.5 ms shows as "12.50".
    return kit::Format(QStringLiteral("%.2f"), {ms});
}

} // namespace

FosIniValues ReadFosIni(const QString &path)
{
    kit::SettingsReader r(path);
    // The fields are read in file order (time, averages, correction mode, update mode, seconds,
    // flag); SaveFosIni writes the same order, so the two must change together.
    FosIniValues v;
    // The program keeps the time as a float.
    v.intTime = kit::ReadFittingFloat(r, path);
    v.averages = r.readInt();
    v.mode = r.readCode("FOS correction mode", 1);
    v.update = r.readCode("FOS update mode", 1);
    v.everySeconds = r.readInt();
    v.refIsRef = r.readFlag();
    return v;
}

TFOSSettingsF::TFOSSettingsF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FOSSettingsF"));
    setWindowTitle(QStringLiteral("FOS Settings - reference channel"));
    // No border icons: the dialog ends by OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    FOSSettingsChart = new platform::Chart(this);
    FOSSettingsChart->setObjectName(QStringLiteral("FOSSettingsChart"));
    FOSSettingsChart->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    FOSSettingsChart->leftAxis().setTitle(QStringLiteral("A/D Counts"));
    FOSSettingsChart->setLegendVisible(false);
    FOSSettingsChart->setMinimumSize(400, 220);
    Series1 = &FOSSettingsChart->addSeries(platform::SeriesKind::Line);
    Series1->setColor(Qt::red);

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(80);
        return e;
    };
    edtFOSinttime = edit("edtFOSinttime");
    edtFOSAverage = edit("edtFOSAverage");
    // The filter sees focus entering and leaving only these two edits, so edtEverySec is taken
    // only by OK.
    edtFOSinttime->installEventFilter(this);
    edtFOSAverage->installEventFilter(this);
    btnFOSDark = new QPushButton(QStringLiteral("Dark"), this);
    btnFOSDark->setObjectName(QStringLiteral("btnFOSDark"));
    btnFOSDark->setToolTip(QStringLiteral("Save FOS Dark"));
    btnFOSDark->setStyleSheet(QStringLiteral("background-color: black; color: white"));
    btnFOSRef = new QPushButton(QStringLiteral("Reference"), this);
    btnFOSRef->setObjectName(QStringLiteral("btnFOSRef"));
    btnFOSRef->setToolTip(QStringLiteral("Save FOS reference"));
    btnFOSRef->setStyleSheet(QStringLiteral("background-color: white; color: black"));
    auto *values = new QGridLayout;
    const std::pair<const char *, QWidget *> rows[] = {
        {"Integration time [ms] for FOS - reference channel", edtFOSinttime},
        {"Nr of scans to Average for FOS - reference channel", edtFOSAverage},
        {"Save Dark for FOS - reference channel", btnFOSDark},
        {"Save Reference for FOS - reference channel", btnFOSRef},
    };
    int row = 0;
    // Each caption goes in column 0 and its control in column 1, one row per entry, in the order
    // of rows.
    for (const auto &[caption, w] : rows) {
        values->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        values->addWidget(w, row, 1);
        ++row;
    }

    rdgFOSMode = new platform::RadioGroup(QStringLiteral("FOS correction mode"), this);
    rdgFOSMode->setObjectName(QStringLiteral("rdgFOSMode"));
    rdgFOSMode->addItem(QStringLiteral("Software: user controls FOS switch frequency"));
    rdgFOSMode->addItem(QStringLiteral("Auto: FOS switch frequency is preset"));
    rdgFOSMode->setItemIndex(0);

    gbFOSAuto = new QGroupBox(this);
    gbFOSAuto->setObjectName(QStringLiteral("gbFOSAuto"));
    lblEvery = new QLabel(QStringLiteral("Update FOS-reference every"), gbFOSAuto);
    lblEvery->setObjectName(QStringLiteral("lblEvery"));
    edtEverySec = new QLineEdit(QStringLiteral("60"), gbFOSAuto);
    edtEverySec->setObjectName(QStringLiteral("edtEverySec"));
    rgFOSUpdate = new platform::RadioGroup(QString(), gbFOSAuto);
    rgFOSUpdate->setObjectName(QStringLiteral("rgFOSUpdate"));
    rgFOSUpdate->addItem(QStringLiteral("Continuously measure sample; update FOS-reference on switch"));
    rgFOSUpdate->addItem(QStringLiteral("Continuously update FOS-reference; measure sample on switch"));
    rgFOSUpdate->setItemIndex(0);
    auto *every = new QGridLayout(gbFOSAuto);
    every->addWidget(lblEvery, 0, 0);
    every->addWidget(edtEverySec, 0, 1);
    every->addWidget(new QLabel(QStringLiteral("seconds"), gbFOSAuto), 0, 2);
    every->addWidget(rgFOSUpdate, 1, 0, 1, 3);
    // Hidden until item 1 of rdgFOSMode is chosen; rdgFOSModeClick shows it.
    gbFOSAuto->setVisible(false);
    // The automatic mode's settings keep their room while another mode is chosen.
    platform::KeepRoomWhenHidden({gbFOSAuto});

    chkRefIsRef = new QCheckBox(QStringLiteral("FOS Reference = Sample Reference"), this);
    chkRefIsRef->setObjectName(QStringLiteral("chkRefIsRef"));

    btnOK = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Auto mode, which shows the interval, switches sides once it is over: one below a second
    // would switch at every scan. Software mode leaves the interval in use as it is.
    fields.add(edtFOSinttime, fosTimeRule, global.FosIntTime)
        .shownAs(fosTimeText)
        .add(edtFOSAverage, fosAveragesRule(), global.FosAverages)
        .add(edtEverySec, kit::FieldRule::Whole(1, std::numeric_limits<int32_t>::max()), m_everySeconds);
    // Writes the bound values into the edits; the time is shown with two decimals through
    // fosTimeText.
    fields.show();
    // Before checking, an emptied averages edit is refilled with the averages in use, so an empty
    // field is not refused; OK then goes by checkAndApply's result.
    platform::SetOkCheck(this, [this] {
        showAveragesWhenEmptied();
        return fields.checkAndApply();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FOSSettingsChart, 1);
    layout->addLayout(values);
    layout->addWidget(rdgFOSMode);
    layout->addWidget(gbFOSAuto);
    layout->addWidget(chkRefIsRef);
    layout->addLayout(platform::ButtonRow({btnOK, btnCancel}));

    connect(rdgFOSMode, &platform::RadioGroup::clicked, this,
            [this] { platform::RunHandler([this] { rdgFOSModeClick(); }); });
    connect(rgFOSUpdate, &platform::RadioGroup::clicked, this,
            [this] { platform::RunHandler([this] { rgFOSUpdateClick(); }); });
    connect(btnFOSRef, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnFOSRefClick(); }); });
    connect(btnFOSDark, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnFOSDarkClick(); }); });

    if (!FOSSettingsF)
        FOSSettingsF = this;
}

TFOSSettingsF::~TFOSSettingsF()
{
    if (FOSSettingsF == this)
        FOSSettingsF = nullptr;
}

bool TFOSSettingsF::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the time edit remembers the time in use, so that leaving it can tell whether typing
    // changed the value.
    if (watched == edtFOSinttime && event->type() == QEvent::FocusIn)
        platform::RunHandler([this] { edtFOSinttimeEnter(); });
    // Left for another control, not when the window goes or a popup takes the focus.
    if ((watched == edtFOSinttime || watched == edtFOSAverage) && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == edtFOSinttime)
                platform::RunHandler([this] { edtFOSinttimeExit(); });
            else
                platform::RunHandler([this] { edtFOSAverageExit(); });
        }
    }
    // No event is consumed here; every event goes on to QDialog's filter.
    return QDialog::eventFilter(watched, event);
}

void TFOSSettingsF::LoadFosIni()
{
    core::Global &g = global;
    core::LoadSettingsFile(
        kFosIni,
        [this](const QString &path) {
            // ReadFosIni runs when the reader is called, and only the lambda it returns applies
            // the values. A file that throws part way through reading therefore changes no control
            // or global here.
            return [this, v = ReadFosIni(path)] {
                useLimited(v.intTime, v.averages);
                rdgFOSMode->setItemIndex(v.mode);
                rgFOSUpdate->setItemIndex(v.update);
                m_everySeconds = v.everySeconds;
                chkRefIsRef->setChecked(v.refIsRef);
            };
        },
        [this, &g] {
            // The main window's values (its edits show those in use).
            const kit::TypedValue time = kit::ReadTyped(core::MainUi().text(ui::EditIntTime), fosTimeWhenLeft());
            const kit::TypedValue averages = kit::ReadTyped(core::MainUi().text(ui::editAverage), fosAveragesWhenLeft());
            // A main-window text that the limited rules refuse falls back to the global value
            // already in use; a number out of range is brought to the nearer limit.
            useLimited(time.refused() ? g.FosIntTime : time.value, averages.refused() ? g.FosAverages : averages.whole());
            rdgFOSMode->setItemIndex(0);
            rgFOSUpdate->setItemIndex(0);
            m_everySeconds = 60;
            chkRefIsRef->setChecked(false);
        },
        [this] { SaveFosIni(); }, core::DamagedSettings::Replace);
    fields.show();
    // Called directly so the auto group's visibility and the interval's label match the items just
    // loaded.
    rdgFOSModeClick();
    rgFOSUpdateClick();
    // Cleared so that leaving the time edit without typing does not bring up the reminder about
    // the FOS dark and reference.
    edtFOSinttime->setModified(false);
}

void TFOSSettingsF::useLimited(double time, int averages)
{
    core::Global &g = global;
    // The time is clamped to channel 0's limits as a double and then narrowed to float. The
    // averages are clamped to 1 .. 1024 before the int16_t cast, so 5000 becomes 1024 and 0
    // becomes 1.
    g.FosIntTime = static_cast<float>(std::clamp<double>(time, core::MinIntegrationTime(0), core::MaxIntegrationTime(0)));
    g.FosAverages = static_cast<int16_t>(std::clamp(averages, 1, kMostFosAverages));
}

void TFOSSettingsF::SaveFosIni()
{
    const core::Global &g = global;
    kit::SettingsWriter w(core::SettingsPath(kFosIni));
    w.writeReal(g.FosIntTime);
    w.writeInt(g.FosAverages);
    w.writeInt(rdgFOSMode->itemIndex());
    w.writeInt(rgFOSUpdate->itemIndex());
    w.writeInt(m_everySeconds);
    w.writeFlag(chkRefIsRef->isChecked());
    w.commit();
}

void TFOSSettingsF::rdgFOSModeClick()
{
    // Any item other than 1, including -1, hides the auto settings.
    gbFOSAuto->setVisible(rdgFOSMode->itemIndex() == 1);
}

void TFOSSettingsF::rgFOSUpdateClick()
{
    // The label names what happens once per interval: item 1 measures the sample, any other item
    // updates the FOS reference.
    lblEvery->setText(rgFOSUpdate->itemIndex() == 1 ? QStringLiteral("Measure sample every")
                                                    : QStringLiteral("Update FOS-reference every"));
}

void TFOSSettingsF::edtFOSinttimeEnter()
{
    m_timeOnEnter = global.FosIntTime;
}

void TFOSSettingsF::edtFOSinttimeExit()
{
    // Read before TakeLeftEdit, which may rewrite the edit's text.
    const bool typed = edtFOSinttime->isModified();
    core::TakeLeftEdit(edtFOSinttime, fosTimeWhenLeft(), global.FosIntTime, fosTimeText);
    edtFOSinttime->setModified(false);
    // The reminder appears only when the user typed in the edit and the time taken differs from
    // the time on entry; typing 10.00 over 10.00 gives none.
    if (typed && global.FosIntTime != m_timeOnEnter)
        ShowFosBox(QStringLiteral("Do not forget to Save new FOS Dark (black button) and FOS Reference \r(white "
                                  "button) after changing the integration time"),
                   platform::MsgDlgType::Information);
}

void TFOSSettingsF::edtFOSAverageExit()
{
    // Refilled first, so an empty edit is taken as the averages in use rather than refused.
    showAveragesWhenEmptied();
    core::TakeLeftEdit(edtFOSAverage, fosAveragesWhenLeft(), global.FosAverages);
}

void TFOSSettingsF::showAveragesWhenEmptied()
{
    if (edtFOSAverage->text().trimmed().isEmpty())
        edtFOSAverage->setText(QString::number(global.FosAverages));
}

void TFOSSettingsF::btnFOSRefClick()
{
    // On a saved reference, the modified mark is cleared, so a time typed before saving does not
    // bring up the reminder when the edit is left.
    if (RequestFosReference())
        edtFOSinttime->setModified(false);
}

void TFOSSettingsF::btnFOSDarkClick()
{
    RequestFosDark();
}

} // namespace modes
