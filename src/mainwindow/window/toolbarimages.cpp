/*
 * Draws the tool bar pictures with QPainter on a 20-unit grid and hands them out as QIcons keyed
 * by button name. ToolBarIcon first looks up a "name#image" key for a picture specific to one
 * image, then the plain name. A matching desktop theme icon wins when the entry names one and the
 * theme has it. Otherwise the entry's drawing function is rendered into transparent pixmaps at
 * scales 1 and 2. The picture functions share one pen style and a few building blocks (axes,
 * frame, bell peak, noisy dark line) that they layer onto the same painter. A name with no entry
 * gets an empty icon.
 */
#include "mainwindow/window/toolbarimages.h"

#include "mainwindow/window/mainmenu.h"

#include <QConicalGradient>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <numbers>

namespace mainwindow {

namespace {

// Everything is drawn on a 20 x 20 grid.
const QColor kInk(0, 0, 128);
// Grey of the small chart axes that most mode and scale pictures start with.
const QColor kAxis(96, 96, 96);

// Round caps and joins keep the short strokes on a 20-unit grid from ending in square corners. The
// default width is 1.5 units.
QPen Pen(const QColor &colour, double width = 1.5)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The axes of a small chart: y up the left, x along the bottom.
void Axes(QPainter &p)
{
    p.setPen(Pen(kAxis, 1.2));
    // One stroke down the left from (3,2) to (3,17), then along the bottom to (18,17). Peaks drawn
    // on top use 17 or less as their base so they sit on or above the x axis.
    p.drawPolyline(QPolygonF{QPointF(3, 2), QPointF(3, 17), QPointF(18, 17)});
}

// A bell-shaped peak between x0 and x1, its top at `top`, on the line `base`.
QPainterPath Peak(double x0, double x1, double top, double base, double width)
{
    // The path is open; callers that fill it, such as Reference, close it down to the base first.
    QPainterPath path;
    const double centre = (x0 + x1) / 2;
    // Samples every half unit from x0 to x1. The 1e-9 tolerance keeps x1 itself as the last sample
    // when floating sums land a hair above it.
    for (double x = x0; x <= x1 + 1e-9; x += 0.5) {
        const double u = (x - centre) / width;
        // A Gaussian bump: at the centre u is 0 and y equals top, and it falls toward base on both
        // sides. For Peak(3, 17, 5, 17, 4.5) the centre is 10. At x = 3, u is about -1.56 and
        // exp(-u*u) is about 0.089, so y = 17 - 12 * 0.089, about 15.9.
        const QPointF point(x, base - (base - top) * std::exp(-u * u));
        // x starts equal to x0, so only the first sample opens the path; every later sample
        // extends it.
        if (x == x0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

// A spectrometer reading: a square frame with what the detector sees inside.
void Frame(QPainter &p, const QBrush &fill)
{
    p.setPen(Pen(QColor(64, 64, 64), 1.2));
    p.setBrush(fill);
    // A 16 x 16 square from (2,2), with corners rounded by 2 units, filled with the given brush.
    p.drawRoundedRect(QRectF(2, 2, 16, 16), 2, 2);
    // The brush is cleared so that lines and polylines the caller draws next are not filled.
    p.setBrush(Qt::NoBrush);
}

void Reference(QPainter &p)
{
    Frame(p, Qt::white);
    // The open peak is closed by going down to the base at x = 17 and back along it to x = 3, so
    // the fill covers the area under the curve.
    QPainterPath lamp = Peak(3, 17, 5, 17, 4.5);
    lamp.lineTo(17, 17);
    lamp.lineTo(3, 17);
    // A horizontal gradient across x 3 to 17 with five stops at 0, 0.25, 0.5, 0.75 and 1, so the
    // colour changes along the spectrum rather than with height.
    QLinearGradient rainbow(3, 0, 17, 0);
    const QColor colours[] = {QColor(128, 0, 160), Qt::blue, QColor(0, 170, 0), QColor(240, 200, 0), Qt::red};
    for (int i = 0; i < 5; ++i)
        rainbow.setColorAt(i / 4.0, colours[i]);
    // No outline: only the gradient fill shows over the white frame.
    p.setPen(Qt::NoPen);
    p.setBrush(rainbow);
    p.drawPath(lamp);
}

// The reference taken on a calibrated white tile: the tile under the lamp's spectrum.
void ReferenceTile(QPainter &p)
{
    // The tile is painted over the finished reference picture, so its lower part covers the bottom
    // of the lamp spectrum.
    Reference(p);
    p.setPen(Pen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(245, 245, 235));
    p.drawPolygon(QPolygonF{QPointF(1, 19), QPointF(6, 13), QPointF(19, 13), QPointF(14, 19)});
}

// A low, slightly noisy line: what the detector sees without light.
QPolygonF DarkLine(double level)
{
    // Thirteen points at x = 4 through 16, each the level plus a fixed offset. The wiggle is the
    // same on every call, so the picture never changes.
    QPolygonF line;
    const double wiggle[] = {0, 0.6, -0.4, 0.3, -0.6, 0.4, 0, -0.3, 0.5, -0.2, 0.2, -0.5, 0.3};
    for (int i = 0; i <= 12; ++i)
        line << QPointF(4 + i, level + wiggle[i]);
    return line;
}

void Dark(QPainter &p)
{
    Frame(p, Qt::black);
    p.setPen(Pen(QColor(170, 170, 170), 1.2));
    // Light grey on the black frame, low at level 14.
    p.drawPolyline(DarkLine(14));
}

void SubtractDark(QPainter &p)
{
    // A single thick white bar across the black frame.
    Frame(p, Qt::black);
    p.setPen(Pen(Qt::white, 2.5));
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
}

void Background(QPainter &p)
{
    // A grey frame with the line higher, at level 11. The four short strokes below it, at x = 5,
    // 8, 11 and 14, hatch the floor.
    Frame(p, QColor(200, 200, 200));
    p.setPen(Pen(kInk, 1.2));
    p.drawPolyline(DarkLine(11));
    p.setPen(Pen(QColor(120, 120, 120), 1));
    for (double x = 5; x < 16; x += 3)
        p.drawLine(QPointF(x, 15.5), QPointF(x + 1.5, 14));
}

void Save(QPainter &p)
{
    // A dark blue body whose top right corner is cut, with a white label at the bottom and a grey
    // shutter at the top.
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(QColor(60, 90, 170));
    p.drawPolygon(QPolygonF{QPointF(2.5, 2.5), QPointF(15, 2.5), QPointF(17.5, 5), QPointF(17.5, 17.5), QPointF(2.5, 17.5)});
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 10.5, 10, 7));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(6, 2.5, 7, 5));
}

void Print(QPainter &p)
{
    // Paper on top, body in the middle, and a printed sheet at the bottom carrying two ink lines.
    p.setPen(Pen(QColor(64, 64, 64), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 2.5, 8, 6));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 12.5, 8, 5));
    p.setPen(Pen(kInk, 1));
    p.drawLine(QPointF(7.5, 14.5), QPointF(12.5, 14.5));
    p.drawLine(QPointF(7.5, 16), QPointF(11, 16));
}

