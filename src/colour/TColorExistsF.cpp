/*
 * A modal dialog that tells the user a product ID already exists, and shows the colour stored for
 * it above the new colour. Each colour is a panel with three read-only edits for L, a and b, and
 * nothing here fills them. Yes closes with mrYes; No shows an information message and then closes
 * with mrNo. The first instance built registers itself in the global ColorExistsF, and its
 * destructor clears that pointer.
 */
#include "colour/TColorExistsF.h"

#include "colour/formparts.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace colour {

// Null until the first dialog is built, and null again once that dialog is destroyed.
TColorExistsF *ColorExistsF = nullptr;

namespace {

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

// A panel with its three edits "LREF=", "aREF=", "bREF=".
QGridLayout *colourRow(QWidget *parent, QLabel *panel, QLineEdit *L, QLineEdit *a, QLineEdit *b)
{
    auto *row = new QGridLayout;
    // The panel spans three rows in column 0, beside the label in column 1 and the edit in column
    // 2 of each row.
    row->addWidget(panel, 0, 0, 3, 1);
    int r = 0;
    for (auto [caption, edit] : {std::pair{"LREF=", L}, std::pair{"aREF=", a}, std::pair{"bREF=", b}}) {
        row->addWidget(new QLabel(QLatin1String(caption), parent), r, 1);
        row->addWidget(edit, r++, 2);
    }
    return row;
}

} // namespace

TColorExistsF::TColorExistsF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColorExistsF"));
    setWindowTitle(QStringLiteral("ProductID already exists"));
    // Removes the title bar's context help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Edit1 = readOnlyEdit(this, "Edit1");
    PanelInDB = colourPanel(this, "PanelInDB");
    EditLdb = readOnlyEdit(this, "EditLdb");
    Editadb = readOnlyEdit(this, "Editadb");
    Editbdb = readOnlyEdit(this, "Editbdb");
    PanelToAdd = colourPanel(this, "PanelToAdd");
    EditLnew = readOnlyEdit(this, "EditLnew");
    Editanew = readOnlyEdit(this, "Editanew");
    Editbnew = readOnlyEdit(this, "Editbnew");
    Yesbtn = named(new QPushButton(QStringLiteral("&Yes"), this), "Yesbtn");
    Nobtn = named(new QPushButton(QStringLiteral("&No"), this), "Nobtn");
    // Yes is the default button, so pressing Enter answers Yes.
    Yesbtn->setDefault(true);

    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("The productID  "), this));
    // Stretch factor 1 lets the ID edit take the spare width between its two labels.
    name->addWidget(Edit1, 1);
    name->addWidget(new QLabel(QStringLiteral("already exists"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Yesbtn);
    buttons->addWidget(Nobtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addWidget(new QLabel(QStringLiteral("The current color for this productID in the database is: "), this));
    layout->addLayout(colourRow(this, PanelInDB, EditLdb, Editadb, Editbdb));
    layout->addWidget(new QLabel(
        QStringLiteral("Do you want to overwrite the color above by the new color (below) for this product?"), this));
    layout->addLayout(colourRow(this, PanelToAdd, EditLnew, Editanew, Editbnew));
    layout->addLayout(buttons);

    connect(Yesbtn, &QPushButton::clicked, this, &TColorExistsF::YesbtnClick);
    connect(Nobtn, &QPushButton::clicked, this, &TColorExistsF::NobtnClick);
    // A later instance does not replace the dialog already registered.
    if (!ColorExistsF)
        ColorExistsF = this;
}

TColorExistsF::~TColorExistsF()
{
    // Only the registered dialog clears the pointer, so destroying another instance leaves it set.
    if (ColorExistsF == this)
        ColorExistsF = nullptr;
}

void TColorExistsF::YesbtnClick()
{
    done(platform::mrYes);
}

void TColorExistsF::NobtnClick()
{
    // The message box is modal and comes before done, so the dialog closes only after the user
    // confirms it.
    platform::MessageDlg(QStringLiteral("Enter another name for the ProductID to add these color parameters to the "
                                        "Product Color Table"),
                         platform::MsgDlgType::Information, platform::mbOK, this);
    done(platform::mrNo);
}

} // namespace colour
