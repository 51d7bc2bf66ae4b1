/*
 * Builds the About dialog in code: labels at fixed coordinates, a list of found spectrometers with
 * column headings, system information and a painted logo. The constructor first creates every
 * widget. placeHeadings then sets the list's character pitch so its columns sit under the
 * headings, which may widen the list and the dialog. Only after that are the logo, separator and
 * OK button sized to the final width and the box centred. AboutLogo paints with fixed marker
 * colours and then swaps those exact pixels for the palette's colours.
 */
#include "mainwindow/commands/TAboutBox.h"

#include "mainwindow/commands/aboutbox.h"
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
#include <QStyle>

#include <algorithm>

namespace mainwindow {

namespace {

// These three values are markers: AboutLogo replaces every pixel of exactly these values by a
// palette role, so they must stay distinct from the logo's other colours.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kSilver = qRgb(192, 192, 192);
const QRgb kGrey = qRgb(128, 128, 128);
// The smallest horizontal distance, in pixels, between characters in the list.
constexpr int kListPitch = 7;
constexpr int kListLeft = 24;
constexpr int kHeadingTop = 160;
constexpr int kHeadingGap = 6;
constexpr int kListChars = 61;  // the FPGA version's 15 characters end a line

// The label takes its text's natural size. Callers fix the width afterwards where longer text may
// arrive later.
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
        // Seven colours at stops 0, 1/6, ..., 1 spread evenly across the band.
        for (int i = 0; i < 7; ++i)
            spectrum.setColorAt(i / 6.0, colours[i]);
        p.fillRect(band, spectrum);
        QFont font(QStringLiteral("Arial"), 22, QFont::Bold);
        // Without antialiasing the text is drawn in its one colour only.
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(QColor(0, 0, 128));
        p.drawText(panel.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quintelle"));
    }
    const QRgb highlight = palette.color(QPalette::Light).rgb();
    const QRgb face = palette.color(QPalette::Button).rgb();
    const QRgb shadow = palette.color(QPalette::Dark).rgb();
    // Format_ARGB32 lets each scan line be read as QRgb. The markers are opaque, so only fully
    // opaque pixels of exactly those values change.
    for (int y = 0; y < image.height(); ++y) {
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
    // A starting size only. placeHeadings may widen the box.
    setFixedSize(521, 351);
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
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
    // The four headings start at x 0. placeHeadings moves them over their columns.
    Serialnum = label(this, "Serialnum", QStringLiteral("Serial Number:"), 0, kHeadingTop);
    lblDetector = label(this, "lblDetector", QStringLiteral("Detector:"), 0, kHeadingTop);
    lblFirmwareVersion = label(this, "lblFirmwareVersion", QStringLiteral("Firmware:"), 0, kHeadingTop);
    lbl_FPGA = label(this, "lbl_FPGA", QStringLiteral("FPGA:"), 0, kHeadingTop);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFocusPolicy(Qt::NoFocus);
    ListBox1->setGeometry(kListLeft, 178, 489, 82);
    // This must run before the logo, separator and OK button take their geometry from width(),
    // since it can widen the dialog.
    placeHeadings();

    lblDLLversion = label(this, "lblDLLversion", {}, 28, 266);
    lblDLLversion->setFixedWidth(300);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    OS = label(this, "OS", {}, 28, 298);
    OS->setFixedWidth(400);
    PhysMem = label(this, "PhysMem", {}, 28, 318);
    PhysMem->setFixedWidth(400);

    OKButton = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // The logo, the separator and OK end 8 pixels inside the right edge, as wide as the list made
    // the box.
    Image1->setGeometry(8, 8, width() - 16, 56);
    Bevel1->setGeometry(8, 288, width() - 16, 4);
    OKButton->setGeometry(width() - 8 - 75, 316, 75, 25);

    // Centred after the size is final, so a wider box still lands in the middle.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    ShowSystemInfo();
    // Painted after Image1 has its geometry, so the logo matches the label's size.
    Image1->setPixmap(QPixmap::fromImage(AboutLogo(Image1->size(), palette())));
}

// The result is in dialog coordinates, the same ones the headings are moved in.
int TAboutBox::listTextLeft() const
{
    // An item's text starts one focus-frame margin and a pixel inside the list's frame.
    return ListBox1->x() + ListBox1->frameWidth() +
           ListBox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox1) + 1;
}

// Worked example: a 60-pixel heading over a 9-character column gives (60 + 6 + 8) / 9 = 8, so the
// pitch becomes 8. The letter spacing adds pitch minus the width of '0', so each fixed-pitch
// character advances exactly pitch pixels. Heading i then sits ColumnChars[i] characters from the
// text's left.
void TAboutBox::placeHeadings()
{
    // The list's characters are seven pixels apart, or as far apart as keeps each heading clear
    // of the next; every heading stands over its column.
    QLabel *headings[4] = {Serialnum, lblDetector, lblFirmwareVersion, lbl_FPGA};
    int pitch = kListPitch;
    // The last heading has no next column to clear, so only the first three widths are checked.
    for (int i = 0; i < 3; ++i) {
        const int chars = ColumnChars[i + 1] - ColumnChars[i];
        pitch = std::max(pitch, (headings[i]->width() + kHeadingGap + chars - 1) / chars);
    }
    QFont fixed(QStringLiteral("Courier New"), 8);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setLetterSpacing(QFont::AbsoluteSpacing, pitch - QFontMetrics(fixed).horizontalAdvance(QLatin1Char('0')));
    ListBox1->setFont(fixed);
    const QFontMetrics shown(fixed);
    const int left = listTextLeft();
    for (int i = 0; i < 4; ++i)
        headings[i]->move(left + shown.horizontalAdvance(QString(ColumnChars[i], u'0')), kHeadingTop);
    // The list is widened to hold kListChars characters plus 24 pixels, and the dialog keeps an
    // 8-pixel margin to its right.
    const int listWidth =
        std::max(ListBox1->width(), left - ListBox1->x() + shown.horizontalAdvance(QString(kListChars, u'0')) + 24);
    ListBox1->resize(listWidth, ListBox1->height());
    setFixedSize(std::max(width(), ListBox1->x() + listWidth + 8), height());
}

// Fills only the OS and memory labels. The other labels and the list are left as they are.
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
