/*
 * Shows a frameless splash dialog that deletes itself when closed, centred on the primary screen.
 * Its background is a painted dark gradient with a spectrum band near the bottom, and above it are
 * ten hidden white labels 40 px apart. ShowLine fills in a label and reveals it; ShowSplashLine
 * does the same for a possibly null splash. Showing the dialog runs FormShow, which fills in the
 * first line.
 */
#include "core/device/TWelcomeF.h"

#include "platform/fontscale.h"
#include "platform/tickclock.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace core {

namespace {

// A vertical dark-blue gradient covers the whole picture. A seven-colour band sits at sixths
// across the width, 18 px tall and starting 60 px above the bottom edge; for a height of 566 it
// spans y 506 to 524.
QPixmap splashPicture(int w, int h)
{
    QPixmap picture(w, h);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(12, 34, 86));
    sky.setColorAt(1, QColor(4, 10, 30));
    p.fillRect(picture.rect(), sky);
    // A spectrum band across the lower part of the picture.
    QLinearGradient band(0, 0, w, 0);
    const QColor colours[] = {Qt::darkMagenta, Qt::blue, Qt::cyan, Qt::green, Qt::yellow, QColor(255, 128, 0), Qt::red};
    for (int i = 0; i < 7; ++i)
        band.setColorAt(i / 6.0, colours[i]);
    p.fillRect(QRect(0, h - 60, w, 18), band);
    return picture;
}

} // namespace

TWelcomeF::TWelcomeF(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WelcomeF"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The width follows the system font, so that the lines fit.
    const int width = platform::ScaledWidth(449);
    const int height = 566;
    setFixedSize(width, height);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, width, height);
    Image1->setPixmap(splashPicture(width, height));

    QFont font(QStringLiteral("Trebuchet MS"));
    font.setPixelSize(21);
    font.setBold(true);
    // Ten labels with tops from 40 to 400 px, each starting hidden until ShowLine reveals it.
    for (int i = 0; i < 10; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->setGeometry(platform::ScaledWidth(16), 40 + i * 40, platform::ScaledWidth(420), 30);
        label->hide();
        Labels[static_cast<std::size_t>(i)] = label;
    }
}

void TWelcomeF::ShowLine(int labelNumber, const QString &text)
{
    QLabel *label = Label(labelNumber);
    label->setText(text);
    label->setVisible(true);
}

void TWelcomeF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TWelcomeF::FormShow()
{
    ShowLine(1, QStringLiteral("Starting Quintelle 7.5.0..."));
}

void ShowSplashLine(TWelcomeF *splash, int labelNumber, const QString &text)
{
    // A null splash is ignored, so callers need not check.
    if (!splash)
        return;
    splash->ShowLine(labelNumber, text);
    platform::Delay(1);
}

} // namespace core
