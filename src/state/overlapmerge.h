#pragma once
// Channels whose wavelength ranges follow one another, joined into one curve: the checks that the
// ranges leave no gap and never hold more than two channels at one wavelength, the range edges in
// order of wavelength, and the walk that blends the values inside each overlap of two channels.
// The live merge (rows of doubles) and the multichannel file reader (blocks of singles) share
// it, each in its own precision.
#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace core {

constexpr int NoCoveringChannel = 99;

// Every point halfway between two neighbouring range ends (sorted) with the number of ranges
// (first, last wavelength) that hold it strictly inside. 0 is a gap, more than 2 is too many.
// Ranges that only meet leave a gap where they meet; ranges sharing the group's first or last
// wavelength do not: that point is the group's end, not a gap inside it.
struct MidpointCount {
    float wavelength;
    int count;
};
inline std::vector<MidpointCount> MidpointCounts(const std::vector<std::pair<float, float>> &ranges)
{
    std::vector<float> ends;
    for (const auto &[first, last] : ranges) {
        ends.push_back(first);
        ends.push_back(last);
    }
    std::sort(ends.begin(), ends.end());
    std::vector<MidpointCount> out;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        if (ends[i] == ends[i + 1] && (ends[i] == ends.front() || ends[i] == ends.back()))
            continue;
        const float mid = (ends[i] + ends[i + 1]) / 2.0f;
        int count = 0;
        for (const auto &[first, last] : ranges)
            if (first < mid && mid < last)
                ++count;
        out.push_back({mid, count});
    }
    return out;
}

// Where a channel's range starts (edge 0) or ends (edge 1), and the other channel whose range
// holds that wavelength, ends included (NoCoveringChannel when none).
template <typename Real>
struct OverlapEdge {
    int channel = 0;
    int pixel = 0;
    Real wavelength = 0;
    int edge = 0;
    int covering = NoCoveringChannel;
};

template <typename Real>
struct ChannelRange {
    int channel;
    int startPixel;
    int stopPixel;
    Real start;  // wavelengths of the two pixels
    Real stop;
};

// The two edges of each range (ranges in ascending channel order), sorted by wavelength, so that
// every overlap runs from an odd edge to the next one whichever channel holds which range. Of
// edges at one wavelength the ends come before the starts (a range ending where another
// begins), the start of the longer range before that of the shorter and the end of the shorter
// before that of the longer (ranges sharing their first or last wavelength: the shorter lies
// inside the longer). The covering channel of an edge is the other channel whose range goes on
// across it (beyond a start, before an end); failing that, one whose range holds the edge's
// wavelength, ends included. Of several, the highest channel.
template <typename Real>
std::vector<OverlapEdge<Real>> OverlapEdges(std::span<const ChannelRange<Real>> ranges)
{
    struct Sorted {
        OverlapEdge<Real> edge;
        Real otherEnd;  // the range's stop for a start edge, its start for a stop edge
        int order;      // identical ranges: starts in channel order, ends the other way, so they nest
    };
    std::vector<Sorted> sorted;
    int index = 0;
    for (const ChannelRange<Real> &r : ranges) {
        for (const auto &[edge, pixel, wavelength] : {std::tuple{0, r.startPixel, r.start}, std::tuple{1, r.stopPixel, r.stop}}) {
            int across = NoCoveringChannel;
            int holding = NoCoveringChannel;
            for (const ChannelRange<Real> &other : ranges) {
                if (other.channel == r.channel || !(other.start <= wavelength && wavelength <= other.stop))
                    continue;
                holding = other.channel;
                if (edge == 0 ? wavelength < other.stop : other.start < wavelength)
                    across = other.channel;
            }
            const int covering = across != NoCoveringChannel ? across : holding;
            sorted.push_back({{r.channel, pixel, wavelength, edge, covering}, edge == 0 ? r.stop : r.start,
                              edge == 0 ? index : -index});
        }
        ++index;
    }
    std::sort(sorted.begin(), sorted.end(), [](const Sorted &x, const Sorted &y) {
        if (x.edge.wavelength != y.edge.wavelength)
            return x.edge.wavelength < y.edge.wavelength;
        if (x.edge.edge != y.edge.edge)
            return x.edge.edge > y.edge.edge;
        if (x.otherEnd != y.otherEnd)
            return x.otherEnd > y.otherEnd;
        return x.order < y.order;
    });
    std::vector<OverlapEdge<Real>> edges;
    for (const Sorted &s : sorted)
        edges.push_back(s.edge);
    return edges;
}

// A channel as the walk sees it (Channel):
//   int id, start, stop;                 its channel index and pixel range
//   bool inPixelRange(int p);            p lies in start..stop
//   Real value(int p), wavelength(int p); by pixel number
//   void setValue(int p, Real v);
//   float pixelOf(Real x);               fractional pixel of a wavelength, negative when outside
namespace overlapwalk {

template <typename Channel>
Channel *find(std::vector<Channel> &channels, int id)
{
    Channel *found = nullptr;
    for (Channel &c : channels)
        if (c.id == id)
            found = &c;
    return found;
}

// Fraction of the way from pixel b to b + 1 of the channel at wavelength x; 0 when there is no
// pixel b + 1 or no step between them.
template <typename Channel, typename Real>
float fractionAt(const Channel &c, int b, Real x)
{
    if (!c.inPixelRange(b + 1))
        return 0.0f;
    const Real step = c.wavelength(b + 1) - c.wavelength(b);
    return std::fabs(step) > Real(1e-4) ? static_cast<float>((x - c.wavelength(b)) / step) : 0.0f;
}

} // namespace overlapwalk

