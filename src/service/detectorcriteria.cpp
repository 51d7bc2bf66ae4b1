/*
 * Holds the detector test's pass criteria, its naming and duty rules, the picture numbering and
 * the log formatting. The criteria are 20 records of eight values in a settings file in the
 * detector folder of the production share. LoadCriteria reads that file, or writes the chosen
 * built-in table there when the file is missing. The criteria edits round-trip a record through
 * CriteriaTexts and CriteriaFromTexts. CriteriaRecordIndex maps a detector type to a one-based
 * record, and result colours and words convert both ways so a log line can name each panel's
 * outcome.
 */
#include "service/detectorcriteria.h"

#include "platform/ioerror.h"
#include "service/productionshare.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <limits>

namespace service {

namespace {

// Fields in declaration order: max noise, avg noise, allowed hot pixels, hot-pixel factor, max
// PRNU, avg PRNU, min S/N, avg S/N. So kType1 allows no hot pixels and needs an average S/N of
// 1800.
constexpr DetectorCriteria kType1{12, 9, 0, 10, 3, 1, 1500, 1800};
constexpr DetectorCriteria kType2{16, 13, 0, 10, 3, 1, 1500, 1800};
constexpr DetectorCriteria kGeneral{15, 12, 0, 10, 5, 1, 150, 250};
constexpr DetectorCriteria kTaos{20, 17, 0, 10, 10, 2, 700, 800};
constexpr DetectorCriteria kCooled{10, 5, 5, 10, 3, 1, 1000, 1500};
// The test window's own values where they differ.
constexpr DetectorCriteria kLinear{15, 10, 0, 10, 5, 1, 100, 150};
constexpr DetectorCriteria kToshiba{15, 10, 0, 10, 5, 1, 200, 250};
constexpr DetectorCriteria kTaosTest{20, 17, 0, 10, 10, 2, 400, 450};

// A criterion is a four-byte float: a value beyond its range, or none that is finite, is refused.
bool fitsCriterion(double value)
{
    // NaN and the infinities also fail this comparison, so only finite values a float can hold
    // pass.
    return std::fabs(value) <= std::numeric_limits<float>::max();
}

float readCriterion(kit::SettingsReader &r, const QString &path)
{
    const QString text = r.readText();
    double value = 0;
    if (!kit::TryReadNumber(text, value) || !fitsCriterion(value))
        kit::ThrowInvalidNumericInput(path, r.lineNumber(), text);
    return static_cast<float>(value);
}

QString padLogField(const QString &text, int width)
{
    return text.leftJustified(width, u' ');
}

} // namespace

CriteriaTable DefaultCriteria(CriteriaDefaults which)
{
    CriteriaTable t;
    // Index = record − 1: record 1 sits at 0, records 6 and 7 at 5 and 6, and the cooled record 20
    // at 19. Records without an override, including 11, keep kGeneral.
    t.fill(kGeneral);
    t[0] = kType1;
    t[1] = kType2;
    t[5] = t[6] = kTaos;
    t[7] = kType2;
    t[19] = kCooled;
    // The test window then overwrites records 3, 10 and 20, so there record 20 ends as kLinear
    // rather than kCooled.
    if (which == CriteriaDefaults::TestWindow) {
        t[2] = t[9] = t[19] = kLinear;
        t[4] = kToshiba;
        t[5] = t[6] = kTaosTest;
    }
    return t;
}

QString DetectorShareFolder()
{
    return ProductionFolder(QStringLiteral("detector"));
}

QString CriteriaFilePath()
{
    return kit::JoinPath(DetectorShareFolder(), QLatin1String(CriteriaFileName));
}

CriteriaTable ReadCriteriaFile(const QString &path)
{
    // Opens the file that FindFile locates, or the given path when it finds none.
    kit::SettingsReader r(kit::FindFile(path).isEmpty() ? path : kit::FindFile(path));
    CriteriaTable t;
    for (DetectorCriteria &c : t) {
        c.maxNoise = readCriterion(r, path);
        c.avgNoise = readCriterion(r, path);
        // The hot-pixel count is read as an int and refused outside int16_t before narrowing, so
        // 40000 throws instead of wrapping.
        const int hot = r.readInt();
        if (hot < INT16_MIN || hot > INT16_MAX)
            kit::ThrowInvalidNumericInput(path, r.lineNumber(), QString::number(hot));
        c.allowedHotPixels = static_cast<int16_t>(hot);
        c.hotPixelFactor = readCriterion(r, path);
        c.maxPrnu = readCriterion(r, path);
        c.avgPrnu = readCriterion(r, path);
        c.minSn = readCriterion(r, path);
        c.avgSn = readCriterion(r, path);
    }
    return t;
}

void WriteCriteriaFile(const QString &path, const CriteriaTable &table)
{
    // Writes in the same order and count that ReadCriteriaFile reads, eight lines per record;
    // nothing reaches the file until commit.
    kit::SettingsWriter w(path);
    for (const DetectorCriteria &c : table) {
        w.writeReal(c.maxNoise);
        w.writeReal(c.avgNoise);
        w.writeInt(c.allowedHotPixels);
        w.writeReal(c.hotPixelFactor);
        w.writeReal(c.maxPrnu);
        w.writeReal(c.avgPrnu);
        w.writeReal(c.minSn);
        w.writeReal(c.avgSn);
    }
    w.commit();
}

CriteriaTable LoadCriteria(CriteriaDefaults defaults)
{
    const QString path = CriteriaFilePath();
    // Only the first form to find the file missing writes its defaults. After that, both forms
    // read that file, whatever defaults they ask for.
    if (kit::FileExists(path))
        return ReadCriteriaFile(path);
    const CriteriaTable table = DefaultCriteria(defaults);
    WriteCriteriaFile(path, table);
    return table;
}

QStringList CriteriaTexts(const DetectorCriteria &c)
{
    // The order matches the indexes CriteriaFromTexts reads, with the hot pixels at index 2.
    return {kit::FixedText(c.maxNoise, 1), kit::FixedText(c.avgNoise, 1), QString::number(c.allowedHotPixels),
            kit::FixedText(c.hotPixelFactor, 1), kit::FixedText(c.maxPrnu, 1), kit::FixedText(c.avgPrnu, 1),
            kit::FixedText(c.minSn, 0), kit::FixedText(c.avgSn, 0)};
}

DetectorCriteria CriteriaFromTexts(const QStringList &t)
{
    const auto real = [&t](int i) {
        const double value = kit::StrToFloat(t.value(i));
        if (!fitsCriterion(value))
            throw platform::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(t.value(i)));
        return static_cast<float>(value);
    };
    // Uses the same int16 check as the file reader, so 70000 raises EConvertError instead of
    // wrapping.
    const int hot = kit::StrToInt(t.value(2));
    if (hot < INT16_MIN || hot > INT16_MAX)
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(t.value(2)));
    return {real(0), real(1), static_cast<int16_t>(hot), real(3), real(4), real(5), real(6), real(7)};
}

