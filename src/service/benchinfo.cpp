#include "service/benchinfo.h"

#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "service/productionshare.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/kit/typedvalue.h"

#include <initializer_list>

namespace service {

// Replaced as a whole by ReadBenchInfo; the accessor methods read and write its lines in place.
BenchInfoRecord BenchInfo;

namespace {

constexpr const char *kFwhmUnknown = "Unknown";
constexpr const char *kBenchesFolder = "benches";

// One grating of the table: the detector types sharing it, and the cells for the slits 10, 25,
// 50, 100, 200 and 500 um, no slit, and the narrowest entrance; nullptr where there is no cell.
struct FwhmRow {
    // A grating shared by several detector types appears once, with every such type listed.
    std::initializer_list<int> types;
    const char *grating;
    const char *cells[8];
};

// Rows are searched in order and the first row whose grating text and type list match wins.
const FwhmRow kFwhmTable[] = {
    {{1}, "122", {nullptr, "5.5", "7.9", "15.7", "32.0", "78.7", "7.9", "5.5"}},
    {{1}, "150", {nullptr, "4.5", "6.4", "12.8", "26.0", "64.0", "6.4", "4.5"}},
    {{1}, "300", {nullptr, "2.5", "3.2", "6.4", "13.0", "32.0", "3.2", "2.5"}},
    {{1}, "600", {nullptr, "1.0", "1.5", "3.0", "6.0", "16.0", "1.5", "1.0"}},
    {{1}, "1200", {nullptr, "0.5", "0.8", "1.5", "3.0", "8.0", "0.8", "0.5"}},
    {{2}, "300", {nullptr, "1.2", "2.4", "4.3", "8.0", "20.0", "2.4", "1.2"}},
    {{2}, "600", {nullptr, "0.8", "1.2", "2.1", "4.1", "10.0", "1.2", "0.8"}},
    {{2}, "1200", {nullptr, "0.4", "0.5", "1.0", "2.0", "5.0", "0.5", "0.4"}},
    {{2}, "1800", {nullptr, "0.3", "0.4", "0.8", "1.4", "3.5", "0.4", "0.3"}},
    {{2}, "2400", {nullptr, "0.2", "0.25", "0.5", "1.0", "2.5", "0.25", "0.2"}},
    {{2}, "3600", {nullptr, "0.15", "0.2", "0.4", "0.6", "1.5", "0.2", "0.15"}},
    {{3, 9, 10}, "300", {"0.8", "1.4", "2.4", "4.3", "8.0", "20.0", "2.4", "0.8"}},
    {{3, 9, 10}, "600", {"0.4", "0.7", "1.2", "2.1", "4.1", "10.0", "1.2", "0.4"}},
    {{3, 10}, "750", {"0.30", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "0.30"}},
    {{3, 10}, "830", {"0.27", "0.40", nullptr, nullptr, nullptr, nullptr, nullptr, "0.27"}},
    {{3, 9, 10}, "1200",
     {"0.2-0.1**", "0.3-0.2**", "0.6-0.4**", "1.0-0.7**", "2.0-1.4**", "4.8-3.3**", "0.6-0.4**", "0.2-0.1**"}},
    {{3, 9, 10}, "1800",
     {"0.12-0.07**", "0.21-0.12**", "0.36-0.20**", "0.7-0.4**", "1.4-0.7**", "3.3-1.7**", "0.36-0.20**",
      "0.12-0.07**"}},
    {{3, 9, 10}, "2400",
     {"0.09-0.05**", "0.15-0.07**", "0.25-0.14**", "0.5-0.3**", "0.9-0.5**", "2.2-1.2**", "0.25-0.14**",
      "0.09-0.05**"}},
    {{3, 9, 10}, "3600",
     {"0.06-0.04**", "0.10-0.07**", "0.16-0.11**", "0.3-0.2**", "0.6-0.4**", "1.4-0.9**", "0.16-0.11**",
      "0.06-0.04**"}},
    {{4}, "100", {nullptr, nullptr, "15.0", "25.0", "50.0", "90.0", "15.0", "15.0"}},
    {{4}, "150", {nullptr, nullptr, "10.0", "15.0", "30.0", "60.0", "10.0", "10.0"}},
    {{4}, "200", {nullptr, nullptr, "6.0-8.0", "12.0", "24.0", "50.0", "6.0-8.0", "6.0-8.0"}},
    {{4}, "400", {nullptr, nullptr, "3.0", "6.0", "12.0", "25.0", "3.0", "3.0"}},
    {{4}, "600", {nullptr, nullptr, "2.0", "4.0", "8.0", "18.0", "2.0", "2.0"}},
    {{5}, "300", {"0.5", "1.4", "2.4", "4.3", "8.0", "20.0", "2.4", "0.5"}},
    {{5}, "600", {"0.32", "0.7", "1.2", "2.1", "4.1", "10.0", "1.2", "0.32"}},
    {{5}, "1200",
     {"0.13-0.07**", "0.3-0.2**", "0.6-0.4**", "1.0-0.7**", "2.0-1.4**", "4.8-3.3**", "0.6-0.4**", "0.13-0.07**"}},
    {{5}, "1800",
     {"0.08-0.05**", "0.21-0.12**", "0.36-0.20**", "0.7-0.4**", "1.4-0.7**", "3.3-1.7**", "0.36-0.20**",
      "0.08-0.05**"}},
    {{5}, "2400",
     {"0.07-0.04**", "0.15-0.08**", "0.25-0.14**", "0.5-0.3**", "0.9-0.5**", "2.2-1.2**", "0.25-0.14**",
      "0.07-0.04**"}},
    {{5}, "3600",
     {"0.04-0.025**", "0.10-0.07**", "0.16-0.11**", "0.3-0.2**", "0.6-0.4**", "1.4-0.9**", "0.16-0.11**",
      "0.04-0.025**"}},
    {{6, 7}, "150", {nullptr, nullptr, "13.0", "13.0", "26.0", "64.0", "13.0", "13.0"}},
    {{6, 7}, "300", {nullptr, nullptr, "6.4", "6.4", "13.0", "32.0", "6.4", "6.4"}},
    {{6, 7}, "600", {nullptr, nullptr, "3.0", "3.0", "6.0", "16.0", "3.0", "3.0"}},
    {{6, 7}, "1200", {nullptr, nullptr, "1.5", "1.5", "3.0", "8.0", "1.5", "1.5"}},
};

// The last cell of every row holds the narrowest-entrance width.
constexpr int kNarrowestColumn = 7;

// The column of a slit text; -1 for a slit the table does not list.
int slitColumn(const QString &slit)
{
    // Matching is exact, so " 50" or "50um" gives -1 and the lookup yields "Unknown".
    static const char *const kSlits[] = {"10", "25", "50", "100", "200", "500", "geen"};
    for (int i = 0; i < 7; ++i)
        if (slit == QLatin1String(kSlits[i]))
            return i;
    return -1;
}

// The two numbers of a table text: equal for one number, the ends of a range "a-b**".
void fwhmNumbers(const QString &text, double unknown, double &a, double &b)
{
    // The "Unknown" text gives both ends the caller's default: 1000 for the slit width and 10 for
    // the narrowest width.
    if (text.contains(QLatin1String(kFwhmUnknown))) {
        a = b = unknown;
        return;
    }
    const auto convert = [](const QString &number, double &value) {
        const kit::TypedValue read = kit::ReadTyped(number, kit::FieldRule::Double());
        // A part that does not read as a double counts as 0, after two messages are shown.
        value = read.taken() ? read.value : 0;
        if (!read.taken()) {
            platform::ShowRefusal(kit::NotAValidValue(number));
            platform::ShowMessage(QStringLiteral("Cannot convert fwhmstring to a value"));
        }
    };
    // "0.6-0.4**" splits at the dash into 0.6 and "0.4**", and the stars are cut off to give 0.4;
    // "6.0-8.0" has no stars and gives 6.0 and 8.0.
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        convert(text, a);
        b = a;
        return;
    }
    convert(text.left(dash), a);
    QString upper = text.mid(dash + 1);
    const qsizetype star = upper.indexOf(u'*');
    if (star >= 0)
        upper.truncate(star);
    convert(upper, b);
}

double expectedWidth(const QString &text, double unknown)
{
    double a = 0;
    double b = 0;
    fwhmNumbers(text, unknown, a, b);
    const QString &lens = BenchInfo.LensOption();
    // The 15 % increase also applies to the unknown default, so a UV lens turns 1000 into 1150.
    if (lens.contains(QLatin1String("UV")) || lens.contains(QLatin1String("VIS"))) {
        a *= 1.15;
        b *= 1.15;
    }
    // For "0.2-0.1**" with a VIS lens: 0.23 and 0.115, mean 0.1725; a single number returns
    // itself, scaled if needed.
    return (a + b) / 2;
}

QString fwhmCell(int detectorType, const QString &grating, int column, const QString &detectorText);

int channel0DetectorType()
{
    // The detector type comes from the device configuration on channel 0, not from the bench's own
    // detector text.
    return core::global.DeviceConfigs[0].DetectorType;
}

} // namespace

