/*
 * Builds the one-line descriptions of a time series' functions from the global function records.
 * DescribeTimeSeriesFunctions walks chart columns 1 to the active function count (at most 8) and
 * maps each column back to its function through FunctionOfColumn. It then appends that function's
 * text for the run's kind. History functions go through DescribeHistoryFunction, which switches on
 * FunctionType and joins the shared pieces (mode text, channel name, wavelength window). The
 * output header builds its own variants from those same pieces. Global state is only read, and
 * nothing is kept between calls.
 */
#include "history/timeseriesdescriptions.h"

#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/timeseriescharts.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace history {

using core::global;
using kit::FormatValue;

// The four modes are matched by their core constants; any other value gives an empty string, so a
// description simply ends without a mode.
QString MeasureModeText(uint8_t mode)
{
    switch (mode) {
    case core::ModeScope: return QStringLiteral("Scope Mode.");
    case core::ModeAbsorbance: return QStringLiteral("Absorbance Mode.");
    case core::ModeTransmittance: return QStringLiteral("Transmittance Mode.");
    case core::ModeIrradiance: return QStringLiteral("Irradiance Mode.");
    default: return {};
    }
}

QString DescribedChannelName(uint8_t channel)
{
    // A channel at or above MaxChannels gives an empty name rather than an index past
    // ChannelNames.
    return channel < core::MaxChannels ? global.ChannelNames[channel] : QString();
}

QString DescribedRange(const core::Global::HCFrecord &h)
{
    return QStringLiteral(" Channel, between ") + FormatValue(h.FromWavelength) + QStringLiteral(" and ")
        + FormatValue(h.ToWavelength) + QStringLiteral(" nm. ");
}

QString DescribedIntegral(const core::Global::HCFrecord &h)
{
    // The pieces join without added spacing: DescribedRange already ends in ". ", so "Multiplied
    // with:" follows it directly.
    return QStringLiteral("Integral ") + DescribedChannelName(h.Channel) + DescribedRange(h)
        + QStringLiteral("Multiplied with: ") + FormatValue(h.MultiplyFactor) + QStringLiteral(". ")
        + MeasureModeText(h.MeasureMode);
}

QString DescribedExpression(const core::Global::HCFrecord &h, QStringView afterExpression)
{
    const core::Global &g = global;
    QString text = QStringLiteral("User Defined Function: ") + h.Expression;
    text += afterExpression;
    // Both the expression and each label are upper-cased, so a label matches in any case.
    const QString upper = h.Expression.toUpper();
    // An empty label is skipped, because an empty string would be contained in every expression.
    for (int c = 0; c < core::ChannelCount(); ++c) {
        const QString &label = g.ChannelLabels[static_cast<std::size_t>(c)];
        if (!label.isEmpty() && upper.contains(label.toUpper()))
            text += label + u'=' + g.ChannelNames[static_cast<std::size_t>(c)] + u' ';
    }
    return text + QStringLiteral(". ") + MeasureModeText(h.MeasureMode);
}

QString DescribedPeak(const core::Global::HCFrecord &h)
{
    // Only PeakOutput 1 reads as intensity; every other value is described as a peak wavelength.
    return (h.PeakOutput == 1 ? QStringLiteral("Peak Intensity at ") : QStringLiteral("Peak Wavelength at "))
        + DescribedChannelName(h.Channel) + DescribedRange(h) + MeasureModeText(h.MeasureMode);
}

QString DescribeHistoryFunction(int f)
{
    const core::Global &g = global;
    const core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
    const QString name = DescribedChannelName(h.Channel);
    // Type 0 and unknown types fall to the default and give an empty text. Type 2 passes a single
    // blank after the expression, where the file header passes ". ".
    switch (h.FunctionType) {
    case 1: return DescribedIntegral(h);
    case 2: return DescribedExpression(h, u" ");
    case 3:
        return QStringLiteral("View Spectrum in ") + MeasureModeText(h.MeasureMode) + QStringLiteral(". ") + name
            + QStringLiteral(" Channel");
    case 4: return DescribedPeak(h);
    case 5: {
        QString text;
        const bool inRange = h.Channel < core::MaxChannels;
        // When both options are checked, both texts are appended back to back with no separator;
        // when neither is checked, the text stays empty.
        if (core::MainUi().checked(ui::OxygenEnabled1))
            text += QStringLiteral("Oxygen level in ") + (inRange ? g.OxUnit[h.Channel] : QString());
        if (core::MainUi().checked(ui::ChemEnabled1))
            text += QStringLiteral("Concentration in ") + (inRange ? g.ChemUnits[h.Channel] : QString());
        return text;
    }
    case 6: return QStringLiteral("Script");
    case 7: return QStringLiteral("Film Thickness (nm), ") + name + QStringLiteral(" Channel");
    case 8: return QStringLiteral("Fit Quality, ") + name + QStringLiteral(" Channel");
    default: return {};
    }
}

std::array<QString, 8> DescribeTimeSeriesFunctions(uint8_t kind)
{
    std::array<QString, 8> descriptions;
    // A slot whose column has no function keeps just the five blanks.
    descriptions.fill(QStringLiteral("     "));
    // The count is clamped to 8, the number of slots in the array.
    const int n = std::min<int>(global.ActiveFunctionCount, 8);
    for (int k = 1; k <= n; ++k) {
        const int f = FunctionOfColumn(k);
        // FunctionOfColumn gives 8 for a column no function maps to; that index, or any other
        // outside the function table, leaves the slot blank.
        if (f >= core::Global::HistoryFunctionCount)
            continue;
        QString &text = descriptions[static_cast<std::size_t>(k - 1)];
        // A kind other than 0, 1 or 2 leaves every slot as five blanks.
        if (kind == 0)
            text += DescribeHistoryFunction(f);
        else if (kind == 1)
            text += DescribeColorFunction(f);
        else if (kind == 2)
            text += DescribeIrradianceFunction(f);
    }
    return descriptions;
}

} // namespace history