int CriteriaRecordIndex(uint8_t type, bool cooler)
{
    // Returns a record number, not a table index. Type 4 gives record 20 with the cooler and 4
    // without; type 0 or 11 gives 11.
    if (type == 4 && cooler)
        return 20;
    if (type >= 1 && type <= 10)
        return type;
    return 11;
}

QString DetectorLogName(uint8_t type, bool cooler)
{
    static const char *const names[] = {"Ham8378_256", "Ham8378_1024", "Sony-ILX554", nullptr, "Toshiba3648",
                                        "TAOS_102", "TAOS_128", "Ham8378_512", "S9840_2048x14", "Sony-ILX511"};
    // Type 4 is settled before the table lookup, so its nullptr entry is never read.
    if (type == 4)
        return cooler ? QStringLiteral("NIR_TEC") : QStringLiteral("NIR_1.7");
    if (type >= 1 && type <= 10)
        return QLatin1String(names[type - 1]);
    return QStringLiteral("Unknown_Detector");
}

QString DetectorDefaultsName(uint8_t type, bool cooler)
{
    static const char *const names[] = {"H8378 - 256", "H8378 - 1024", "SonyILX554 - 2048", nullptr,
                                        "Toshiba TCD1304 - 3648", "TAOS-TSL1301 - 102", "TAOS-TSL1401 - 128",
                                        "H8378 - 512", "Ham S9840 - 2048", "SonyILX511 - 2048L"};
    // As in DetectorLogName, type 4 returns here before its nullptr entry could be used.
    if (type == 4)
        return cooler ? QStringLiteral("H9201-256 (NIR2.x)") : QStringLiteral("H9201-256 (NIR1.7)");
    if (type >= 1 && type <= 10)
        return QLatin1String(names[type - 1]);
    return QStringLiteral("Unknown detector");
}

