/*
 * Keeps the equidistant ASCII export's start, stop and interval in the global settings and in a
 * settings file, and edits them in a dialog. EditEquidistantSettings reads the file and fills the
 * dialog with the values. On OK it passes the three texts through TakeEquiSettings and writes the
 * file back. CheckValues and TakeEquiSettings both run files::EquidistantGridFault on the three
 * numbers: the first before the dialog closes, the second when its values are taken.
 */
#include "mainwindow/TequiF.h"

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
#include <QVBoxLayout>

#include <memory>

namespace mainwindow {

TequiF *equiF = nullptr;

using core::global;

namespace {

const QString kEquiIni = QStringLiteral("equi.ini");

} // namespace

TequiF::TequiF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("equiF"));
    setWindowTitle(QStringLiteral("Export to ASCII - equidistance settings"));

    // Each edit is 80 px wide; it gets its parent when added to the grid laid out on this dialog.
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
    btnOK->setDefault(true);
    BitBtn2 = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // CheckValues is registered as the check run for OK.
    platform::SetOkCheck(this, [this] { return CheckValues(); });

    auto *grid = new QGridLayout;
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Start export at Wavelength:", edtStartWavEqui},
        {"Stop export at Wavelength:", edtStopWavEqui},
        {"Distance between datapoints:", edtIntervalEqui},
    };
    int row = 0;
    // One grid row per value: caption, edit and unit label in columns 0 to 2.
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
    // LoadSettingsFile gets the reader, the defaults, WriteEquiIni to store them, and the way to
    // report a damaged file.
    core::LoadSettingsFile(
        kEquiIni,
        [&g](const QString &path) {
            // Taken only whole: a damaged file changes nothing.
            kit::SettingsReader r(path);
            const double start = r.readReal();
            const double stop = r.readReal();
            const double interval = r.readReal();
            g.EquiStartWavelength = start;
            g.EquiStopWavelength = stop;
            g.EquiInterval = interval;
        },
        [&g] {
            g.EquiStartWavelength = 200;
            g.EquiStopWavelength = 1100;
            g.EquiInterval = 1;
        },
        WriteEquiIni, core::DamagedSettings::Report);
}

bool TequiF::CheckValues()
{
    double values[3] = {};
    QLineEdit *edits[3] = {edtStartWavEqui, edtStopWavEqui, edtIntervalEqui};
    // Edits are checked in the order start, stop, interval; the first whose text is no number is
    // refused, and the grid is then not checked.
    for (int i = 0; i < 3; ++i)
        if (!kit::TypedFloat(edits[i]->text(), values[i]))
            return platform::RefuseInput(edits[i], kit::NotAValidValue(edits[i]->text()));
    // The export walks from the start by the interval until it passes the stop.
    const QString fault = files::EquidistantGridFault(values[0], values[1], values[2]);
    if (fault.isEmpty())
        return true;
    // Any grid fault, even one caused by the start or stop, is reported on the interval edit.
    return platform::RefuseInput(edtIntervalEqui, kit::NotAValidValue(edtIntervalEqui->text()));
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

void TakeEquiSettings(const QString &start, const QString &stop, const QString &interval)
{
    core::Global &g = global;
    // Start and stop are parsed straight into the settings; the interval goes through a copy, so
    // it changes only if it both parses and passes the grid check.
    kit::ParseFloat(start, g.EquiStartWavelength);
    kit::ParseFloat(stop, g.EquiStopWavelength);
    double step = g.EquiInterval;
    if (!kit::ParseFloat(interval, step))
        return;
    // The export walks from the start by the interval until it passes the stop: an interval that
    // cannot get it there is as unusable as one that is no number.
    if (!files::EquidistantGridFault(g.EquiStartWavelength, g.EquiStopWavelength, step).isEmpty()) {
        kit::ShowNotAValidValue(interval);
        return;
    }
    g.EquiInterval = step;
}

bool EditEquidistantSettings()
{
    const core::Global &g = global;
    ReadEquiIni();
    // The registered dialog is reused if there is one; otherwise a temporary one is built and
    // freed by local when the function returns.
    TequiF *form = equiF;
    std::unique_ptr<TequiF> local;
    if (!form) {
        local = std::make_unique<TequiF>();
        form = local.get();
    }
    form->edtStartWavEqui->setText(kit::FixedText(g.EquiStartWavelength, 2));
    form->edtStopWavEqui->setText(kit::FixedText(g.EquiStopWavelength, 2));
    form->edtIntervalEqui->setText(kit::FixedText(g.EquiInterval, 2));
    // Any result other than mrOk leaves the settings and the file as ReadEquiIni left them.
    if (platform::ShowModal(form, form->windowTitle()) != platform::mrOk)
        return false;
    TakeEquiSettings(form->edtStartWavEqui->text(), form->edtStopWavEqui->text(), form->edtIntervalEqui->text());
    WriteEquiIni();
    return true;
}

} // namespace mainwindow
