#include "modes/TFOSSettingsF.h"

#include "core/acquisition/inttime.h"
#include "core/device/detectorlimits.h"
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
constexpr int kMostFosAverages = 1024;

} // namespace

FosIniValues ReadFosIni(const QString &path)
{
    kit::SettingsReader r(path);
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
    gbFOSAuto->setVisible(false);
    // The automatic mode's settings keep their room while another mode is chosen.
    platform::KeepRoomWhenHidden({gbFOSAuto});

    chkRefIsRef = new QCheckBox(QStringLiteral("FOS Reference = Sample Reference"), this);
    chkRefIsRef->setObjectName(QStringLiteral("chkRefIsRef"));

    btnOK = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The interval is written as an integer and timed by: a text that is none keeps the dialog open,
    // as do averages that are not those in use. Auto mode switches sides once the interval is
    // over: one below a second would switch at every scan.
    platform::SetOkCheck(this, [this] {
        if (!takeTime(true) || !takeAverages(true))
            return false;
        takeTime(false);
        takeAverages(false);
        const QString text = edtEverySec->text();
        bool isInteger = false;
        const int seconds = text.trimmed().toInt(&isInteger);
        if (!isInteger || (rdgFOSMode->itemIndex() == 1 && seconds < 1))
            return platform::RefuseInput(edtEverySec, kit::NotAValidValue(text, kit::WholeRange(1, INT32_MAX)));
        return true;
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
    return QDialog::eventFilter(watched, event);
}

void TFOSSettingsF::LoadFosIni()
{
    core::Global &g = global;
    core::LoadSettingsFile(
        kFosIni,
        [this, &g](const QString &path) {
            const FosIniValues v = ReadFosIni(path);
            useLimited(v.intTime, v.averages);
            edtFOSinttime->setText(kit::Format(QStringLiteral("%.2f"), {v.intTime}));
            edtFOSAverage->setText(QString::number(v.averages));
            rdgFOSMode->setItemIndex(v.mode);
            rgFOSUpdate->setItemIndex(v.update);
            edtEverySec->setText(QString::number(v.everySeconds));
            chkRefIsRef->setChecked(v.refIsRef);
        },
        [this, &g] {
            // The main window's values (its edits show those in use).
            edtFOSinttime->setText(core::MainUi().text(ui::EditIntTime));
            edtFOSAverage->setText(core::MainUi().text(ui::editAverage));
            double time = g.FosIntTime;
            kit::TypedFloat(edtFOSinttime->text().trimmed(), time);
            useLimited(time, edtFOSAverage->text().trimmed().toInt());
            rdgFOSMode->setItemIndex(0);
            rgFOSUpdate->setItemIndex(0);
            edtEverySec->setText(QStringLiteral("60"));
            chkRefIsRef->setChecked(false);
        },
        [this] { SaveFosIni(); }, core::DamagedSettings::Replace);
    rdgFOSModeClick();
    rgFOSUpdateClick();
    edtFOSinttime->setModified(false);
}

void TFOSSettingsF::useLimited(double time, int averages)
{
    core::Global &g = global;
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
    w.writeInt(kit::StrToInt(edtEverySec->text().trimmed()));
    w.writeFlag(chkRefIsRef->isChecked());
    w.commit();
}

void TFOSSettingsF::rdgFOSModeClick()
{
    gbFOSAuto->setVisible(rdgFOSMode->itemIndex() == 1);
}

void TFOSSettingsF::rgFOSUpdateClick()
{
    lblEvery->setText(rgFOSUpdate->itemIndex() == 1 ? QStringLiteral("Measure sample every")
                                                    : QStringLiteral("Update FOS-reference every"));
}

void TFOSSettingsF::edtFOSinttimeEnter()
{
    m_timeOnEnter = global.FosIntTime;
}

void TFOSSettingsF::edtFOSinttimeExit()
{
    const bool typed = edtFOSinttime->isModified();
    edtFOSinttime->setModified(false);
    takeTime(false);
    if (typed && global.FosIntTime != m_timeOnEnter)
        ShowFosBox(QStringLiteral("Do not forget to Save new FOS Dark (black button) and FOS Reference \r(white "
                                  "button) after changing the integration time"),
                   platform::MsgDlgType::Information);
}

void TFOSSettingsF::edtFOSAverageExit()
{
    takeAverages(false);
}

bool TFOSSettingsF::takeTime(bool refuse)
{
    const QString text = edtFOSinttime->text();
    const double shortest = core::MinIntegrationTime(0), longest = core::MaxIntegrationTime(0);
    double time = 0;
    const bool number = kit::TypedFloat(text.trimmed(), time);
    if (number && time >= shortest && time <= longest) {
        if (!refuse)
            global.FosIntTime = static_cast<float>(time);
        return true;
    }
    const QString message = kit::NotAValidValue(text, core::IntegrationTimeRange(0));
    if (refuse)
        return platform::RefuseInput(edtFOSinttime, message);
    if (number)
        global.FosIntTime = static_cast<float>(std::clamp(time, shortest, longest));
    edtFOSinttime->setText(kit::Format(QStringLiteral("%.2f"), {global.FosIntTime}));
    edtFOSinttime->setModified(false);
    platform::ShowRefusal(message);
    return false;
}

bool TFOSSettingsF::takeAverages(bool refuse)
{
    const QString text = edtFOSAverage->text();
    bool isInteger = false;
    const int averages = text.trimmed().toInt(&isInteger);
    if (isInteger && averages >= 1 && averages <= kMostFosAverages) {
        if (!refuse)
            global.FosAverages = static_cast<int16_t>(averages);
        return true;
    }
    // An emptied edit asks for nothing: it only shows the averages again.
    if (text.trimmed().isEmpty()) {
        edtFOSAverage->setText(QString::number(global.FosAverages));
        return true;
    }
    const QString message = kit::NotAValidValue(text, QStringLiteral("1 to %1").arg(kMostFosAverages));
    if (refuse)
        return platform::RefuseInput(edtFOSAverage, message);
    if (isInteger)
        global.FosAverages = static_cast<int16_t>(std::clamp(averages, 1, kMostFosAverages));
    edtFOSAverage->setText(QString::number(global.FosAverages));
    platform::ShowRefusal(message);
    return false;
}

void TFOSSettingsF::btnFOSRefClick()
{
    if (RequestFosReference())
        edtFOSinttime->setModified(false);
}

void TFOSSettingsF::btnFOSDarkClick()
{
    RequestFosDark();
}

} // namespace modes
