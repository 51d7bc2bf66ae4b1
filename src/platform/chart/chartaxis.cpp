#include "platform/chart/chartaxis.h"

#include "platform/chart/chartprivate.h"

#include <QFontMetrics>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace platform {

namespace {

constexpr double kSecondsPerDay = 86400;
// Ticks of a linear axis stay at least this far apart (pixels), whatever its range and step.
constexpr double kMinTickSpacing = 16;

// Ticks chosen by the axis' length in pixels.
class LengthTicks {
public:
    virtual ~LengthTicks() = default;
    // Whether the ticks last made would be others on the axis' length now.
    virtual bool stale() const = 0;
};

// A linear ticker whose ticks are thinned to whole multiples of its step where they would come
// closer than kMinTickSpacing on the axis (a tiny fixed step or a huge range gives no band), or
// closer than their labels need: the widest label and two digits' room beside a horizontal axis,
// a line of text beside a vertical one.
template <typename Base>
class Bounded : public Base, public LengthTicks {
public:
    template <typename... Args>
    explicit Bounded(QCPAxis *axis, Args &&...args) : Base(std::forward<Args>(args)...), m_axis(axis)
    {
    }

    bool stale() const override
    {
        const double length = axisLength();
        if (!(m_made.step > 0) || length == m_made.length)
            return false;
        const double step = spacedStep(m_made.step, m_made.range, length, kMinTickSpacing);
        return step != m_made.spaced || widened(step, m_made.range, length, m_made.room) != m_made.widened;
    }

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        m_made = {};
        if (!(tickStep > 0))
            return Base::createTickVector(tickStep, range);
        const double length = axisLength();
        const double step = spacedStep(tickStep, range, length, kMinTickSpacing);
        QVector<double> ticks = Base::createTickVector(step, range);
        const double room = labelRoom(ticks, range);
        const double wider = widened(step, range, length, room);
        if (wider != step)
            ticks = Base::createTickVector(wider, range);
        m_made = {tickStep, range, length, step, room, wider};
        return ticks;
    }

private:
    // The step spaced for the labels' room.
    static double widened(double step, const QCPRange &range, double length, double room)
    {
        return room > kMinTickSpacing ? spacedStep(step, range, length, room) : step;
    }

    bool horizontal() const { return m_axis->orientation() == Qt::Horizontal; }

    double axisLength() const
    {
        const double length = horizontal() ? m_axis->axisRect()->width() : m_axis->axisRect()->height();
        if (length > 0)
            return length;
        // Before the first layout the axis has no size yet: the plot's is an upper bound.
        const QRect viewport = m_axis->parentPlot()->viewport();
        return horizontal() ? viewport.width() : viewport.height();
    }

    // The step times the least whole number that keeps ticks `spacing` pixels apart (at least
    // two intervals stay on the axis).
    static double spacedStep(double step, const QCPRange &range, double length, double spacing)
    {
        const double most = std::max(2.0, length / spacing);
        const double count = range.size() / step;
        return count > most ? step * std::ceil(count / most) : step;
    }

    // Pixels between neighbouring ticks that their labels need.
    double labelRoom(const QVector<double> &ticks, const QCPRange &range)
    {
        if (!m_axis->tickLabels())
            return 0;
        const QFontMetrics metrics(m_axis->tickLabelFont());
        if (!horizontal())
            return metrics.height();
        const QString format = m_axis->numberFormat();
        const QChar formatChar = format.isEmpty() ? QChar(u'g') : format[0];
        const QLocale locale = m_axis->parentPlot()->locale();
        int widest = 0;
        for (const double tick : ticks)
            if (range.contains(tick))
                widest = std::max(widest, metrics.horizontalAdvance(
                                              this->getTickLabel(tick, locale, formatChar, m_axis->numberPrecision())));
        return widest + metrics.horizontalAdvance(QStringLiteral("00"));
    }

    QCPAxis *m_axis;
    // What the last ticks were made of: the base step, range and length, the step spaced for
    // kMinTickSpacing, the labels' room at it, and the step taken.
    struct Made {
        double step = 0;
        QCPRange range;
        double length = 0, spaced = 0, room = 0, widened = 0;
    } m_made;
};

// Ticks on a time of day: steps of whole seconds, minutes or hours, for values in days.
class DayTimeTicker : public QCPAxisTicker {
public:
    explicit DayTimeTicker(QString format) : m_format(std::move(format)) {}

