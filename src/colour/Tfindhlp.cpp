/*
 * Builds the help window for the grid search's expressions. It shows a caption, then one row per
 * symbol group with a dash and its meaning, and an OK button that accepts the dialog. The first
 * instance constructed stores itself in findhlp and clears it again when destroyed.
 */
#include "colour/Tfindhlp.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace colour {

Tfindhlp *findhlp = nullptr;

Tfindhlp::Tfindhlp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("findhlp"));
    setWindowTitle(QStringLiteral("Find help"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Regular expressions can consist of :"), this), 0, 0, 1, 3);
    int row = 1;
    // Each pair fills one grid row, counting up from row 1. When the loop ends, row is one past
    // the last pair, so the OK button lands below them.
    for (auto [symbols, meaning] :
         {std::pair{"* or ?", "meaning any or single character can be substituted on position"},
          std::pair{"> or <", "meaning text must be alphabetically larger or less "},
          std::pair{"!", "negation of the condition"}, std::pair{"& or ^", "and or or function of two conditions"}}) {
        layout->addWidget(new QLabel(QLatin1String(symbols), this), row, 0);
        layout->addWidget(new QLabel(QStringLiteral("-"), this), row, 1);
        layout->addWidget(new QLabel(QLatin1String(meaning), this), row++, 2);
    }
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Button1, row, 2, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    if (!findhlp)
        findhlp = this;
}

Tfindhlp::~Tfindhlp()
{
    if (findhlp == this)
        findhlp = nullptr;
}

} // namespace colour
