/*
 * Builds the comments dialog that closes the L*a*b* chart's pending comment line. Ok, Enter in the
 * edit and Cancel all go through finish. finish first ends the chart's pending comment. Only on Ok
 * does it then look up the LCh descriptions of the chart's last colour and append one results
 * line, with the typed comment, to the results file named in the global state. The first dialog
 * built becomes the shared ttform pointer, and the chart's a*b* plane is asked to repaint once the
 * dialog hides.
 */
#include "colour/Tttform.h"

#include "colour/TlabchartF.h"
#include "colour/formparts.h"
#include "colour/labresults.h"
#include "colour/lchtables.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace colour {

// Set by the first dialog built; later ones never replace it, and the one it names clears it when
// destroyed.
Tttform *ttform = nullptr;

Tttform::Tttform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ttform"));
    setWindowTitle(QStringLiteral("Control # / Comments"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QGridLayout(this);
    Label1 = named(new QLabel(QStringLiteral("Comments to save with this measurement"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setMinimumWidth(300);
    Okbtn = named(new QPushButton(QStringLiteral("Ok"), this), "Okbtn");
    Cancelbtn = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancelbtn");
    Okbtn->setAutoDefault(false);
    Cancelbtn->setAutoDefault(false);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Edit1, 1, 0, 1, 2);
    layout->addWidget(Okbtn, 2, 0);
    layout->addWidget(Cancelbtn, 2, 1);
    connect(Okbtn, &QPushButton::clicked, this, &Tttform::OkbtnClick);
    connect(Cancelbtn, &QPushButton::clicked, this, &Tttform::CancelbtnClick);
    // Enter in the edit is Ok.
    connect(Edit1, &QLineEdit::returnPressed, this, &Tttform::OkbtnClick);
    if (!ttform)
        ttform = this;
}

Tttform::~Tttform()
{
    if (ttform == this)
        ttform = nullptr;
}

void Tttform::OkbtnClick()
{
    finish(true);
}

void Tttform::CancelbtnClick()
{
    finish(false);
}

void Tttform::finish(bool write)
{
    // Read once. Without a chart there is no pending comment to end, and a written line carries
    // zero L*, C and H.
    TlabchartF *chart = labchartF;
    if (chart)
        chart->EndPendingComment();
    // The file found is where the line goes; the name as set is what the not-found message shows.
    const QString results = core::global.LabResultsFile;
    if (write) {
        const QString found = kit::FindFile(results);
        if (!found.isEmpty()) {
            const std::array<float, 3> lch = chart ? chart->LastColorLCH : std::array<float, 3>{};
            const std::array<QString, 3> texts = LookupLchDescriptions(lch[0], lch[1], lch[2]);
            AppendResultsLine(found, LchResultsLine(kit::Now(), Edit1->text(), lch[0], lch[1], lch[2], texts[0],
                                                    texts[1], texts[2]));
        } else {
            platform::ShowMessage(results + QStringLiteral(" not found"));
        }
    }
    // Hidden first, so the plane's repaint is requested with the dialog already gone.
    hide();
    if (chart)
        chart->Paintab->update();
}

} // namespace colour