void Channels(QPainter &p)
{
    Axes(p);
    p.setPen(Pen(Qt::red, 1.4));
    p.drawPath(Peak(4, 17, 5, 15, 3));
    p.setPen(Pen(Qt::blue, 1.4));
    // The second, lower and wider peak is shifted two units left so the two channels overlap
    // without covering each other.
    p.drawPath(Peak(4, 17, 9, 13, 5).translated(-2, 0));
}

void Scope(QPainter &p)
{
    Axes(p);
    p.setPen(Pen(Qt::blue, 1.3));
    // A jagged trace with sharp spikes, unlike the smooth peaks of the other modes.
    p.drawPolyline(QPolygonF{QPointF(4, 14), QPointF(6, 12), QPointF(7, 6), QPointF(8, 12), QPointF(10, 11),
                             QPointF(11, 3), QPointF(12, 11), QPointF(14, 9), QPointF(15, 12), QPointF(17, 14)});
}

void Absorbance(QPainter &p)
{
    Axes(p);
    p.setPen(Pen(QColor(176, 0, 0), 1.6));
    // One tall, narrow dark red peak.
    p.drawPath(Peak(4, 17, 4, 15, 2.8));
}

void Transmittance(QPainter &p)
{
    // A beam passing a sample: full before, weaker after.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 200, 255));
    // The sample is drawn first as a fill without outline. The beam is thick before it and thin
    // after it, and the outline is drawn last so it lies over both beam ends.
    p.drawRect(QRectF(8, 3, 4, 14));
    p.setPen(Pen(QColor(230, 120, 0), 2.6));
    p.drawLine(QPointF(1.5, 10), QPointF(8, 10));
    p.setPen(Pen(QColor(230, 120, 0), 1.2));
    p.drawLine(QPointF(12, 10), QPointF(18.5, 10));
    p.setPen(Pen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8, 3, 4, 14));
}

