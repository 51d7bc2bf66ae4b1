/*
 * Computes and describes colour time-series functions, each a CooTimeFunctions record naming a
 * channel, illuminant, observer, parameter and reference Lab. colourOfFunction samples the
 * channel's transmittance into 81 values and gets the library's eight results. ComputeColorValue
 * picks one result by parameter index and stores the saturation flag per function. The text
 * helpers build the function descriptions. SetupColorCharts and ShowColorSwatches configure the
 * history form's value charts and place its sample and reference swatches for up to eight columns.
 */
#include "history/colourseries.h"

#include "history/THisdrawForm.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesdescriptions.h"
#include "platform/chart/chart.h"
#include "state/cie/libraries.h"
#include "state/cie/objectcolour.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/objectsamples.h"

#include <QLabel>
#include <cmath>

namespace history {

using core::global;

namespace {

const core::Global::COOTIMErecord &colourFunction(int f)
{
    return global.CooTimeFunctions[static_cast<std::size_t>(f)];
}

// The library's eight results, in its order.
struct ColourResults {
    float L = 0, a = 0, b = 0, h = 0, C = 0, X = 0, Y = 0, Z = 0;
};

ColourResults colourOfFunction(int f, bool *saturated)
{
    const core::Global::COOTIMErecord &c = colourFunction(f);
    // One static buffer serves every call and is refilled each time.
    static std::array<float, 81> samples;
    core::SampleTransmittance(c.Channel, samples, saturated);
    ColourResults r;
    cie::ColourLibrary &library = cie::Colour();
    // A nonzero observer selects GetAll_10; observer 0 selects GetAllParam.
    if (c.Observer != 0)
        library.GetAll_10(samples.data(), c.Illuminant, r.L, r.a, r.b, r.h, r.C, r.X, r.Y, r.Z);
    else
        library.GetAllParam(samples.data(), c.Illuminant, r.L, r.a, r.b, r.h, r.C, r.X, r.Y, r.Z);
    return r;
}

QString referenceValues(const core::Global::COOTIMErecord &c)
{
    return QStringLiteral(": LRef= ") + kit::FixedText(c.LRef, 2) + QStringLiteral(" aRef= ") + kit::FixedText(c.aRef, 2)
        + QStringLiteral(" bRef= ") + kit::FixedText(c.bRef, 2);
}

} // namespace

void SetSwatchColours(QLabel &panel, const QColor &background, bool blackText)
{
    const QColor text = blackText ? QColor(Qt::black) : QColor(Qt::white);
    const QPalette &shown = panel.palette();
    // Skips setPalette only when these exact colours are already set explicitly; the WA_SetPalette
    // test makes an inherited palette that happens to match still get set explicitly.
    if (panel.testAttribute(Qt::WA_SetPalette) && shown.color(QPalette::Window) == background
        && shown.color(QPalette::WindowText) == text)
        return;
    QPalette palette = shown;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    panel.setPalette(palette);
}

QString ColorParameterText(int f)
{
    const uint8_t index = colourFunction(f).Parameter;
    // An index past the name table gives empty text.
    return index < core::ColorParameterNames.size() ? QLatin1String(core::ColorParameterNames[index]) : QString();
}

QString IlluminantText(uint8_t illuminant)
{
    return illuminant < cie::IlluminantNames.size()
        ? QString::fromLatin1(cie::IlluminantNames[illuminant].data(),
                              static_cast<qsizetype>(cie::IlluminantNames[illuminant].size()))
        : QString();
}

QString ObserverText(uint8_t observer)
{
    return observer < core::ObserverNames.size() ? QLatin1String(core::ObserverNames[observer]) : QString();
}

bool IsDifferenceParameter(int f)
{
    // dE, dL, da and db in ColorParameterNames.
    const uint8_t index = colourFunction(f).Parameter;
    return index >= 3 && index <= 6;
}

void ComputeColorValue(int f, double &value, cie::Triple *lab)
{
    bool saturated = false;
    const ColourResults r = colourOfFunction(f, &saturated);
    if (lab)
        *lab = {r.L, r.a, r.b};
    // Saturation is recorded per function index, overwriting the previous result.
    global.FunctionSaturated[static_cast<std::size_t>(f)] = saturated;
    const core::Global::COOTIMErecord &c = colourFunction(f);
    const double dL = r.L - c.LRef;
    const double da = r.a - c.aRef;
    const double db = r.b - c.bRef;
    // By the parameter's index in ColorParameterNames.
    switch (c.Parameter) {
    case 0: value = r.L; break;
    case 1: value = r.a; break;
    case 2: value = r.b; break;
    // dE is the Euclidean distance: dL 2, da 3 and db 6 give sqrt(4 + 9 + 36) = 7.
    case 3: value = std::sqrt(dL * dL + da * da + db * db); break;
    case 4: value = dL; break;
    case 5: value = da; break;
    case 6: value = db; break;
    case 7: value = r.X; break;
    case 8: value = r.Y; break;
    case 9: value = r.Z; break;
    case 10: value = r.h; break;
    case 11: value = r.C; break;
    // An unknown parameter index leaves value as the caller passed it.
    default: break;
    }
}

QColor ScreenColour(uint32_t colour)
{
    // Low byte is red, next byte green, third byte blue: 0x00FF8040 gives red 64, green 128 and
    // blue 255.
    return QColor(static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                  static_cast<int>((colour >> 16) & 0xff));
}

QString DescribeColorFunction(int f)
{
    const core::Global::COOTIMErecord &c = colourFunction(f);
    QString text = QStringLiteral("Color parameter=") + ColorParameterText(f) + QStringLiteral(" at ")
        + DescribedChannelName(c.Channel) + QStringLiteral(". Illum.=") + IlluminantText(c.Illuminant)
        + QStringLiteral(". Obs = ") + ObserverText(c.Observer);
    if (IsDifferenceParameter(f))
        text += QStringLiteral(" Ref. color= ") + c.ProductID + referenceValues(c);
    return text;
}

QString ColorFileDescription(int f)
{
    const core::Global::COOTIMErecord &c = colourFunction(f);
    const QString parameter = ColorParameterText(f);
    // A function whose parameter is "None" gets only this short text.
    if (parameter == u"None")
        return QStringLiteral("Not Activated");
    QString text = QStringLiteral("Color parameter ") + parameter + QStringLiteral(" at ") + DescribedChannelName(c.Channel)
        + QStringLiteral(" Channel. Illum.= ") + IlluminantText(c.Illuminant) + QStringLiteral(". Obs = ")
        + ObserverText(c.Observer);
    if (IsDifferenceParameter(f))
        text += QStringLiteral("Reference color= ") + c.ProductID + referenceValues(c);
    return text;
}

void SetupColorCharts(THisdrawForm &w)
{
    // At most eight columns are set up, whatever the active count.
    const int n = std::min<int>(global.ActiveFunctionCount, 8);
    for (int k = 1; k <= n; ++k) {
        const int f = FunctionOfColumn(k);
        // Function indexes 8 and above are skipped here.
        if (f >= 8)
            continue;
        const core::Global::COOTIMErecord &c = colourFunction(f);
        // YAxisMode 1 is passed as the flag, together with YMin and YMax.
        w.SetupValueChart(k, f, DisplaySpanDays(c.DisplayTime, c.TimeUnit), c.YAxisMode == 1, c.YMin, c.YMax);
    }
}

void ShowColorSwatches(THisdrawForm &w)
{
    const core::Global &g = global;
    // Every swatch is placed from chart 0's plot area.
    const QRect area = w.Charts[0]->plotArea();
    const int n = std::min<int>(g.ActiveFunctionCount, 8);
    for (int k = 1; k <= n; ++k) {
        const int f = FunctionOfColumn(k);
        if (f >= 8)
            continue;
        const core::Global::COOTIMErecord &c = colourFunction(f);
        // Functions with an out-of-range channel or an unused channel are skipped, and their
        // panels keep their current position and visibility.
        if (c.Channel >= core::MaxChannels || !g.FunctionUsesChannel[c.Channel][static_cast<std::size_t>(f)])
            continue;
        QLabel *sample = w.SamplePanels[static_cast<std::size_t>(k - 1)];
        QLabel *reference = w.RefPanels[static_cast<std::size_t>(k - 1)];
        // The swatches sit just above the plot area: the sample flush with its right edge, the
        // reference 10 pixels to the sample's left.
        const int top = area.top() - sample->height();
        sample->move(area.right() - sample->width(), top);
        sample->show();
        reference->move(sample->x() - reference->width() - 10, top);
        if (IsDifferenceParameter(f)) {
            // Black text is chosen for a reference with LRef 50 or above and white below it, so
            // the text contrasts with light and dark swatches.
            SetSwatchColours(*reference, ScreenColour(cie::LabToColor({c.LRef, c.aRef, c.bRef})), c.LRef >= 50);
            reference->show();
        } else {
            reference->hide();
        }
    }
}

} // namespace history
