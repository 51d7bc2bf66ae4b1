#include "mainwindow/chart/peakgeometry.h"

#include <cmath>

namespace mainwindow {

int Climb(std::span<const double> y, int j, int first, int last, bool valley)
{
    // a is further up the peak (down the valley) than b
    const auto beyond = [valley](double a, double b) { return valley ? a < b : a > b; };
    if (beyond(y[j], y[j + 1])) {
        while (j - 1 >= first && beyond(y[j - 1], y[j]))
            --j;
    } else {
        while (j + 1 <= last && beyond(y[j + 1], y[j]))
            ++j;
    }
    return j;
}

double HalfCrossing(double xa, double ya, double xb, double yb, double h)
{
    if (std::abs(ya - yb) <= 0.001)
        return (xa + xb) / 2;
    return xb + (xa - xb) * (h - yb) / (ya - yb);
}

HalfMaximum HalfMaximumEdges(std::span<const double> x, std::span<const double> y, int peak, float peakY,
                             int first, int last)
{
    HalfMaximum edges;
    edges.valid = true;
    const double h = 0.5 * peakY;

    // A side that stays above h ends at its last visible point: a line drawn on through its two
    // end points could reach h anywhere off the chart.
    int i = peak - 1;
    while (i >= first && y[i] > h)
        --i;
    if (i < first) {
        edges.left = static_cast<float>(x[first]);
        edges.valid = false;
    } else {
        edges.left = static_cast<float>(HalfCrossing(x[i], y[i], x[i + 1], y[i + 1], h));
    }

    i = peak + 1;
    while (i <= last && y[i] > h)
        ++i;
    if (i > last) {
        edges.right = x[last];
        edges.valid = false;
    } else {
        edges.right = HalfCrossing(x[i - 1], y[i - 1], x[i], y[i], h);
    }
    return edges;
}

} // namespace mainwindow