    static QString label(double days, const QString &format)
    {
        const double fraction = days - std::floor(days);
        auto ms = static_cast<int>(std::llround(fraction * kSecondsPerDay * 1000));
        ms = std::clamp(ms, 0, int(kSecondsPerDay * 1000) - 1);
        return QTime::fromMSecsSinceStartOfDay(ms).toString(format);
    }

protected:
    double getTickStep(const QCPRange &range) override
    {
        static constexpr std::array<double, 16> steps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800,
                                                       3600, 7200, 10800, 21600};
        const double wanted = range.size() * kSecondsPerDay / (tickCount() + 1e-10);
        for (const double step : steps)
            if (step >= wanted)
                return step / kSecondsPerDay;
        // Longer spans: whole days, 1, 2 or 5 times a power of ten.
        const double days = wanted / kSecondsPerDay;
        const double magnitude = std::pow(10.0, std::floor(std::log10(days)));
        for (const double m : {1.0, 2.0, 5.0})
            if (m * magnitude >= days)
                return std::max(1.0, m * magnitude);
        return std::max(1.0, 10 * magnitude);
    }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override { return label(tick, m_format); }

private:
    QString m_format;
};

} // namespace

ChartAxis::ChartAxis(Chart &chart, AxisId id, QCPAxis *axis)
    : m_chart(chart), m_id(id), m_axis(axis), m_basePadding(axis->padding())
{
    m_axis->setTicker(linearTicker());
    pushRange();
}

QSharedPointer<QCPAxisTicker> ChartAxis::linearTicker() const
{
    return QSharedPointer<QCPAxisTicker>(new Bounded<QCPAxisTicker>(m_axis));
}

QSharedPointer<QCPAxisTicker> ChartAxis::scaleTicker() const
{
    return logarithmic() ? QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog) : linearTicker();
}

double ChartAxis::minimum() const
{
    if (m_automatic)
        m_chart.d->prepare();
    return m_min;
}

double ChartAxis::maximum() const
{
    if (m_automatic)
        m_chart.d->prepare();
    return m_max;
}

void ChartAxis::setMinMax(double min, double max)
{
    if (min > max)
        std::swap(min, max);
    m_automatic = false;
    setRangeQuietly(min, max);
    m_chart.d->markDirty();
}

void ChartAxis::setMinimum(double min)
{
    m_automatic = false;
    setRangeQuietly(min, m_max);
    m_chart.d->markDirty();
}

void ChartAxis::setMaximum(double max)
{
    m_automatic = false;
    setRangeQuietly(m_min, max);
    m_chart.d->markDirty();
}

void ChartAxis::setAutomatic(bool automatic)
{
    m_automatic = automatic;
    m_chart.d->markDirty();
}

void ChartAxis::setRangeQuietly(double min, double max)
{
    m_min = min;
    m_max = max;
    pushRange();
}

// The plot gets a range it can draw: ordered, not empty, positive on a logarithmic scale. The
// limits as set are what minimum() and maximum() report.
void ChartAxis::pushRange()
{
    double lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    if (logarithmic()) {
        if (hi <= 0) {
            lo = 1;
            hi = 10;
        } else if (lo <= 0) {
            lo = hi * 1e-3;
        }
    }
    if (!(hi > lo)) {
        const double pad = lo != 0 ? std::abs(lo) * 0.01 : 1;
        lo -= pad;
        hi += pad;
    }
    m_axis->setRange(lo, hi);
}

QString ChartAxis::title() const { return m_axis->label(); }

void ChartAxis::setTitle(const QString &title)
{
    m_axis->setLabel(title);
    m_chart.d->markDirty();
}

void ChartAxis::setLabelFormat(const QString &format)
{
    m_labelFormat = format;
    const bool exponent = format.contains(QLatin1String("E+0"));
    m_axis->setNumberFormat(exponent ? QStringLiteral("eb") : QStringLiteral("gb"));
    m_axis->setNumberPrecision(exponent ? 1 : 6);
    m_chart.d->markDirty();
}

int ChartAxis::titleFontSize() const { return m_axis->labelFont().pointSize(); }

void ChartAxis::setTitleFontSize(int points)
{
    QFont font = m_axis->labelFont();
    font.setPointSize(points);
    m_axis->setLabelFont(font);
    m_chart.d->markDirty();
}

bool ChartAxis::inverted() const { return m_axis->rangeReversed(); }

void ChartAxis::setInverted(bool inverted)
{
    m_axis->setRangeReversed(inverted);
    m_chart.d->markDirty();
}

bool ChartAxis::logarithmic() const { return m_axis->scaleType() == QCPAxis::stLogarithmic; }

