#pragma once
// One axis of a Chart: range, scale and the conversions between values and chart pixels.
#include <QColor>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QCPAxis;
class QCPAxisTicker;

namespace platform {

class Chart;

enum class AxisId { Left, Bottom, Right, Top };

class ChartAxis {
public:
    ChartAxis(const ChartAxis &) = delete;
    ChartAxis &operator=(const ChartAxis &) = delete;

    AxisId id() const { return m_id; }
    bool horizontal() const { return m_id == AxisId::Bottom || m_id == AxisId::Top; }

    // While automatic, the range follows the visible series on this axis at every paint (and
    // whenever it is read). Setting a limit switches automatic off.
    double minimum() const;
    double maximum() const;
    void setMinMax(double min, double max); // swapped when given the wrong way round
    void setMinimum(double min);
    void setMaximum(double max);
    bool automatic() const { return m_automatic; }
    void setAutomatic(bool automatic);

    QString title() const;
    void setTitle(const QString &title);
    int titleFontSize() const;           // points
    void setTitleFontSize(int points);
    bool inverted() const;
    void setInverted(bool inverted);
    bool logarithmic() const;
    void setLogarithmic(bool logarithmic);
    // Values as date-times in days (the fraction is the time of day), labelled by their time of
    // day in this form ("hh:mm:ss"); an empty form: plain numbers.
    QString dateTimeFormat() const { return m_dateTimeFormat; }
    void setDateTimeFormat(const QString &format);
    // The label a tick at this value gets (date-times; plain numbers in their shortest form).
    QString tickLabel(double value) const;
    // The ticks the last repaint drew: their values and, in the same order, their labels.
    QList<double> tickValues() const;
    QStringList tickLabels() const;
    bool visible() const;
    void setVisible(bool visible);
    bool gridVisible() const;
    void setGridVisible(bool visible);
    // Colour of the tick labels, the title and the ticks.
    void setForegroundColor(const QColor &color);
    // Number format of the tick labels: "#,##0.###" plain (the default), or a format holding
    // "E+0" for exponent labels with one decimal ("1.5x10^-4").
    QString labelFormat() const { return m_labelFormat; }
    void setLabelFormat(const QString &format);

    // Room kept for the tick labels beside the axis, in pixels, so that stacked charts line up;
    // wider labels take what they need. 0 (the default): as wide as the labels.
    int labelSize() const { return m_labelSize; }
    void setLabelSize(int pixels);

    // Distance between ticks; 0 (the default): chosen from the range.
    double increment() const { return m_increment; }
    void setIncrement(double step);

    // Chart pixel of a value (x for a horizontal axis, y for a vertical one), and back. Values
    // off a logarithmic scale (<= 0) land far outside the plot area.
    int calcPosition(double value) const;
    double calcPositionF(double value) const;
    double calcValue(double pixel) const;

private:
    friend class Chart;
    friend struct ChartImpl;
    ChartAxis(Chart &chart, AxisId id, QCPAxis *axis);
    void setRangeQuietly(double min, double max); // no automatic switch, no repaint request
    void pushRange();
    // The plain ticker of a linear axis, and the one of the axis's scale.
    QSharedPointer<QCPAxisTicker> linearTicker() const;
    QSharedPointer<QCPAxisTicker> scaleTicker() const;
    // The room of the label size, from the labels the range gives (before a layout).
    void applyLabelSize();
    // Shown, with ticks made for another length than it has now (after a layout).
    bool ticksStale() const;

    Chart &m_chart;
    QString m_labelFormat = QStringLiteral("#,##0.###");
    AxisId m_id;
    QCPAxis *m_axis;
    double m_min = 0, m_max = 10;
    bool m_automatic = true;
    QString m_dateTimeFormat;
    double m_increment = 0;
    int m_labelSize = 0;
    int m_basePadding = 0;
};

} // namespace platform
