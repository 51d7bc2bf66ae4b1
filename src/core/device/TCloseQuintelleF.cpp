/*
 * Builds the stay-on-top "Closing Quintelle" dialog with two labels, sized 400x100 and centred on
 * the primary screen. The first instance constructed becomes the one reachable through the global
 * CloseQuintelleF pointer. Its destructor clears that pointer, so the pointer is either null or a
 * live dialog.
 */
#include "core/device/TCloseQuintelleF.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace core {

TCloseQuintelleF *CloseQuintelleF = nullptr;

TCloseQuintelleF::TCloseQuintelleF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CloseQuintelleF"));
    setWindowTitle(QStringLiteral("Closing Quintelle"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label1 = new QLabel(QStringLiteral("Closing Quintelle......"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Please wait  a moment for current scan to end"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    resize(400, 100);
    // Without a primary screen, the dialog keeps Qt's default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // Only the first instance is published; a later one leaves the pointer on the earlier dialog.
    if (!CloseQuintelleF)
        CloseQuintelleF = this;
}

TCloseQuintelleF::~TCloseQuintelleF()
{
    if (CloseQuintelleF == this)
        CloseQuintelleF = nullptr;
}

} // namespace core