void ChartAxis::setLogarithmic(bool logarithmic)
{
    if (logarithmic == this->logarithmic())
        return;
    m_axis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    m_axis->setTicker(scaleTicker());
    pushRange();
    m_chart.d->markDirty();
}

void ChartAxis::setDateTimeFormat(const QString &format)
{
    if (format == m_dateTimeFormat)
        return;
    m_dateTimeFormat = format;
    if (format.isEmpty())
        m_axis->setTicker(scaleTicker());
    else
        m_axis->setTicker(QSharedPointer<QCPAxisTicker>(new Bounded<DayTimeTicker>(m_axis, format)));
    m_chart.d->markDirty();
}

void ChartAxis::setIncrement(double step)
{
    if (step == m_increment)
        return;
    m_increment = step > 0 ? step : 0;
    if (m_increment > 0) {
        auto fixed = QSharedPointer<Bounded<QCPAxisTickerFixed>>(new Bounded<QCPAxisTickerFixed>(m_axis));
        fixed->setTickStep(m_increment);
        fixed->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        m_axis->setTicker(fixed);
    } else {
        m_axis->setTicker(scaleTicker());
    }
    m_chart.d->markDirty();
}

void ChartAxis::setLabelSize(int pixels)
{
    m_labelSize = std::max(pixels, 0);
    m_chart.d->markDirty();
}

// The plotting library sizes the axis by its widest tick label; the padding beyond the labels
// makes up the rest of the room.
void ChartAxis::applyLabelSize()
{
    int padding = m_basePadding;
    if (m_labelSize > 0 && m_axis->visible() && m_axis->tickLabels()) {
        QVector<double> ticks;
        QVector<QString> labels;
        const QString format = m_axis->numberFormat();
        const QChar formatChar = format.isEmpty() ? QChar(u'g') : format[0];
        m_axis->ticker()->generate(m_axis->range(), m_axis->parentPlot()->locale(), formatChar, m_axis->numberPrecision(),
                                   ticks, nullptr, &labels);
        const QFontMetrics metrics(m_axis->tickLabelFont());
        int widest = 0;
        for (const QString &label : labels) {
            const QRect bounds = metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, label);
            widest = std::max(widest, horizontal() ? bounds.height() : bounds.width());
        }
        padding += std::max(m_labelSize - widest, 0);
    }
    if (m_axis->padding() != padding) {
        m_axis->setPadding(padding);
        m_chart.d->relayout();
    }
}

bool ChartAxis::ticksStale() const
{
    const auto *ticks = dynamic_cast<const LengthTicks *>(m_axis->ticker().data());
    return m_axis->visible() && ticks && ticks->stale();
}

QString ChartAxis::tickLabel(double value) const
{
    if (!m_dateTimeFormat.isEmpty())
        return DayTimeTicker::label(value, m_dateTimeFormat);
    return QString::number(value);
}

QList<double> ChartAxis::tickValues() const { return m_axis->tickVector(); }

QStringList ChartAxis::tickLabels() const { return m_axis->tickVectorLabels(); }

bool ChartAxis::visible() const { return m_axis->visible(); }

void ChartAxis::setVisible(bool visible)
{
    m_axis->setVisible(visible);
    m_chart.d->markDirty();
}

bool ChartAxis::gridVisible() const { return m_axis->grid()->visible(); }

void ChartAxis::setGridVisible(bool visible)
{
    m_axis->grid()->setVisible(visible);
    m_chart.d->markDirty();
}

void ChartAxis::setForegroundColor(const QColor &color)
{
    m_axis->setLabelColor(color);
    m_axis->setTickLabelColor(color);
    for (auto setter : {&QCPAxis::setBasePen, &QCPAxis::setTickPen, &QCPAxis::setSubTickPen}) {
        (m_axis->*setter)(QPen(color));
    }
    m_chart.d->markDirty();
}

double ChartAxis::calcPositionF(double value) const
{
    m_chart.d->ensureLayout();
    return m_axis->coordToPixel(value);
}

int ChartAxis::calcPosition(double value) const
{
    constexpr double kFar = 1e6;
    const double pixel = calcPositionF(value);
    if (std::isnan(pixel))
        return int(-kFar);
    return int(std::nearbyint(std::clamp(pixel, -kFar, kFar)));
}

double ChartAxis::calcValue(double pixel) const
{
    m_chart.d->ensureLayout();
    return m_axis->pixelToCoord(pixel);
}

} // namespace platform
