#include "mainwindow/commands/TequiF.h"

#include "core/settings/typedfields.h"
#include "files/textexport.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace mainwindow {

TequiF *equiF = nullptr;

using core::global;

namespace {

const QString kEquiIni = QStringLiteral("equi.ini");

// Start, stop and interval of the grid.
using EquiValues = std::array<double, 3>;

// Which value makes a grid the export refuses: the start or the stop when it is no four-byte or
// finite number, else the interval; -1 when the export takes the grid.
int gridFaultIndex(const EquiValues &v)
{
    if (files::EquidistantGridFault(v[0], v[1], v[2]).isEmpty())
        return -1;
    if (!(std::fabs(v[0]) <= std::numeric_limits<float>::max()))
        return 0;
    if (!std::isfinite(v[1]))
        return 1;
    return 2;
}

// What the refusal of the value that spoils the grid names: the rule an interval above 0 breaks.
QString gridRule(const EquiValues &v, int fault)
{
    return fault == 2 ? files::EquidistantIntervalRule(v[0], v[1], v[2]) : QString();
}

} // namespace

TequiF::TequiF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("equiF"));
    setWindowTitle(QStringLiteral("Export to ASCII - equidistance settings"));

    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(80);
        return e;
    };
    edtStartWavEqui = edit("edtStartWavEqui");
    edtStopWavEqui = edit("edtStopWavEqui");
    edtIntervalEqui = edit("edtIntervalEqui");
    btnOK = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    BitBtn2 = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // The grid runs upward from the start; a distance beyond the span gives no point within it.
    core::Global &g = global;
    const auto text = [](double nm) { return kit::FixedText(nm, 2); };
    fields.add(edtStartWavEqui, kit::FieldRule::Single(), g.EquiStartWavelength)
        .shownAs(text)
        .add(edtStopWavEqui, kit::FieldRule::Single(), g.EquiStopWavelength)
        .shownAs(text)
        .ordered(edtStartWavEqui, edtStopWavEqui)
        .add(edtIntervalEqui,
             [this] {
                 return kit::FieldRule::Single().above(0).upTo(fields.value(edtStopWavEqui) - fields.value(edtStartWavEqui));
             },
             g.EquiInterval)
        .shownAs(text);
    platform::SetOkCheck(this, [this] { return CheckValues(); });

    auto *grid = new QGridLayout;
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Start export at Wavelength:", edtStartWavEqui},
        {"Stop export at Wavelength:", edtStopWavEqui},
        {"Distance between datapoints:", edtIntervalEqui},
    };
    int row = 0;
    for (const auto &[caption, e] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
        grid->addWidget(e, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("nanometer")), row, 2);
        ++row;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(platform::ButtonRow({btnOK, BitBtn2}));
    if (!equiF)
        equiF = this;
}

TequiF::~TequiF()
{
    if (equiF == this)
        equiF = nullptr;
}

void ReadEquiIni()
{
    core::Global &g = global;
    core::LoadSettingsFile(
        kEquiIni,
        [&g](const QString &path) {
            // Taken only as a grid the export takes.
            kit::SettingsReader r(path);
            EquiValues values{};
            QStringList lines;
            for (double &value : values) {
                lines << r.readText();
                if (!kit::TryReadNumber(lines.last(), value))
                    kit::ThrowInvalidNumericInput(path, r.lineNumber(), lines.last());
            }
            const int fault = gridFaultIndex(values);
            if (fault >= 0)
                kit::ThrowInvalidNumericInput(path, fault + 1, lines[fault]);
            return [&g, values] {
                g.EquiStartWavelength = values[0];
                g.EquiStopWavelength = values[1];
                g.EquiInterval = values[2];
            };
        },
        [&g] {
            g.EquiStartWavelength = 200;
            g.EquiStopWavelength = 1100;
            g.EquiInterval = 1;
        },
        WriteEquiIni, core::DamagedSettings::Replace);
}

bool TequiF::CheckValues()
{
    if (!fields.check())
        return false;
    // The grid is checked on what "equi.ini" will give back. The export walks from the start by
    // the interval until it passes the stop: a walk it could not make is told on the value typed,
    // the interval unless only an end was typed.
    QLineEdit *edits[3] = {edtStartWavEqui, edtStopWavEqui, edtIntervalEqui};
    EquiValues values{};
    for (std::size_t i = 0; i < 3; ++i)
        values[i] = kit::AsWritten(fields.value(edits[i]));
    if (gridFaultIndex(values) < 0)
        return true;
    QLineEdit *edit = edtIntervalEqui;
    if (!fields.typed(edit) && (fields.typed(edtStopWavEqui) || fields.typed(edtStartWavEqui)))
        edit = fields.typed(edtStopWavEqui) ? edtStopWavEqui : edtStartWavEqui;
    const QString rule = gridRule(values, 2);
    return core::RefuseTyped(edit, edit->text(), rule.isEmpty() ? kit::FieldRule::Single().range() : rule);
}

void WriteEquiIni()
{
    const core::Global &g = global;
    kit::SettingsWriter w(core::SettingsPath(kEquiIni));
    w.writeReal(g.EquiStartWavelength);
    w.writeReal(g.EquiStopWavelength);
    w.writeReal(g.EquiInterval);
    w.commit();
}

bool EditEquidistantSettings()
{
    ReadEquiIni();
    TequiF *form = equiF;
    std::unique_ptr<TequiF> local;
    if (!form) {
        local = std::make_unique<TequiF>();
        form = local.get();
    }
    form->fields.show();
    if (platform::ShowModal(form, form->windowTitle()) != platform::mrOk)
        return false;
    form->fields.apply();
    const core::UserSave userSave;
    WriteEquiIni();
    return true;
}

} // namespace mainwindow
