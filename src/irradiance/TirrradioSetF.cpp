/*
 * Builds the editor for one radiometric line: a line-number spin box, an editable quantity list in
 * the system's fixed-width font, and "from"/"to" wavelength edits bound to the from and to members
 * through the field table. OK is accepted only when the field table's check passes. The range
 * edits take part in that check only while the list text names a quantity other than None. The
 * first dialog constructed registers itself in irrradioSetF, and its destructor clears it.
 */
#include "irradiance/TirrradioSetF.h"

#include "irradiance/irrchartlogic.h"
#include "platform/dialogs.h"
#include "state/kit/numtext.h"
#include "state/radioquantity.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace irradiance {

// Set by the first dialog constructed and cleared only by that same dialog's destructor.
TirrradioSetF *irrradioSetF = nullptr;

TirrradioSetF::TirrradioSetF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("irrradioSetF"));
    setWindowTitle(QStringLiteral("Radiometric Parameter Selection"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *grid = new QGridLayout(this);
    auto *label2 = new QLabel(QStringLiteral("Edit Radiometric Parameter at line: "), this);
    label2->setObjectName(QStringLiteral("Label2"));
    edtLineNr = new QSpinBox(this);
    edtLineNr->setObjectName(QStringLiteral("edtLineNr"));
    // Wrapping is off, so stepping up from 10 stays at 10 instead of going back to 1.
    edtLineNr->setRange(1, 10);
    edtLineNr->setWrapping(false);
    edtLineNr->setValue(1);
    grid->addWidget(label2, 0, 0, 1, 3);
    grid->addWidget(edtLineNr, 0, 3);

    auto *label1 = new QLabel(QStringLiteral("Radiometric Parameter"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The list is editable but typed text is never added to it; text that matches no item is read
    // by rangeUsed as RadioNoItem.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(label1, 1, 0, 1, 4);
    grid->addWidget(ComboBox1, 2, 0, 1, 4);

    edtFromnm = new QLineEdit(this);
    edtFromnm->setObjectName(QStringLiteral("edtFromnm"));
    edtTonm = new QLineEdit(this);
    edtTonm->setObjectName(QStringLiteral("edtTonm"));
    grid->addWidget(new QLabel(QStringLiteral("from"), this), 3, 0);
    grid->addWidget(edtFromnm, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), this), 3, 2);
    grid->addWidget(edtTonm, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("nm"), this), 3, 4);

    // A quantity is integrated over an upward range of numbers a float holds.
    const auto shown = [](double nm) { return kit::FixedText(nm, 1); };
    // Each edit is bound to its member and tested by RadioRangeRule only while rangeUsed holds.
    // Choosing None, or typing a text no item has, therefore lets OK through whatever the edits
    // hold.
    fields.add(edtFromnm, RadioRangeRule(), from)
        .shownAs(shown)
        .usedWhen([this] { return rangeUsed(); })
        .add(edtTonm, RadioRangeRule(), to)
        .shownAs(shown)
        .usedWhen([this] { return rangeUsed(); })
        .ordered(edtFromnm, edtTonm);
    // The dialog's OK check is the field table's check, registered before the OK button exists.
    platform::SetOkCheck(this, [this] { return fields.check(); });

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    grid->addWidget(btnOk, 4, 3);
    connect(btnOk, &QPushButton::clicked, this, [this] { platform::OkClick(this); });

    // A second dialog leaves the global pointing at the first.
    if (!irrradioSetF)
        irrradioSetF = this;
}

bool TirrradioSetF::rangeUsed() const
{
    // sphere decides whether the list text is matched against the sphere's emitted items.
    const int16_t code = core::RadioParamFromListText(ComboBox1->currentText(), sphere);
    return code != core::RadioNoItem && code != core::RadioNone;
}

TirrradioSetF::~TirrradioSetF()
{
    // Only the registered dialog clears the global, so destroying another instance leaves the
    // registration in place.
    if (irrradioSetF == this)
        irrradioSetF = nullptr;
}

} // namespace irradiance