uint8_t DutyTable::dutyFor(uint8_t type) const
{
    // Type 8 reads the shared type2and8 value; type 4 and any unlisted type get 50.
    switch (type) {
    case 1: return type1;
    case 2: case 8: return type2and8;
    case 3: case 10: return type3and10;
    case 5: return type5;
    case 6: case 7: return type6and7;
    case 9: return type9;
    default: return 50;
    }
}

bool DutyTable::store(uint8_t type, uint8_t duty)
{
    // Type 8 shares its read value with type 2 but has no case here. Like type 4 and unlisted
    // types, it returns false and leaves the table unchanged.
    switch (type) {
    case 1: type1 = duty; return true;
    case 2: type2and8 = duty; return true;
    case 3: case 10: type3and10 = duty; return true;
    case 5: type5 = duty; return true;
    case 6: case 7: type6and7 = duty; return true;
    case 9: type9 = duty; return true;
    default: return false;
    }
}

int DutyShown(uint8_t type)
{
    switch (type) {
    case 2: return 0;
    case 3: case 10: return 45;
    case 6: case 7: return 20;
    default: return 50;
    }
}

std::optional<QString> GainWarning(uint8_t type, float gain)
{
    struct Window {
        double low, high;
        const char *expected;
    };
    std::optional<Window> w;
    switch (type) {
    case 1: case 2: case 4: case 6: case 7: w = Window{0.999, 1.001, "1.0"}; break;
    case 3: w = Window{1.1999, 1.201, "1.2"}; break;
    case 5: w = Window{1.1499, 1.1501, "1.15"}; break;
    case 9: w = Window{2.999, 3.001, "3.0"}; break;
    case 10: w = Window{1.5999, 1.601, "1.6"}; break;
    default: break;
    }
    // Unlisted types, 8 among them, have no window and never warn. The bounds are inclusive, so
    // type 3 accepts 1.1999 to 1.201.
    if (!w || (gain >= w->low && gain <= w->high))
        return std::nullopt;
    return QStringLiteral("GAIN setting for this detector incorrect, should be gain = ") + QLatin1String(w->expected);
}

QString SequenceText(int number)
{
    // 7 gives "0007", 999 gives "0999", 1234 gives "1234" and 9999 gives "09999". Negatives print
    // with their sign, such as "-3".
    if (number >= 0 && number < 1000)
        return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    if (number == 9999)
        return QStringLiteral("09999");
    return QString::number(number);
}

QString PictureName(const QString &batch, int number)
{
    return batch + SequenceText(number) + QStringLiteral(".jpg");
}

int NextFreeSequence(const QString &folder, const QString &batch, int current)
{
    // Probes upward from current + 1 and returns the first missing name; with pictures 5 and 6
    // present and current 4, it returns 7.
    int s = current + 1;
    while (kit::FileExists(kit::JoinPath(folder, PictureName(batch, s))))
        ++s;
    return s;
}

