#pragma once
// Peaks and half-maximum edges of a curve as drawn: plain functions over its points (x, y), their
// screen x (pos) and its visible points first .. last. Every function expects at least two
// visible points (first < last) and reads no point outside first .. last.
#include <span>

namespace mainwindow {

// The interval [j, j + 1] in which the screen x falls: first when x lies at or before the first
// visible point, last - 1 when it lies at or past the point before the last, otherwise the first
// j whose interval holds x. On an inverted axis the positions fall along the points and every
// comparison is mirrored.
template <typename Pos>
int StartInterval(int x, int first, int last, Pos pos, bool inverted)
{
    // a lies at or before b along the axis as drawn
    const auto atOrBefore = [inverted](int a, int b) { return inverted ? a >= b : a <= b; };
    if (atOrBefore(x, pos(first)))
        return first;
    if (atOrBefore(pos(last - 1), x))
        return last - 1;
    // The positions follow the points in order, so the first interval whose end reaches x is
    // found by halving; its start lies before x.
    int lo = first;
    int hi = last - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (atOrBefore(x, pos(mid + 1)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// From point j (first <= j < last) to the nearest peak (or valley): towards the higher (lower)
// neighbour, step by step while the next point is higher (lower). Equal neighbours end the climb.
int Climb(std::span<const double> y, int j, int first, int last, bool valley);

// The x where the line from (xa, ya) to (xb, yb) reaches h; the middle when the two values are
// (nearly) equal.
double HalfCrossing(double xa, double ya, double xb, double yb, double h);

// Where the curve falls to half of peakY on both sides of the peak, interpolated between points.
// A side that does not fall that far before the last visible point ends there and the width is
// not valid.
struct HalfMaximum {
    float left = 0;    // nm
    double right = 0;  // nm
    bool valid = false;
    float width() const { return valid ? static_cast<float>(right - left) : 0.0f; }
};
HalfMaximum HalfMaximumEdges(std::span<const double> x, std::span<const double> y, int peak, float peakY,
                             int first, int last);

} // namespace mainwindow
