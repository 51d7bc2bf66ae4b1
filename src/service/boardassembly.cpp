#include "service/boardassembly.h"

#include "core/device/Terrorf.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "service/benchinfo.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"

#include <QFileInfo>

namespace service {

namespace {

const std::vector<SlitSmoothing> kLinearSmoothing = {{50, 1}, {100, 3}, {200, 6}, {500, 17}};
const std::vector<SlitSmoothing> kHamSmoothing = {{100, 1}, {200, 3}, {500, 9}};
const std::vector<SlitSmoothing> kTslSmoothing = {{200, 1}, {500, 3}};

const std::vector<DetectorRule> &detectorRules()
{
    // Order matters: MatchDetectorRule returns the first match, and the "NIR" rule needs "256" in
    // the text as well.
    static const std::vector<DetectorRule> rules = {
        {"Sony", nullptr, 2048, 3, 2, 1.2f, -0.07f, 0.0f, 0.0f, 2047, kLinearSmoothing},
        {"511", nullptr, 2048, 10, 9, 1.6f, -0.04f, 0.0f, 0.0f, 2047, kLinearSmoothing},
        {"NIR", "256", 256, 4, 3, 1.0f, 0.0f, 0.58f, 1.23f, 255, {{200, 1}, {500, 4}}},
        {"9840", nullptr, 2048, 9, 8, 3.0f, -0.05f, 0.0f, 0.0f, 2047, kLinearSmoothing},
        {"Tos", nullptr, 3648, 5, 4, 1.15f, 0.0f, 0.2f, 0.2f, 3647, {{25, 1}, {50, 2}, {100, 5}, {200, 12}, {500, 31}}},
        {"Ham 256", nullptr, 256, 1, 0, 1.0f, 0.0f, 1.02f, 1.02f, 255, kHamSmoothing},
        {"Ham 1024", nullptr, 1024, 2, 1, 1.0f, 0.0f, 1.02f, 1.02f, 1023, kHamSmoothing},
        {"1401", nullptr, 128, 7, 6, 1.0f, 0.0f, 0.2f, 0.2f, 127, kTslSmoothing},
        {"1301", nullptr, 102, 6, 5, 1.0f, 0.0f, 0.2f, 0.2f, 101, kTslSmoothing},
    };
    return rules;
}

// Character n (1-based) of a text is '1'.
bool testDone(const QString &status, int n)
{
    // A status shorter than n counts as not done; for "0001" only n = 4 is done.
    return status.size() >= n && status[n - 1] == u'1';
}

} // namespace

const std::array<DetectorListItem, 10> &DetectorList()
{
    static const std::array<DetectorListItem, 10> list = {{
        {"HAMS8378_256", 1, 256},
        {"HAMS8378_1024", 2, 1024},
        {"ILX554", 3, 2048},
        {"HAMS9201", 4, 256},
        {"TCD1304", 5, 3648},
        {"TSL1301", 6, 102},
        {"TSL1401", 7, 128},
        {"HAMS8378_512", 8, 512},
        {"HAMS9840", 9, 2048},
        {"ILX511", 10, 2048},
    }};
    return list;
}

const DetectorRule *MatchDetectorRule(const QString &detectorText)
{
    for (const DetectorRule &rule : detectorRules())
        if (detectorText.contains(QLatin1String(rule.contains)) &&
            (!rule.alsoContains || detectorText.contains(QLatin1String(rule.alsoContains))))
            return &rule;
    return nullptr;
}

float RuleExtOffset(const DetectorRule &rule, const QString &detectorText)
{
    // Any "1.7" in the detector text selects the narrow offset.
    return detectorText.contains(QLatin1String("1.7")) ? rule.extOffsetNarrow : rule.extOffset;
}

int RuleSmoothing(const DetectorRule &rule, const QString &slitText)
{
    bool number = false;
    const int slit = slitText.trimmed().toInt(&number);
    if (!number)
        return 0;
    // The slit must be listed exactly: the linear table gives 3 for "100" and 0 for "25", as for
    // text that is not a number.
    for (const SlitSmoothing &s : rule.smoothing)
        if (s.slit == slit)
            return s.pixels;
    return 0;
}

QString BenchInfoFileFor(const QString &configPath)
{
    const QFileInfo chosen(configPath);
    const QString name = chosen.fileName();
    // "/x/5812345AB.cfg" gives "/x/data 5812345AB/5812345.ini", from the first nine and the first
    // seven characters of the name.
    return kit::JoinPath(kit::JoinPath(chosen.absolutePath(), QStringLiteral("data ") + name.left(9)),
                         name.left(7) + QStringLiteral(".ini"));
}

QString MissingBenchInfoMessage(const QString &infoPath)
{
    return infoPath + QStringLiteral("cannot be found. Spectrometer options in Calibration certificate ") +
           QStringLiteral("must be entered manually");
}

QStringList SerialFaults(const QString &serial)
{
    const QString message = QStringLiteral("Incorrect Torvadin Serial Number, ") + serial + QStringLiteral(" cannot be loaded");
    QStringList faults;
    // The same message is added once per non-digit character and once more for a wrong length, so
    // "58a2" yields two entries.
    for (const QChar c : serial)
        if (c < u'0' || c > u'9')
            faults << message;
    if (serial.size() != 7)
        faults << message;
    return faults;
}

QString MissingTests(const QString &testStatus)
{
    QString missing;
    if (!testDone(testStatus, 16))
        missing += QStringLiteral(" 1eKoud");
    if (!testDone(testStatus, 20))
        missing += QStringLiteral(" Warm");
    if (!testDone(testStatus, 24))
        missing += QStringLiteral(" 2eKoud");
    return missing;
}

void ReadBenchInfo(const QString &infoPath)
{
    const QStringList lines = kit::ReadTextLines(infoPath);
    BenchInfoRecord info;
    for (int n = 1; n <= 29; ++n)
        info.line(n) = lines.value(n - 1);
    BenchInfo = info;

    const QStringList faults = SerialFaults(BenchInfo.BenchSerial());
    for (const QString &fault : faults)
        platform::ShowMessage(fault);
    if (!faults.isEmpty())
        return;
    if (!BenchHasLaterLines(BenchInfo.BenchSerial())) {
        SetLaterLineDefaults(BenchInfo);
        return;
    }
    // Later lines are copied from the file only for benches that BenchHasLaterLines accepts; the
    // others get defaults.
    for (int n = 30; n <= 37; ++n)
        BenchInfo.line(n) = lines.value(n - 1);
    const QString missing = MissingTests(BenchInfo.TestStatus());
    if (!missing.isEmpty()) {
        core::ShowErrorMessage(
            QStringLiteral("The production data of bench ") + BenchInfo.BenchSerial() + QStringLiteral(" are incomplete."),
            QStringLiteral("Volgende tests zijn niet gedaan:") + missing,
            QStringLiteral("Return the bench to bench production to have these tests done."));
    } else if (BenchInfo.TestStatus().size() >= 32) {
        // When all three tests are done, character 32 of the status (index 31) is set to '1' if
        // the status is that long.
        BenchInfo.TestStatus()[31] = u'1';
    }
}

core::FieldValue WavelengthFitField(std::size_t i)
{
    // Each accessor captures the index and reads or writes channel 0 at call time; the setter
    // narrows to float.
    return {[i] { return static_cast<double>(core::global.DeviceConfigs[0].WavelengthFit[i]); },
            [i](double v) { core::global.DeviceConfigs[0].WavelengthFit[i] = static_cast<float>(v); }};
}

kit::FieldRule ConfigRealRule()
{
    // The single-precision rule matches the float storage of WavelengthFit.
    return kit::FieldRule::Single();
}

} // namespace service