bool BatchNameSafe(const QString &batch)
{
    // An empty batch passes, and PictureName then gives bare numbers such as "0007.jpg".
    return batch.isEmpty() || (kit::IsSafeFileNamePart(batch) && !batch.contains(QLatin1String("..")));
}

QColor ResultColour(const QString &word)
{
    if (word == u"OK")
        return QColor(0, 128, 0);
    if (word == u"Not OK")
        return QColor(255, 0, 0);
    if (word == u"Saturated")
        return QColor(255, 255, 0);
    if (word == u"PixNotMoving")
        return QColor(166, 202, 240);
    // Any other word gives an invalid QColor, which matches none of the four colours ResultWord
    // tests.
    return {};
}

QString ResultWord(const QColor &colour, ResultPanel panel)
{
    if (colour == ResultColour(QStringLiteral("OK")))
        return QStringLiteral("OK");
    if (colour == ResultColour(QStringLiteral("Not OK")))
        return QStringLiteral("Not OK");
    // Yellow counts only on the PRNU or S/N panel, and sky blue only on the noise panel. The
    // hot-pixel panel knows only green and red, so any other colour there, an invalid one
    // included, reads "Not Tested".
    if (panel == ResultPanel::PrnuOrSn && colour == ResultColour(QStringLiteral("Saturated")))
        return QStringLiteral("Saturated");
    if (panel == ResultPanel::Noise && colour == ResultColour(QStringLiteral("PixNotMoving")))
        return QStringLiteral("PixNotMoving");
    return QStringLiteral("Not Tested");
}

QString PrnuWord(const std::array<QColor, 3> &subPanels)
{
    const auto any = [&subPanels](const char *word) {
        const QColor c = ResultColour(QLatin1String(word));
        return std::any_of(subPanels.begin(), subPanels.end(), [&c](const QColor &p) { return p == c; });
    };
    const QColor green = ResultColour(QStringLiteral("OK"));
    // Green needs all three sub-panels. Otherwise red beats yellow, so red, yellow and green give
    // "Not OK", while green mixed with an uncoloured panel gives "Not Tested".
    if (std::all_of(subPanels.begin(), subPanels.end(), [&green](const QColor &p) { return p == green; }))
        return QStringLiteral("OK");
    if (any("Not OK"))
        return QStringLiteral("Not OK");
    if (any("Saturated"))
        return QStringLiteral("Saturated");
    return QStringLiteral("Not Tested");
}

QString DetectorLogHeader()
{
    // The column titles follow DetectorLogLine's order: date, time, picture, eight values, four
    // words, detector and the two temperatures.
    return QStringLiteral("Date          Time          JPGFilename                  Avg_Noise     Max_Noise     "
                          "Avg_PRNU      Max_PRNU      Avg_S/N       Min_S/N       Hotpix_factor Nr_of_Hotpix  "
                          "DarkNoise?    Hotpixels?    PRNU?         Signal/Noise? Detector      BoardTemp [C] "
                          "CCDTemp NIR2.x");
}

QString DetectorLogLine(const DetectorLogEntry &e)
{
    // leftJustified pads but does not cut, so a field longer than its width, such as a picture
    // name over 29 characters, pushes every later column right.
    QString line = padLogField(e.date, 14) + padLogField(e.time, 14) + padLogField(e.picture, 29);
    for (const QString &v : e.values)
        line += padLogField(v, 14);
    for (const QString &w : e.words)
        line += padLogField(w, 14);
    line += padLogField(e.detector, 14);
    line += padLogField(kit::FixedText(e.boardTemperature, 1), 14);
    // The −999 default stays out; only a reading above −100 adds the last column.
    if (e.detectorTemperature > -100)
        line += padLogField(kit::FixedText(e.detectorTemperature, 1), 14);
    return line;
}

} // namespace service
