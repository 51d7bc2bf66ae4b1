/*
 * Builds the fixed-size saturation detection dialog. It holds two explanatory labels, a radio
 * group with the three detection modes, and a label with three checkboxes for further saturation
 * output. OK and Cancel are wired to accept and reject. The dialog reads and writes no settings
 * itself.
 */
#include "core/acquisition/TsatdetectF.h"

#include "platform/radiogroup.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace core {

// Set by the first instance and cleared only by that instance's own destructor.
TsatdetectF *satdetectF = nullptr;

namespace {

// Labels span 500 pixels from the left margin of 16, at the given top.
QLabel *label(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(16, top, 500, 16);
    return l;
}

// Checkboxes start 8 pixels further in than the labels and are 480 wide.
QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(24, top, 480, 17);
    return c;
}

} // namespace

QString TsatdetectF::SaturatedLabelText()
{
    return QStringLiteral("\"saturated\" appears in the Quintelle main window statusbar for that channel.");
}

TsatdetectF::TsatdetectF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("satdetectF"));
    setWindowTitle(QStringLiteral("Saturation Detection"));
    setFixedSize(532, 330);

    Label1 = label(this, "Label1",
                   QStringLiteral("If one or more pixels of a spectrometer channel are saturated,  the text label"), 8);
    Label2 = label(this, "Label2", SaturatedLabelText(), 26);
    rdgSaturationDetection = new platform::RadioGroup(QStringLiteral("Set Saturation Detection"), this);
    rdgSaturationDetection->setObjectName(QStringLiteral("rdgSaturationDetection"));
    // Items are added in this order, so the first is Off and the last is the autocorrecting mode.
    for (const char *item : {"Off", "Detect Saturated Pixels at saturation level",
                             "Detect all Saturated Pixels and autocorrect inverted pixel values"})
        rdgSaturationDetection->addItem(QString::fromLatin1(item));
    rdgSaturationDetection->setGeometry(16, 50, 500, 92);
    Label3 = label(this, "Label3",
                   QStringLiteral("Additionally, more detailed information can be retrieved in the following ways:"), 152);
    // The three boxes are 24 pixels apart, from 176 to 224.
    chkSatGraph = checkBox(this, "chkSatGraph", QStringLiteral("Visualize saturated pixels areas in graph"), 176);
    chkLogScreen = checkBox(this, "chkLogScreen", QStringLiteral("Log saturated pixel areas to screen"), 200);
    chkLogFile = checkBox(this, "chkLogFile", QStringLiteral("Log saturated pixel areas to file on \"Save Measurement\" "), 224);

    Okbtn = new QPushButton(QStringLiteral("OK"), this);
    Okbtn->setObjectName(QStringLiteral("Okbtn"));
    Okbtn->setGeometry(174, 264, 75, 25);
    Cancelbtn = new QPushButton(QStringLiteral("Cancel"), this);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    Cancelbtn->setGeometry(282, 264, 75, 25);
    connect(Okbtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);

    if (!satdetectF)
        satdetectF = this;
}

TsatdetectF::~TsatdetectF()
{
    if (satdetectF == this)
        satdetectF = nullptr;
}

} // namespace core