void Reflectance(QPainter &p)
{
    // A ray falling on a surface and leaving it.
    p.setPen(Pen(QColor(90, 90, 90), 2.5));
    // A thick grey surface line. The ray goes down to (10,14.5) and back up, and the small
    // polyline puts an arrow head on its far end.
    p.drawLine(QPointF(2, 16.5), QPointF(18, 16.5));
    p.setPen(Pen(QColor(230, 120, 0), 1.6));
    p.drawPolyline(QPolygonF{QPointF(3, 3), QPointF(10, 14.5), QPointF(17, 3)});
    p.drawPolyline(QPolygonF{QPointF(13.5, 3.5), QPointF(17, 3), QPointF(16.8, 6.5)});
}

void Irradiance(QPainter &p)
{
    p.setPen(Pen(QColor(230, 120, 0), 1.4));
    for (int i = 0; i < 8; ++i) {
        // Eight rays at 45-degree steps around (10,10), each running from radius 6 out to 8.5. For
        // example, i = 0 gives (16,10) to (18.5,10). The disc of radius 4 drawn after them leaves
        // a gap before the rays begin.
        const double a = i * std::numbers::pi / 4;
        p.drawLine(QPointF(10 + 6 * std::cos(a), 10 + 6 * std::sin(a)), QPointF(10 + 8.5 * std::cos(a), 10 + 8.5 * std::sin(a)));
    }
    p.setBrush(QColor(255, 210, 0));
    p.drawEllipse(QPointF(10, 10), 4, 4);
}

// A vertical arrow with heads at both ends.
void DoubleArrow(QPainter &p, double x, double top, double bottom)
{
    // The shaft plus two chevrons whose arms reach 2.5 units out and 2.5 units back from each tip.
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.drawPolyline(QPolygonF{QPointF(x - 2.5, top + 2.5), QPointF(x, top), QPointF(x + 2.5, top + 2.5)});
    p.drawPolyline(QPolygonF{QPointF(x - 2.5, bottom - 2.5), QPointF(x, bottom), QPointF(x + 2.5, bottom - 2.5)});
}

void AutoscaleY(QPainter &p)
{
    Axes(p);
    p.setPen(Pen(Qt::blue, 1.4));
    // A peak that reaches almost the top of the grid, with a green double arrow spanning it, for
    // autoscaling the y axis.
    p.drawPath(Peak(6, 18, 2.5, 15, 2.5));
    p.setPen(Pen(QColor(0, 128, 0), 1.4));
    DoubleArrow(p, 7, 2.5, 14.5);
}

void ChangeScale(QPainter &p)
{
    Axes(p);
    p.setPen(Pen(kAxis, 1));
    // Tick marks at y = 5, 8, 11 and 14 left of the y axis, and at x = 6, 9, 12 and 15 below the x
    // axis.
    for (double y = 5; y < 17; y += 3)
        p.drawLine(QPointF(1, y), QPointF(3, y));
    for (double x = 6; x < 18; x += 3)
        p.drawLine(QPointF(x, 17), QPointF(x, 19));
    p.setPen(Pen(kInk, 1.4));
    // A diagonal arrow pointing up and right toward (16,4).
    p.drawLine(QPointF(6, 14), QPointF(16, 4));
    p.drawPolyline(QPolygonF{QPointF(12.5, 4), QPointF(16, 4), QPointF(16, 7.5)});
}

