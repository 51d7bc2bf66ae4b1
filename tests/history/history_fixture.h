#pragma once
// Three channels of 1000 pixels at 300 + 0.5 p nm (300 .. 799.5 nm; the rows go on the same way
// to their end, 2123.5 nm): dark 10 and reference 2010 everywhere, an intensity calibration of 2
// made at twice the current integration time; compiled expressions and temporaries cleared.
#include "device_fixture.h"
#include "history/expressioncompiler.h"
#include "history/expressionevaluator.h"
#include "platform/dialogs.h"
#include "state/global.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace historytest {

class HistoryFixture : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        history::CompiledExpressions = {};
        history::ExpressionTemps = {};
        core::Global &g = core::global;
        g.NrOfChannels = 3;
        core::AllocateSpectrumArrays();
        for (std::size_t ch = 0; ch < 3; ++ch) {
            g.DeviceConfigs[ch].NrPixels = 1000;
            g.MeasConfigs[ch].IntegrationTime = 10;
            g.IntCalIntegrationTime[ch] = 20;
            for (std::size_t p = 0; p < core::MaxPixels; ++p) {
                g.WavelengthData[ch][p] = 300 + 0.5 * double(p);
                g.DarkData[ch][p] = 10;
                g.ReferenceData[ch][p] = 2010;
                g.IntensityCalibration[ch][p] = 2;
            }
        }
    }

    // Scope counts of a channel from a function of the pixel.
    template <typename F>
    static void setScope(std::size_t ch, F counts)
    {
        for (std::size_t p = 0; p < core::MaxPixels; ++p)
            core::global.ScopeData[ch][p] = counts(int(p));
    }

    // Answers every dialog with OK and keeps what it showed.
    struct MessageLog : platform::DialogResponder {
        MessageLog() : previous(platform::SetDialogResponder(this)) {}
        ~MessageLog() override { platform::SetDialogResponder(previous); }
        platform::DialogAnswer respond(const platform::DialogRequest &request) override
        {
            texts << request.text;
            requests.push_back(request);
            return {platform::mrOk, {}, {}};
        }
        void announce(const platform::DialogRequest &request) override { texts << request.text; }
        platform::DialogResponder *previous;
        QStringList texts;
        std::vector<platform::DialogRequest> requests;
    };

    // Compiles for function f; the texts of the information boxes in order.
    static QStringList compile(const QString &text, bool &ok, int f = 1)
    {
        MessageLog messages;
        ok = true;
        history::CompileHistoryExpression(text, f, ok);
        for (const platform::DialogRequest &r : messages.requests)
            EXPECT_TRUE(r.type == platform::MsgDlgType::Information && r.buttons == platform::mbOK) << r.text.toStdString();
        return messages.texts;
    }
};

} // namespace historytest
