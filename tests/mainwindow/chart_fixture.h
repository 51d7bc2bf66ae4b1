/*
 * Base fixture for main-window tests. It resets program state, builds the main UI, fills global
 * spectrum state for two channels and registers its own chart as the main chart, and TearDown
 * undoes the registration and the reset. AllocateSpectrumArrays runs after NrOfChannels is set and
 * before the per-pixel arrays are filled. Subclasses call SetUp first and then adjust the globals.
 */
#pragma once
// A main chart without its window: the 36 series registered as the main chart, two active
// channels of 2048 pixels with configured pixels 10 .. 2000, and a settings directory.
#include "device_fixture.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/chart/chart.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "settle.h"
#include "state/global.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>

namespace testsupport {

class MainChartFixture : public ::testing::Test {
protected:
    static constexpr int kPixels = 2048;
    static constexpr int kFirst = 10;
    static constexpr int kLast = 2000;

    void SetUp() override
    {
        testsupport::ResetProgramState();
        mainwindow::InitMainUi();
        core::Global &g = core::global;
        // Program files such as equi.ini and xla.ini are read and written under this folder, which
        // lies in the temporary directory.
        g.ProgramDir = dir.path() + QLatin1Char('/');
        g.NrOfChannels = 2;
        g.TimeSeriesIdle = true;
        core::AllocateSpectrumArrays();
        // Channel 0: 200 nm + 0.5 nm per pixel; channel 1: 600 nm + 0.25 nm per pixel.
        for (int ch = 0; ch < 2; ++ch) {
            g.ChannelActive[ch] = 1;
            g.DeviceConfigs[ch].NrPixels = kPixels;
            g.MeasConfigs[ch].StartPixel = kFirst;
            g.MeasConfigs[ch].StopPixel = kLast;
            g.MeasConfigs[ch].IntegrationTime = ch == 0 ? 10.0f : 2.5f;
            g.MeasConfigs[ch].NrOfAverages = ch == 0 ? 1 : 16;
            g.DisplayStartPixel[ch] = kFirst;
            g.DisplayStopPixel[ch] = kLast;
            for (int p = 0; p < kPixels; ++p) {
                g.WavelengthData[ch][p] = wavelength(ch, p);
                // Channel 0 swings 500 either side of 1000 and channel 1 either side of 2000.
                g.DisplayData[ch][p] = 1000.0 * (ch + 1) + 500.0 * std::sin(p * 0.01);
            }
        }
        g.YAxisMin = {-100, 0, 0, 0};
        g.YAxisMax = {16500, 4, 110, 110};
        chart.resize(1000, 600);
        mainwindow::CreateMainChartSeries(chart);
        mainwindow::SetMainChart(&chart);
        chart.bottomAxis().setMinMax(200, 1200);
        chart.leftAxis().setMinMax(-100, 16500);
    }

    void TearDown() override
    {
        // Unregistered before the chart member is destroyed, so no pointer to it outlives the
        // test.
        mainwindow::SetMainChart(nullptr);
        testsupport::ResetProgramState();
    }

    // For example, pixel 10 of channel 1 lies at 600 + 0.25 × 10 = 602.5 nm.
    static double wavelength(int ch, double pixel) { return ch == 0 ? 200 + 0.5 * pixel : 600 + 0.25 * pixel; }

    // Draws the live curves from DisplayData.
    void refill()
    {
        mainwindow::RefillChannelSeries(0);
        mainwindow::RefillChannelSeries(1);
    }

    static void settle()
    {
        testsupport::Settle(mainwindow::MainChart());
    }

    // Destroyed last among the members, after the chart and the dialogs that may refer to files in
    // it.
    TempWorkDir dir;
    platform::DrivenClock clock;
    ScriptedDialogs dialogs;
    platform::Chart chart;
};

} // namespace testsupport