bool BenchHasLaterLines(const QString &serial)
{
    bool numeric = false;
    const qlonglong number = serial.toLongLong(&numeric);
    bool digitsNumeric = false;
    // The third and fourth characters: for "5812345" the number is 5812345 and the digits are 12,
    // so the bench has later lines; "5814000" has 14 and does not.
    const int digits = serial.mid(2, 2).toInt(&digitsNumeric);
    return numeric && number >= 5800001 && digitsNumeric && digits <= 13;
}

void SetLaterLineDefaults(BenchInfoRecord &info)
{
    info.line(30) = QLatin1String(DefaultTestStatus);
    info.line(31) = QStringLiteral("USB2 (kr4107)");
    info.line(32).clear();
    info.line(33) = QStringLiteral("SMA");
    for (int n = 34; n <= 37; ++n)
        info.line(n) = QStringLiteral("-");
}

QString BenchesRoot()
{
    return kit::JoinPath(ProductionShareRoot(), QLatin1String(kBenchesFolder));
}

QString BenchFolder(const QString &serial, const QString &gratingCode)
{
    // Both parts end up as folder name parts, so a part that fails IsSafeFileNamePart yields no
    // folder at all.
    if (!kit::IsSafeFileNamePart(serial) || !kit::IsSafeFileNamePart(gratingCode))
        return {};
    QString root;
    try {
        // A missing share is turned into an empty result here, unlike BenchesRoot itself.
        root = BenchesRoot();
    } catch (const platform::EInOutError &) {
        return {};
    }
    // Serial "5812345" with grating code "A" gives "<root>/58123xx/data 5812345A".
    return kit::JoinPath(kit::JoinPath(root, serial.left(5) + QStringLiteral("xx")),
                         QStringLiteral("data ") + serial + gratingCode);
}

