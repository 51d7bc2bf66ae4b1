#include "core/settings/displaysettings.h"

#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"

#include <array>
#include <cmath>

namespace core {

namespace {

// Wavelength scale of a channel the program knows nothing about: 100 nm + 0.5 nm per pixel over
// 2048 pixels, as a simulated channel has it.
constexpr double kDefaultMinWavelength = 100.0;
constexpr double kDefaultMaxWavelength = 100.0 + 0.5 * 2047;
// Left-axis ranges of a new device's settings, per mode.
constexpr std::array<double, 4> kDefaultYMin{-100.0, 0.0, 0.0, 0.0};
constexpr std::array<double, 4> kDefaultYMax14Bit{16500.0, 4.0, 110.0, 110.0};

constexpr std::array<int32_t, ChartLineSeries> kDefaultColors{
    255,      16711680, 32768,    16711935, 65280,    16776960, 32896,    8388736,  // channels
    16711935, 32768,    16776960, 65280,    16711680, 32896,                         // display01..06
    16711935, 32768,    16776960, 65280,    16711680, 32896};                        // display07..12

bool validRange(double min, double max)
{
    return std::isfinite(min) && std::isfinite(max) && min < max;
}

// min..max when it is a range, else the previous one when that is, else the fallback.
void keepRange(double &outMin, double &outMax, double min, double max, double previousMin, double previousMax,
               double fallbackMin, double fallbackMax)
{
    if (validRange(min, max)) {
        outMin = min;
        outMax = max;
    } else if (validRange(previousMin, previousMax)) {
        outMin = previousMin;
        outMax = previousMax;
    } else {
        outMin = fallbackMin;
        outMax = fallbackMax;
    }
}

int32_t readInt32(kit::SettingsReader &reader)
{
    const int line = reader.lineNumber() + 1;
    const int64_t value = reader.readInt64();
    if (value < INT32_MIN || value > UINT32_MAX)
        throw platform::EInOutError(QStringLiteral("Invalid numeric input, line %1").arg(line),
                                    platform::IoInvalidNumericInput);
    // Colour values above 0x7FFFFFFF are the platform's system colours.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

void applyLineStyle(Global::ChartSeriesLine &line, int32_t style)
{
    if (style == 5) {
        line.SmallDots = true;
        return;
    }
    line.SmallDots = false;
    line.Style = style >= 0 && style <= 4 ? style : 0;
}

void setDefaultLines()
{
    auto &lines = global.ChartSeriesLines;
    for (int i = 0; i < ChartLineSeries; ++i)
        lines[i].Color = kDefaultColors[i];
    // Channels 1..7 keep the widths they have.
    lines[0].Width = 1;
    for (int i = 8; i < ChartLineSeries; ++i)
        lines[i].Width = i < 14 ? 1 : 2;
    // The file says solid for every series: so do the pens.
    for (auto &line : lines) {
        line.Style = 0;
        line.SmallDots = false;
    }
}

} // namespace

int32_t DefaultSeriesColor(int series)
{
    return series >= 0 && series < ChartLineSeries ? kDefaultColors[series] : 0;
}

QColor ColorFromValue(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t ColorValue(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

void LoadPrefsIni()
{
    Global &g = global;
    const auto previous = g.AxisRanges;
    g.AxisRanges = {};
    const auto read = [](const QString &path) {
        kit::BinaryReader reader(path);
        std::array<std::array<double, 4>, 4> ranges{};
        for (auto &mode : ranges)
            for (double &v : mode) {
                v = reader.readDouble();
                // The ranges go into 4-byte wavelength fields and each device's settings file.
                if (!kit::FitsSingle(v))
                    throw platform::EInOutError(
                        QStringLiteral("%1 holds a value that is no number or beyond a 4-byte float").arg(path));
            }
        return [ranges] { global.AxisRanges = ranges; };
    };
    // Missing or damaged (short, or a value that is no number or beyond a float): the channels'
    // range, never an empty or reversed one.
    const auto defaults = [&previous] {
        Global &g = global;
        for (int m = 0; m < 4; ++m) {
            auto &r = g.AxisRanges[m];
            keepRange(r[0], r[1], g.MinWavelength, g.MaxWavelength, previous[m][0], previous[m][1],
                      kDefaultMinWavelength, kDefaultMaxWavelength);
            const double defaultYMax = m == 0 && g.HighResAdc ? 66000.0 : kDefaultYMax14Bit[m];
            keepRange(r[2], r[3], g.YAxisMin[m], g.YAxisMax[m], previous[m][2], previous[m][3], kDefaultYMin[m],
                      defaultYMax);
        }
    };
    LoadSettingsFile(QStringLiteral("prefs.ini"), read, defaults, SavePrefsIni, DamagedSettings::Replace);
}

void SavePrefsIni()
{
    kit::BinaryWriter w;
    for (const auto &mode : global.AxisRanges)
        for (const double v : mode)
            w.writeDouble(v);
    w.commit(SettingsPath(QStringLiteral("prefs.ini")));
}

void LoadCurStepIni()
{
    // Read before every cursor step: a damaged file is replaced, not kept failing.
    const auto read = [](const QString &path) {
        kit::SettingsReader reader(path);
        const double small = reader.readReal();
        const double large = reader.readReal();
        return [small, large] {
            global.CursorStepSmall = small;
            global.CursorStepLarge = large;
        };
    };
    const auto defaults = [] {
        global.CursorStepSmall = 0.5;
        global.CursorStepLarge = 5.0;
    };
    LoadSettingsFile(QStringLiteral("curstep.ini"), read, defaults, SaveCurStepIni, DamagedSettings::Replace);
}

void SaveCurStepIni()
{
    kit::SettingsWriter w(SettingsPath(QStringLiteral("curstep.ini")));
    w.writeReal(global.CursorStepSmall);
    w.writeReal(global.CursorStepLarge);
    w.commit();
}

void LoadLinesIni()
{
    // A damaged file would fail every configuration of the window: it is replaced.
    const auto read = [](const QString &path) {
        kit::SettingsReader reader(path);
        std::array<std::array<int32_t, 3>, ChartLineSeries> values{};
        for (auto &v : values)
            for (int32_t &x : v)
                x = readInt32(reader);
        return [values] {
            for (int i = 0; i < ChartLineSeries; ++i) {
                auto &line = global.ChartSeriesLines[i];
                line.Color = values[i][0];
                line.Width = values[i][1];
                applyLineStyle(line, values[i][2]);
            }
        };
    };
    LoadSettingsFile(QStringLiteral("lines.ini"), read, setDefaultLines, SaveLinesIni, DamagedSettings::Replace);
}

void SaveLinesIni()
{
    kit::SettingsWriter w(SettingsPath(QStringLiteral("lines.ini")));
    for (const auto &line : global.ChartSeriesLines) {
        w.writeInt(line.Color);
        w.writeInt(line.Width);
        w.writeInt(line.SmallDots ? 5 : line.Style);
    }
    w.commit();
}

} // namespace core
