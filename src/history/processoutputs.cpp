/*
 * Drives the spectrometers' digital and analog outputs from function values. UpdateProcessOutputs
 * turns a slot's value into a level and a voltage through DigitalOutputLevel and
 * AnalogOutputVolts. It sends them to every channel whose ChannelActive is 1. Thresholds and
 * ranges come from globals, with the low at index k and the high at k + 8.
 */
#include "history/processoutputs.h"

#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>

namespace history {

using core::global;

uint8_t GetDAQType()
{
    return SpectrometerOutputs;
}

void InitDAQ(uint8_t) {}

void SetDigitalOutput(uint8_t kind, int output, uint16_t level)
{
    if (kind == SpectrometerOutputs)
        SetSpectrometerDigOut(output, level);
}

void SetSpectrometerDigOut(int output, uint16_t level)
{
    if (output < 0 || output >= int(DigitalOutPins.size()))
        return;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelActive[ch] == 1)
            platform::QVX_SetDigOut(global.DeviceHandles[ch], DigitalOutPins[output], static_cast<uint8_t>(level & 0xFF));
}

void SetAnalogOutput(uint8_t kind, uint8_t output, double volts)
{
    if (kind != SpectrometerOutputs)
        return;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelActive[ch] == 1)
            platform::QVX_SetAnalogOut(global.DeviceHandles[ch], output, static_cast<float>(volts));
}

void ResetProcessOutputs()
{
    for (int output = 0; output < int(DigitalOutPins.size()); ++output)
        SetDigitalOutput(SpectrometerOutputs, output, 0);
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelActive[ch] == 1)
            for (uint8_t output : {uint8_t(0), uint8_t(1)})
                platform::QVX_SetAnalogOut(global.DeviceHandles[ch], output, 0.0f);
}

uint16_t DigitalOutputLevel(int k, double v)
{
    const double lo = global.DigitalOutThresholds[k];
    const double hi = global.DigitalOutThresholds[k + 8];
    // A NaN fails both comparisons: off.
    uint16_t level = lo <= v && v <= hi ? 1 : 0;
    if (global.DigitalOutInvert[k])
        level = 1 - level;
    return level;
}

double AnalogOutputVolts(int k, double v)
{
    const double lo = global.AnalogOutRanges[k];
    const double hi = global.AnalogOutRanges[k + 8];
    // lo = 0, hi = 10, v = 2.5 give f = 0.25 and 1.25 V, and a reversed range lo = 10, hi = 0
    // gives 3.75 V. Equal ends give 0, and !(f >= 0) also maps NaN to 0.
    double f = hi != lo ? (v - lo) / (hi - lo) : 0;
    if (!(f >= 0))
        f = 0;
    else if (f > 1)
        f = 1;
    return 5 * f;
}

void UpdateProcessOutputs(int k, double v, std::array<double, 8> &volts)
{
    if (k < 0 || k >= 8 || !core::MainUi().checked(ui::PC_Enable1))
        return;
    SetDigitalOutput(SpectrometerOutputs, k, DigitalOutputLevel(k, v));
    for (uint8_t output = 0; output < 2; ++output) {
        // An analog output follows the slot its setting rounds to. It is sent through
        // global.DAQType, while volts[k] is recorded either way.
        if (std::nearbyint(global.AnalogOutSettings[output]) != k)
            continue;
        volts[k] = AnalogOutputVolts(k, v);
        SetAnalogOutput(global.DAQType, output, volts[k]);
    }
}

} // namespace history
