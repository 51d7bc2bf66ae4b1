/*
 * Builds the error dialog: three read-only, word-wrapping text boxes under centred titles, and an
 * OK button that accepts it. One shared instance is kept in errorf. ShowErrorMessage creates that
 * instance on first use, fills the three boxes and shows it modally through the platform layer,
 * which is also handed the three texts joined by line ends. The destructor clears errorf only when
 * it points at the dialog being destroyed, so the next call makes a new one.
 */
#include "core/device/Terrorf.h"

#include "platform/dialogs.h"
#include "state/global.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace core {

Terrorf *errorf = nullptr;

namespace {

QPlainTextEdit *memo(QWidget *parent, const char *name, int top, int height)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setGeometry(10, top, 400, height);
    return m;
}

QLabel *title(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignHCenter);
    l->setGeometry(0, top, 428, 16);
    return l;
}

} // namespace

Terrorf::Terrorf(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("errorf"));
    setWindowTitle(QStringLiteral("Error"));
    setFixedSize(428, 492);
    reported = title(this, "reported", QStringLiteral("Error reported"), 16);
    Memoreport = memo(this, "Memoreport", 32, 89);
    cause = title(this, "cause", QStringLiteral("Error cause"), 148);
    MemoCause = memo(this, "MemoCause", 168, 89);
    Solution = title(this, "Solution", QStringLiteral("Solution"), 288);
    Memosolution = memo(this, "Memosolution", 304, 113);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(176, 424, 89, 33);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

Terrorf::~Terrorf()
{
    if (errorf == this)
        errorf = nullptr;
}

void ShowErrorMessage(const QString &report, const QString &cause, const QString &solution)
{
    if (!errorf)
        errorf = new Terrorf;
    errorf->Memoreport->setPlainText(report);
    errorf->MemoCause->setPlainText(cause);
    errorf->Memosolution->setPlainText(solution);
    platform::ShowModal(errorf, report + '\n' + cause + '\n' + solution);
}

void DarkAndReferenceSaved(bool &allSaved)
{
    allSaved = true;
    // The loop stops at the first active channel that lacks either spectrum, leaving allSaved
    // false. Channels whose ChannelActive is not 1 are never checked, so with no active channel
    // the result is true.
    for (int ch = 0; ch < MaxChannels && allSaved; ++ch)
        if (global.ChannelActive[ch] == 1)
            allSaved = global.DarkSaved[ch] && global.ReferenceSaved[ch];
}

} // namespace core
