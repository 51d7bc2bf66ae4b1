/*
 * Handles the workbook path and the wavelength coefficients of the Torvadin assembly form.
 * LoadBenchWorkbookPath picks the production workbook from "svrtvd.ini", or from the default on
 * the share. Each program-driven show of the form reloads that path and fills the five edits from
 * channel 0's wavelength fit. Each edit's editingFinished writes its term back through
 * TakeLeftEdit into core::global.DeviceConfigs[0]. Button1 lets the user choose another workbook
 * and saves it to "svrtvd.ini" at once. The first form constructed registers itself as frmSVRTvd
 * until it is destroyed.
 */
#include "service/TfrmSVRTvd.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "service/benchinfo.h"
#include "service/boardassembly.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace service {

TfrmSVRTvd *frmSVRTvd = nullptr;

QString DefaultBenchWorkbook()
{
    // BenchesRoot throws when the share is missing, so callers get EInOutError rather than a
    // partial path.
    return kit::JoinPath(BenchesRoot(), QStringLiteral("Torvadin.xls"));
}

QString LoadBenchWorkbookPath()
{
    // The settings file is created only when FindFile finds none, so a chosen workbook survives
    // later runs.
    const QString settings = core::SettingsPath(QLatin1String(BenchWorkbookSettingsFile));
    const QString found = kit::FindFile(settings);
    if (found.isEmpty()) {
        const QString path = DefaultBenchWorkbook();
        // The default is written before returning, so the next run finds "svrtvd.ini" and takes
        // the other branch.
        kit::WriteTextLines(settings, {path});
        return path;
    }
    // An empty settings file gives an empty first line through value(0).
    const QString named = kit::ReadTextLines(found).value(0);
    // A workbook that is gone: the default for this run, the file left as it is.
    return kit::FileExists(named) ? named : DefaultBenchWorkbook();
}

