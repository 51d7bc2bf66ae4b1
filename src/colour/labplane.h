#pragma once
// The a*b* plane of the L*a*b* chart: a 201 x 201 picture kept between paints, on which each
// scan draws the axes and its dot and erases the previous dot; it is never cleared between scans.
// One pixel per unit, the origin at pixel (100, 100), +a* to the right, +b* upwards.
#include <QImage>
#include <QPoint>
#include <vector>

namespace colour {

class LabPlane {
public:
    static constexpr int Size = 201;

    LabPlane();

    // The window's background over the whole picture, as when the window shows anew: the next
    // Draw fills it white.
    void Clear();
    // One scan: the flood fill from the top left pixel (a non-white area there becomes white),
    // the axes in black, the previous sample's dot in white, the new one in black.
    void Draw(double aPrevious, double bPrevious, double a, double b);

    const QImage &image() const { return m_image; }
    // The centre of a sample's dot (round half to even).
    static QPoint DotCentre(double a, double b);

private:
    void fillFromTopLeft();
    void dot(QPoint centre, QRgb colour);

    QImage m_image;
    std::vector<QPoint> m_stack;  // the flood fill's, kept so that a fill allocates nothing
};

} // namespace colour
