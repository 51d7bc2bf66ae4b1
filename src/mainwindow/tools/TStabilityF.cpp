/*
 * Builds the Stability Settings dialog and runs it modally from StabilitySettings1Click. The field
 * table binds the three edits to StabilityDeltaC, StabilityMinC and StabilityTimeout, and OK is
 * accepted only when fields.check() passes. The online check box is kept outside the table and
 * copied to and from StabilityOnline by hand. The command reuses the registered form or builds a
 * temporary one, shows the current values, applies them on OK and then writes stable.ini.
 */
#include "mainwindow/tools/TStabilityF.h"

#include "core/settings/typedfields.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace mainwindow {

// The first form built registers itself here; the destructor clears it only while it still points
// at that form.
TStabilityF *StabilityF = nullptr;

using core::global;

TStabilityF::TStabilityF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StabilityF"));
    setWindowTitle(QStringLiteral("Stability Settings"));

    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(80);
        return e;
    };
    edtDeltaC = edit("edtDeltaC");
    edtMinC = edit("edtMinC");
    edtTimeOutC = edit("edtTimeOutC");
    chkOnline = new QCheckBox(QStringLiteral("View delta C and elapsed time online in Chart "));
    chkOnline->setObjectName(QStringLiteral("chkOnline"));
    OKBtn = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    CancelBtn = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Stable if the C value in two successive \n"
                                              "measurements does not change more than: ")), 0, 0);
    grid->addWidget(edtDeltaC, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Minimum absolute C value should be at least:")), 1, 0);
    grid->addWidget(edtMinC, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of seconds after which a \n"
                                              "time out message will be raised:")), 2, 0);
    grid->addWidget(edtTimeOutC, 2, 1);
    grid->addWidget(chkOnline, 3, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(platform::ButtonRow({OKBtn, CancelBtn}));
    core::Global &g = global;
    // Both C values show with three decimals: 0.05 shows as "0.050". The time-out has no
    // formatter.
    const auto threeDecimals = [](double c) { return kit::Format(QStringLiteral("%.3f"), {c}); };
    fields.add(edtDeltaC, kit::FieldRule::Double(), g.StabilityDeltaC)
        .shownAs(threeDecimals)
        .add(edtMinC, kit::FieldRule::Double(), g.StabilityMinC)
        .shownAs(threeDecimals)
        .add(edtTimeOutC,
             kit::FieldRule::WholeOf<int32_t>().toldAs(QStringLiteral("%1 needs to be an integer value."),
                                                       kit::Telling::WarningBox),
             g.StabilityTimeout);
    // OK closes the dialog only when every field passes; otherwise the dialog stays open.
    platform::SetOkCheck(this, [this] { return fields.check(); });
    if (!StabilityF)
        StabilityF = this;
}

TStabilityF::~TStabilityF()
{
    if (StabilityF == this)
        StabilityF = nullptr;
}

void SaveStabilityIni()
{
    const core::Global &g = global;
    // The writes must keep this order, which is the file's layout: two reals, an int, a flag.
    kit::SettingsWriter w(core::SettingsPath(QStringLiteral("stable.ini")));
    w.writeReal(g.StabilityDeltaC);
    w.writeReal(g.StabilityMinC);
    w.writeInt(g.StabilityTimeout);
    w.writeFlag(g.StabilityOnline);
    w.commit();
}

void StabilitySettings1Click()
{
    core::Global &g = global;
    // Uses the registered form when there is one; otherwise a local form is built, which is
    // destroyed when the command returns.
    TStabilityF *form = StabilityF;
    std::unique_ptr<TStabilityF> local;
    if (!form) {
        local = std::make_unique<TStabilityF>();
        form = local.get();
    }
    // The edits are refreshed from the globals at every opening, so texts left by an earlier
    // cancelled run are not shown.
    form->fields.show();
    form->chkOnline->setChecked(g.StabilityOnline);

    if (platform::ShowModal(form, form->windowTitle()) == platform::mrOk) {
        form->fields.apply();
        g.StabilityOnline = form->chkOnline->isChecked();
    }
    // Runs on Cancel too; the file then gets the unchanged values.
    SaveStabilityIni();
}

} // namespace mainwindow
