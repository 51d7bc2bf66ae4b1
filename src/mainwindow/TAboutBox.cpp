/*
 * Builds the fixed-size about dialog: labels placed at absolute positions, a fixed-pitch list
 * under four column headings, a bevel, the OK button and a logo label. AboutLogo draws the logo in
 * three fixed marker shades plus other colours. It then recolours the image pixel by pixel to the
 * given palette, so the raised plate matches the button shades. The constructor fills the
 * operating-system and memory labels through ShowSystemInfo. Only then does it render the logo,
 * once, at the label's size and with the palette of that moment.
 */
#include "mainwindow/TAboutBox.h"

#include "mainwindow/aboutbox.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace mainwindow {

namespace {

// Marker colours: AboutLogo draws with exactly these values so the recolouring pass can find their
// pixels by equality.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kSilver = qRgb(192, 192, 192);
const QRgb kGrey = qRgb(128, 128, 128);
constexpr int kListPitch = 7;

// Only the position is given; adjustSize then sizes the label to the text it holds now, so a label
// created empty stays without width unless the caller fixes one.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

} // namespace

QImage AboutLogo(const QSize &size, const QPalette &palette)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        const QRect panel = image.rect().adjusted(0, 0, -1, -1);
        // A raised silver plate: white upper and left edges, grey lower and right ones.
        p.fillRect(panel, QColor(kSilver));
        p.setPen(QColor(kWhite));
        p.drawLine(panel.topLeft(), panel.topRight());
        p.drawLine(panel.topLeft(), panel.bottomLeft());
        p.setPen(QColor(kGrey));
        p.drawLine(panel.bottomLeft(), panel.bottomRight());
        p.drawLine(panel.topRight(), panel.bottomRight());
        // A spectrum band and the program's name.
        const QRect band(panel.right() - 190, panel.top() + 12, 170, panel.height() - 24);
        QLinearGradient spectrum(band.topLeft(), band.topRight());
        const QColor colours[] = {QColor(120, 0, 160), Qt::blue, Qt::cyan, Qt::green, Qt::yellow, QColor(255, 128, 0), Qt::red};
        // Seven evenly spread stops: i / 6.0 puts colour 0 at 0, colour 3 at 0.5 and colour 6 at
        // 1.
        for (int i = 0; i < 7; ++i)
            spectrum.setColorAt(i / 6.0, colours[i]);
        p.fillRect(band, spectrum);
        QFont font(QStringLiteral("Arial"), 22, QFont::Bold);
        // Without antialiasing each text pixel is exactly navy, so no blended pixels between text
        // and plate are left that the recolouring pass would not match.
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(QColor(0, 0, 128));
        p.drawText(panel.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quintelle"));
    }
    // Only pixels exactly equal to one of the three markers are replaced, by the palette's light,
    // button and dark colours; transparent pixels, whose alpha is zero, never match.
    const QRgb highlight = palette.color(QPalette::Light).rgb();
    const QRgb face = palette.color(QPalette::Button).rgb();
    const QRgb shadow = palette.color(QPalette::Dark).rgb();
    for (int y = 0; y < image.height(); ++y) {
        // Format_ARGB32 holds one 32-bit value per pixel, so a scan line can be read as an array
        // of QRgb as long as the image is wide.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == kWhite)
                line[x] = highlight;
            else if (line[x] == kSilver)
                line[x] = face;
            else if (line[x] == kGrey)
                line[x] = shadow;
        }
    }
    return image;
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The absolute geometry below is laid out for this size: the 505 px logo and bevel at x 8
    // leave 8 px on each side of the 521 px width.
    setFixedSize(521, 351);
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 505, 56);
    SKUName = label(this, "SKUName", {}, 28, 72);
    QFont bold = SKUName->font();
    bold.setPointSize(12);
    bold.setBold(true);
    SKUName->setFont(bold);
    SKUName->setFixedWidth(300);
    Version = label(this, "Version", {}, 28, 96);
    Version->setFixedWidth(300);
    Notice = label(this, "Notice", {}, 28, 114);
    Notice->setFixedWidth(470);
    Label1 = label(this, "Label1", QStringLiteral("Spectrometers found:"), 28, 140);
    Serialnum = label(this, "Serialnum", QStringLiteral("Serial Number:"), HeadingLefts[0], 160);
    lblDetector = label(this, "lblDetector", QStringLiteral("Detector:"), HeadingLefts[1], 160);
    lblFirmwareVersion = label(this, "lblFirmwareVersion", QStringLiteral("Firmware:"), HeadingLefts[2], 160);
    lbl_FPGA = label(this, "lbl_FPGA", QStringLiteral("FPGA:"), HeadingLefts[3], 160);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont fixed(QStringLiteral("Courier New"), 8);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    // Seven pixels a character: the pitch the column headings stand on.
    fixed.setLetterSpacing(QFont::AbsoluteSpacing, kListPitch - QFontMetrics(fixed).horizontalAdvance(QLatin1Char('0')));
    ListBox1->setFont(fixed);
    ListBox1->setFocusPolicy(Qt::NoFocus);
    ListBox1->setGeometry(HeadingLefts[0] - 4, 178, 489, 82);

    lblDLLversion = label(this, "lblDLLversion", {}, 28, 266);
    lblDLLversion->setFixedWidth(300);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 288, 505, 4);
    OS = label(this, "OS", {}, 28, 298);
    OS->setFixedWidth(400);
    PhysMem = label(this, "PhysMem", {}, 28, 318);
    PhysMem->setFixedWidth(400);

    OKButton = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setGeometry(438, 316, 75, 25);

    // rect() starts at 0,0, so its centre is half the fixed size; moving by the difference puts
    // the dialog's centre on the primary screen's centre. Without a primary screen the position
    // stays as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    ShowSystemInfo();
    // The logo is rendered here only, at Image1's 505 by 56 size and with the current palette; a
    // later palette change does not redraw it.
    Image1->setPixmap(QPixmap::fromImage(AboutLogo(Image1->size(), palette())));
}

void TAboutBox::ShowSystemInfo()
{
    ShowOSVersion();
    PhysMem->setText(PhysicalMemoryText(SystemPhysicalMemory()));
}

void TAboutBox::ShowOSVersion()
{
    OS->setText(SystemOSVersion());
}

} // namespace mainwindow