void GraphicReset(QPainter &p)
{
    Axes(p);
    // A turning arrow: back to the full range.
    p.setPen(Pen(QColor(0, 128, 0), 1.5));
    // drawArc takes angles in sixteenths of a degree, so this arc starts at 30 degrees and sweeps
    // 270 degrees, leaving a gap for the arrow head.
    p.drawArc(QRectF(6, 4, 10, 10), 30 * 16, 270 * 16);
    p.drawPolyline(QPolygonF{QPointF(15.5, 3.5), QPointF(15.6, 7.2), QPointF(12, 7)});
}

void PresetScale(QPainter &p)
{
    Axes(p);
    QPen dashed = Pen(kInk, 1.2);
    // A dashed rectangle marks the preset range, with a green arrow pointing into it.
    dashed.setDashPattern({2, 1.5});
    p.setPen(dashed);
    p.drawRect(QRectF(8, 4, 8, 8));
    p.setPen(Pen(QColor(0, 128, 0), 1.4));
    p.drawLine(QPointF(5, 15), QPointF(10.5, 9.5));
    p.drawPolyline(QPolygonF{QPointF(7, 9.5), QPointF(10.5, 9.5), QPointF(10.5, 13)});
}

void Autoconfigure(QPainter &p)
{
    // A stopwatch: the integration time found by itself.
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(Qt::white);
    // The stopwatch face is filled white so the hands stand out. The crown is a short stem with a
    // crossbar above the face.
    p.drawEllipse(QPointF(10, 11.5), 7, 7);
    p.drawLine(QPointF(10, 4.5), QPointF(10, 2));
    p.drawLine(QPointF(8, 1.8), QPointF(12, 1.8));
    p.setPen(Pen(Qt::red, 1.5));
    p.drawLine(QPointF(10, 11.5), QPointF(13.5, 7.5));
    p.setPen(Pen(kInk, 1.2));
    p.drawLine(QPointF(10, 11.5), QPointF(10, 7));
}

void Cursor(QPainter &p)
{
    Axes(p);
    p.setPen(Pen(Qt::blue, 1.3));
    p.drawPath(Peak(4, 18, 4, 15, 3.5));
    p.setPen(Pen(Qt::red, 1.3));
    // A red vertical cursor line across a blue peak, right of its centre.
    p.drawLine(QPointF(13, 1.5), QPointF(13, 18.5));
}

// Triangles pointing left (-1) or right (+1), one or two of them.
void Step(QPainter &p, int direction, int count)
{
    // Each triangle is 6 units wide, and the group is centred on x = 10. For direction -1 and
    // count 2, start is 16, so the backs are at 16 and 10 and the tips at 10 and 4. For direction
    // +1 and count 1, start is 7 and the tip is at 13.
    p.setPen(Pen(kInk, 1));
    p.setBrush(kInk);
    const double width = 6;
    const double start = 10 - direction * width * count / 2;
    for (int i = 0; i < count; ++i) {
        const double back = start + direction * width * i;
        const double tip = back + direction * width;
        p.drawPolygon(QPolygonF{QPointF(back, 4.5), QPointF(tip, 10), QPointF(back, 15.5)});
    }
}

void History(QPainter &p)
{
    Axes(p);
    // Five readings joined by a line, each marked with a filled dot of radius 1.2.
    const QPolygonF points{QPointF(5, 13), QPointF(8, 10), QPointF(11, 11), QPointF(14, 6), QPointF(17, 4)};
    p.setPen(Pen(QColor(0, 128, 0), 1.3));
    p.drawPolyline(points);
    p.setBrush(QColor(0, 128, 0));
    for (const QPointF &point : points)
        p.drawEllipse(point, 1.2, 1.2);
}

void ColourCharts(QPainter &p)
{
    // Seven stops with red at both ends, so the wheel has no seam where the angle wraps from 1
    // back to 0. The white centre disc turns it into a ring.
    QConicalGradient wheel(10, 10, 0);
    const QColor colours[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
    for (int i = 0; i < 7; ++i)
        wheel.setColorAt(i / 6.0, colours[i]);
    p.setPen(Pen(QColor(64, 64, 64), 1));
    p.setBrush(wheel);
    p.drawEllipse(QPointF(10, 10), 8, 8);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
}

void ColourHistory(QPainter &p)
{
    Axes(p);
    // Four bars with bottoms at y = 16.5, starting at x = 5, 8.2, 11.4 and 14.6.
    const QColor colours[] = {QColor(220, 40, 40), QColor(240, 170, 0), QColor(40, 170, 40), QColor(40, 90, 220)};
    const double heights[] = {6, 10, 8, 13};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        p.drawRect(QRectF(5 + i * 3.2, 16.5 - heights[i], 2.4, heights[i]));
    }
}

