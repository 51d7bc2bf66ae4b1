#include "colour/labplane.h"

#include "state/kit/rounding.h"

namespace colour {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kBackground = 0xFFF0F0F0;

} // namespace

LabPlane::LabPlane() : m_image(Size, Size, QImage::Format_RGB32)
{
    m_image.fill(kWhite);
    m_stack.reserve(static_cast<std::size_t>(Size) * Size);
}

void LabPlane::Clear()
{
    m_image.fill(kBackground);
}

QPoint LabPlane::DotCentre(double a, double b)
{
    const int half = Size / 2;
    // Far outside the plane a dot is only not drawn: the sum must not wrap.
    constexpr int64_t kFar = 1000000;
    return {half + static_cast<int>(kit::RoundClamped(a, -kFar, kFar)), half - static_cast<int>(kit::RoundClamped(b, -kFar, kFar))};
}

void LabPlane::Draw(double aPrevious, double bPrevious, double a, double b)
{
    fillFromTopLeft();
    const int half = Size / 2;
    for (int i = 0; i < Size; ++i) {
        m_image.setPixel(i, half, kBlack);
        m_image.setPixel(half, i, kBlack);
    }
    dot(DotCentre(aPrevious, bPrevious), kWhite);
    dot(DotCentre(a, b), kBlack);
}

// The area of non-white pixels around the top left one, four-connected, becomes white.
void LabPlane::fillFromTopLeft()
{
    if (m_image.pixel(0, 0) == kWhite)
        return;
    m_stack.clear();
    m_image.setPixel(0, 0, kWhite);
    m_stack.push_back({0, 0});
    while (!m_stack.empty()) {
        const QPoint p = m_stack.back();
        m_stack.pop_back();
        for (const QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
            if (next.x() < 0 || next.y() < 0 || next.x() >= Size || next.y() >= Size ||
                m_image.pixel(next) == kWhite)
                continue;
            m_image.setPixel(next, kWhite);
            m_stack.push_back(next);
        }
    }
}

// 3 x 3 pixels around the centre; those outside the plane are not drawn.
void LabPlane::dot(QPoint centre, QRgb colour)
{
    for (int y = centre.y() - 1; y <= centre.y() + 1; ++y)
        for (int x = centre.x() - 1; x <= centre.x() + 1; ++x)
            if (x >= 0 && y >= 0 && x < Size && y < Size)
                m_image.setPixel(x, y, colour);
}

} // namespace colour