TfrmSVRTvd::TfrmSVRTvd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSVRTvd"));
    setWindowTitle(QStringLiteral("Torvadin Assembly Form"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *panel = new QGroupBox(QStringLiteral("Wavelength Calibration Coefficients"), this);
    auto *form = new QFormLayout(panel);
    const char *names[5] = {"EditI", "Editx1", "Editx2", "Editx3", "Editx4"};
    const char *captions[5] = {"Intercept", "First Coefficient", "Second Coefficient", "Third Coefficient",
                               "Fourth Coefficient"};
    std::array<QLineEdit *, 5> edits{};
    // The names and captions arrays are indexed alike, so entry i of each belongs to coefficient
    // i.
    for (int i = 0; i < 5; ++i) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(names[i]));
        form->addRow(QLatin1String(captions[i]), e);
        edits[static_cast<std::size_t>(i)] = e;
    }
    EditI = edits[0];
    Editx1 = edits[1];
    Editx2 = edits[2];
    Editx3 = edits[3];
    Editx4 = edits[4];
    auto *imports = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
        auto *b = new QPushButton(QStringLiteral("(%1)").arg(i + 1), panel);
        b->setObjectName(QStringLiteral("btnImport%1").arg(i + 1));
        b->setToolTip(QStringLiteral("Import the coefficients of order %1 from the production workbook").arg(i + 1));
        // The import buttons start hidden and nothing in this file shows them.
        b->setVisible(false);
        imports->addWidget(b);
        btnImport[static_cast<std::size_t>(i)] = b;
        // The lambda passes i + 1, so btnImportClick receives 1 to 8 while the array is indexed 0
        // to 7.
        connect(b, &QPushButton::clicked, this, [this, i] { btnImportClick(i + 1); });
    }
    form->addRow(imports);
    Button1 = new QPushButton(QStringLiteral("Change Torvadin File"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Button1 and lblFile start hidden; lblFile is still kept up to date by FormShow and
    // Button1Click.
    Button1->setVisible(false);
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setVisible(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(lblFile);
    layout->addLayout(buttons);

    for (int i = 0; i < 5; ++i)
        connect(edits[static_cast<std::size_t>(i)], &QLineEdit::editingFinished, this,
                [this, i] { platform::RunHandler([this, i] { EditExit(i); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { Button1Click(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Only the first form becomes the global frmSVRTvd; later instances leave it pointing at the
    // first.
    if (!frmSVRTvd)
        frmSVRTvd = this;
}

TfrmSVRTvd::~TfrmSVRTvd()
{
    // The global is cleared only by the form it names, so destroying a later instance leaves it
    // set.
    if (frmSVRTvd == this)
        frmSVRTvd = nullptr;
}

void TfrmSVRTvd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore from minimised,
    // so those do not reload the coefficients over the user's edits.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
}

std::function<QString(double)> TfrmSVRTvd::coefficientText(int index)
{
    // Index 0 (the intercept) and index 1 use fixed notation with different digit arguments;
    // indices 2 to 4 and any other value fall to exponent notation.
    switch (index) {
    case 0: return [](double x) { return kit::FloatToStrF(x, kit::FloatFormat::Fixed, 7, 3); };
    case 1: return [](double x) { return kit::FloatToStrF(x, kit::FloatFormat::Fixed, 7, 6); };
    default: return [](double x) { return kit::FloatToStrF(x, kit::FloatFormat::Exponent, 6, 2); };
    }
}

void TfrmSVRTvd::FormShow()
{
    // The workbook path is read again on every show and can throw when the share is missing.
    m_workbook = LoadBenchWorkbookPath();
    lblFile->setText(m_workbook);
    const core::DeviceConfig &c = core::global.DeviceConfigs[0];
    // The fit is copied into floats so each term is shown from the stored single-precision value.
    const float fit[5] = {c.WavelengthFit[0], c.WavelengthFit[1], c.WavelengthFit[2], c.WavelengthFit[3],
                          c.WavelengthFit[4]};
    for (int i = 0; i < 5; ++i)
        coefficientEdits()[static_cast<std::size_t>(i)]->setText(coefficientText(i)(fit[i]));
}

void TfrmSVRTvd::EditExit(int index)
{
    // Out-of-range indices are ignored, because the index also selects the WavelengthFit element.
    if (index < 0 || index >= 5)
        return;
    // Refused, the edit shows the term in use again.
    const auto i = static_cast<std::size_t>(index);
    // ConfigRealRule reads the text as a single; the field writes it into
    // DeviceConfigs[0].WavelengthFit[i] as a float, and the formatter redisplays it.
    core::TakeLeftEdit(coefficientEdits()[i], ConfigRealRule(), WavelengthFitField(i), coefficientText(index));
}

void TfrmSVRTvd::Button1Click()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Select Filename with Torvadin data");
    options.filter = QStringLiteral("Torvadin Excel Sheet|*.xls");
    const QFileInfo current(m_workbook);
    options.dir = current.absolutePath();
    options.fileName = current.fileName();
    // An empty workbook path yields an empty dir, so this branch also covers a workbook that was
    // never set.
    if (m_workbook.isEmpty() || !kit::DirectoryExists(options.dir)) {
        platform::MessageDlg(QStringLiteral("Directory does no longer exist. Default Pathname has been changed to: ") +
                                 core::global.ProgramDir,
                             platform::MsgDlgType::Information, platform::mbOK);
        options.dir = core::global.ProgramDir;
    }
    const QStringList chosen = platform::OpenFilesDialog(options);
    // Cancelling the dialog leaves the workbook, the settings file and the label unchanged.
    if (chosen.isEmpty())
        return;
    // Only the first of the selected files is kept.
    m_workbook = chosen.first();
    kit::WriteTextLines(core::SettingsPath(QLatin1String(BenchWorkbookSettingsFile)), {m_workbook});
    lblFile->setText(m_workbook);
}

} // namespace service