bool SaveBenchMemo(const QStringList &lines)
{
    const QString serial = BenchInfo.BenchSerial();
    const QString folder = BenchFolder(serial, BenchInfo.GratingCode());
    // An empty folder means a bad name part or a missing share; a folder that is not there also
    // writes nothing.
    if (folder.isEmpty() || !kit::DirectoryExists(folder))
        return false;
    kit::WriteTextLines(kit::JoinPath(folder, QStringLiteral("Info") + serial + QStringLiteral(".txt")), lines);
    return true;
}

QString ExpectedFwhmText(int detectorType, const QString &grating, const QString &slit, const QString &detectorText)
{
    return fwhmCell(detectorType, grating, slitColumn(slit), detectorText);
}

QString NarrowestFwhmText(int detectorType, const QString &grating, const QString &detectorText)
{
    return fwhmCell(detectorType, grating, kNarrowestColumn, detectorText);
}

namespace {

QString fwhmCell(int detectorType, const QString &grating, int column, const QString &detectorText)
{
    // Type 8 returns "9999" before the slit is checked, so even an unlisted slit gives "9999".
    if (detectorType == 8)
        return QStringLiteral("9999");
    if (column < 0)
        return QLatin1String(kFwhmUnknown);
    for (const FwhmRow &row : kFwhmTable) {
        if (grating != QLatin1String(row.grating))
            continue;
        bool listed = false;
        // The type must be in the row's list, because one grating text such as "300" appears for
        // several types.
        for (const int t : row.types)
            listed = listed || t == detectorType;
        if (!listed)
            continue;
        const char *cell = row.cells[column];
        // A row that matches but has no cell for the column stops the search with "Unknown"; later
        // rows are not tried.
        if (!cell)
            return QLatin1String(kFwhmUnknown);
        const QString text = QLatin1String(cell);
        // Only the type 4, 200 lines/mm cell "6.0-8.0" is narrowed, and only when the detector
        // text contains "1.7".
        if (detectorType == 4 && text == QLatin1String("6.0-8.0") && detectorText.contains(QLatin1String("1.7")))
            return QStringLiteral("6.0");
        return text;
    }
    // A grating text with no row for the type, including one with extra spaces, gives "Unknown".
    return QLatin1String(kFwhmUnknown);
}

} // namespace

void LookupExpectedFWHM()
{
    BenchInfo.FwhmSlitText() = QLatin1String(kFwhmUnknown);
    BenchInfo.FwhmSlitText() = ExpectedFwhmText(channel0DetectorType(), BenchInfo.GratingLines(),
                                                BenchInfo.SlitText(), BenchInfo.DetectorText());
}

void LookupGratingFWHM()
{
    BenchInfo.FwhmNarrowText() = QLatin1String(kFwhmUnknown);
    BenchInfo.FwhmNarrowText() =
        NarrowestFwhmText(channel0DetectorType(), BenchInfo.GratingLines(), BenchInfo.DetectorText());
}

int16_t GetExpectedFWHM(double &narrowFwhm, double &slitFwhm)
{
    LookupExpectedFWHM();
    slitFwhm = expectedWidth(BenchInfo.FwhmSlitText(), 1000.0);
    LookupGratingFWHM();
    narrowFwhm = expectedWidth(BenchInfo.FwhmNarrowText(), 10.0);
    // There is no failure path; unknown cells fall back to the defaults above.
    return 0;
}

} // namespace service