// One table entry: an optional theme icon name and the function that draws the fallback picture.
struct Picture {
    const char *themeName;  // the desktop theme's icon for the command, or nullptr
    std::function<void(QPainter &)> draw;
};

// Built once on first call and shared by every ToolBarIcon lookup. A key with "#" and a number is
// a picture for one image of a button and is tried before the plain name. Tool bar names absent
// here, such as "StartStopbutton" and "appendbtn", get no icon.
const QHash<QString, Picture> &Pictures()
{
    static const QHash<QString, Picture> pictures{
        {"refbtn", {nullptr, Reference}},
        {"refbtn#17", {nullptr, ReferenceTile}},
        {"btnSubtractDark", {nullptr, SubtractDark}},
        {"darkbtn", {nullptr, Dark}},
        {"btnBackground", {nullptr, Background}},
        {"SaveBtn", {"document-save", Save}},
        {"printbtn", {"document-print", Print}},
        {"Chanbtn", {nullptr, Channels}},
        {"Scopebutton", {nullptr, Scope}},
        {"Absbutton", {nullptr, Absorbance}},
        {"btnReflec", {nullptr, Reflectance}},
        {"Transbutton", {nullptr, Transmittance}},
        {"Irrbutton", {nullptr, Irradiance}},
        {"autoscaleYbtn", {"zoom-fit-best", AutoscaleY}},
        {"ChangeScaleBtn", {nullptr, ChangeScale}},
        {"grresetbtn", {"zoom-original", GraphicReset}},
        {"PrefsBtn", {nullptr, PresetScale}},
        {"ACButton", {nullptr, Autoconfigure}},
        {"cronoffbtn", {nullptr, Cursor}},
        {"crdleft", {"media-seek-backward", [](QPainter &p) { Step(p, -1, 2); }}},
        {"crleft", {"go-previous", [](QPainter &p) { Step(p, -1, 1); }}},
        {"crright", {"go-next", [](QPainter &p) { Step(p, 1, 1); }}},
        {"crdright", {"media-seek-forward", [](QPainter &p) { Step(p, 1, 2); }}},
        {"hcfbtn", {nullptr, History}},
        {"chartbtn", {nullptr, ColourCharts}},
        {"colorhistbtn", {nullptr, ColourHistory}},
    };
    return pictures;
}

// The pixmap is ToolImageSize * scale pixels square and starts transparent. The painter's scale
// maps the 20-unit grid onto it: scale 2 draws the 20 x 20 picture into 40 x 40 pixels, with
// antialiasing for the fractional coordinates.
QPixmap Draw(const std::function<void(QPainter &)> &draw, int scale)
{
    QPixmap pixmap(ToolImageSize * scale, ToolImageSize * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale * ToolImageSize / 20.0, scale * ToolImageSize / 20.0);
    draw(painter);
    return pixmap;
}

} // namespace

// Returns the icon for a tool bar button and image. ("refbtn", 17) finds "refbtn#17" and draws the
// tile picture. ("refbtn", 3) finds no such key and falls back to "refbtn". An unknown name
// returns a null QIcon.
QIcon ToolBarIcon(const QString &name, int image)
{
    auto it = Pictures().constFind(name + u'#' + QString::number(image));
    if (it == Pictures().constEnd())
        it = Pictures().constFind(name);
    if (it == Pictures().constEnd())
        return {};
    // A theme icon is used only when the entry names one and the current theme has it; otherwise
    // the drawn picture is used.
    if (it->themeName && QIcon::hasThemeIcon(QLatin1String(it->themeName)))
        return QIcon::fromTheme(QLatin1String(it->themeName));
    QIcon icon;
    // Sharp on screens of two device pixels to the pixel as well.
    for (int scale : {1, 2})
        icon.addPixmap(Draw(it->draw, scale));
    return icon;
}

} // namespace mainwindow