// Blends the overlap from edge a to edge e. Inner kind (both edges of one channel X): every point
// of X and of the other channel Y = a.covering becomes the mean of its own value and the other's
// at its wavelength. Crossing kind (a opens the upper channel U, e closes the lower one L =
// a.covering): U's share grows linearly from 0 at a to 1 at e on both channels' points, and L's
// last point takes U's value there. The walk visits both channels' points in order of wavelength
// and never leaves either channel's pixels; a point it does not reach keeps its value. False,
// changing nothing, when the edges do not bracket such an overlap.
template <typename Channel, typename Real>
bool BlendOverlap(std::vector<Channel> &channels, const OverlapEdge<Real> &a, const OverlapEdge<Real> &e)
{
    const bool inner = a.channel == e.channel;
    Channel *first = overlapwalk::find(channels, a.channel);    // X (inner) or U (crossing)
    Channel *second = overlapwalk::find(channels, a.covering);  // Y (inner) or L (crossing)
    if (!first || !second || first == second || (!inner && e.channel != a.covering))
        return false;
    Channel &one = *first;
    Channel &two = *second;
    Channel &ending = inner ? two : one;
    if (!one.inPixelRange(a.pixel) || !(inner ? one : two).inPixelRange(e.pixel))
        return false;
    const Real lo = a.wavelength;
    const Real hi = e.wavelength;
    const float f = two.pixelOf(lo);
    const float end = ending.pixelOf(hi);
    const Real width = hi - lo;
    if (f < 0.0f || end < 0.0f || (!inner && !(width > 0)))
        return false;
    int b = static_cast<int>(f);
    float t = f - static_cast<float>(b);
    // A point of Y right at the start of an inner overlap (as when both ranges start there) lies
    // inside it, as X's first point does.
    const bool otherAtStart = inner && t == 0.0f;
    const int firstOther = otherAtStart ? b : b + 1;
    const int last = static_cast<int>(end);  // last pixel of Y (inner) or of U (crossing)
    if (!two.inPixelRange(b) || !ending.inPixelRange(last))
        return false;

    // Blended points apart from the values, in ascending pixels per channel (0: one, 1: two).
    std::vector<std::pair<int, Real>> blended[2];
    if (otherAtStart)
        blended[1].push_back({b, (two.value(b) + one.value(a.pixel)) / Real(2)});
    auto side = [&](int s) -> Channel & { return s == 0 ? one : two; };
    int cur = 0;
    int w = a.pixel;
    for (;;) {
        const Channel &c = side(cur);
        const Channel &o = side(1 - cur);
        const Real own = c.value(w);
        const Real other = o.inPixelRange(b + 1) ? o.value(b) + (o.value(b + 1) - o.value(b)) * t : o.value(b);
        Real v = 0;
        if (inner) {
            v = (own + other) / Real(2);
        } else {
            const Real g = (c.wavelength(w) - lo) / width;
            v = cur == 0 ? g * own + (Real(1) - g) * other : g * other + (Real(1) - g) * own;
        }
        blended[cur].push_back({w, v});

        // A channel without a next pixel yields to the other; the walk ends when neither has one.
        const bool ownNext = c.inPixelRange(w + 1);
        const bool otherNext = o.inPixelRange(b + 1);
        if (!ownNext && !otherNext)
            break;
        if (!ownNext || (otherNext && !(c.wavelength(w + 1) < o.wavelength(b + 1)))) {
            const int next = b + 1;
            b = w;
            w = next;
            cur = 1 - cur;
        } else {
            ++w;
        }
        const Real x = side(cur).wavelength(w);
        t = overlapwalk::fractionAt(side(1 - cur), b, x);
        if (inner ? x > hi + Real(0.001) : x > hi - Real(0.001))
            break;
    }

    if (!inner) {
        const Real step = one.inPixelRange(last + 1) ? one.wavelength(last + 1) - one.wavelength(last) : Real(0);
        const Real v = std::fabs(step) > Real(1e-4)
                           ? one.value(last) + (one.value(last + 1) - one.value(last)) * (hi - one.wavelength(last)) / step
                           : one.value(last);
        auto &lower = blended[1];
        if (!lower.empty() && lower.back().first == e.pixel)
            lower.back().second = v;
        else
            lower.push_back({e.pixel, v});
    }
    auto replace = [&](int s, int from, int to) {
        Channel &c = side(s);
        for (const auto &[p, v] : blended[s])
            if (p >= from && p <= to && c.inPixelRange(p))
                c.setValue(p, v);
    };
    if (inner) {
        replace(0, a.pixel, e.pixel);
        replace(1, firstOther, last);
    } else {
        replace(0, a.pixel, last);
        replace(1, firstOther, e.pixel);
    }
    return true;
}

// Blends every overlap of the sorted edges: the intervals from edge 1 to 2, 3 to 4 ..., each when
// exactly two channels hold its middle (as a 4-byte float) strictly inside. False when an
// interval was left as it was.
template <typename Channel, typename Real>
bool BlendOverlaps(std::vector<Channel> &channels, std::span<const OverlapEdge<Real>> edges)
{
    bool all = true;
    for (std::size_t i = 1; i + 1 < edges.size(); i += 2) {
        const OverlapEdge<Real> &a = edges[i];
        const OverlapEdge<Real> &e = edges[i + 1];
        const auto mid = static_cast<float>((a.wavelength + e.wavelength) / Real(2));
        int holding = 0;
        for (const Channel &c : channels)
            if (c.wavelength(c.start) < mid && mid < c.wavelength(c.stop))
                ++holding;
        if (holding != 2 || !BlendOverlap(channels, a, e))
            all = false;
    }
    return all;
}

} // namespace core
