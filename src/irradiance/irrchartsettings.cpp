#include "irradiance/irrchartsettings.h"

#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"

namespace irradiance {

namespace {

// Lines an older file may lack: "Save Irradiance Chart To JPG" and "CRI".
constexpr int kFirstOptionalLine = 41;

// The item indices of the page's two-item radio groups: detector, source, observer.
bool isItemLine(int line)
{
    return line == 2 || line == 3 || line == 25;
}

} // namespace

const std::array<int, IrrChartSettingsLines + 1> IrrChartDefaults{
    0,                                   // (no line 0)
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1,        // 1-10: channel, detector, source, groups, graphics
    0, 0, 1, 1, 0, 0, 0, 0, 0, 0,        // 11-20: results file, spectrum, x y z X Y Z u v
    0, 0, 0, 0, 0, 1, 0, 1, 0, 0,        // 21-30: colour temp., DW, CDW, purity, observer, radiometry, lux ...
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1,        // 31-40: lumen 2 and 3, peak parameters, FWHM
    0, 0};                               // 41-42: JPG, CRI

void ReadIrrChartSettings(const QString &path, const std::function<void(int line, int number, const QString &text)> &take)
{
    // Read whole before any line is handed on: a damaged file changes nothing.
    kit::SettingsReader in(path);
    std::array<int, IrrChartSettingsLines + 1> numbers{};
    QString resultsFile;
    for (int line = 1; line <= IrrChartSettingsLines; ++line) {
        if (line == IrrChartResultsFileLine) {
            resultsFile = in.readText();
            continue;
        }
        // An older file ends before them; any other file that ends early was cut short.
        if (line >= kFirstOptionalLine && in.atEnd())
            break;
        numbers[static_cast<std::size_t>(line)] = in.readLeadingInt();
        const int number = numbers[static_cast<std::size_t>(line)];
        if (isItemLine(line) && (number < 0 || number > 1))
            kit::ThrowInvalidNumericInput(path, line, QString::number(number));
    }
    if (!take)
        return;
    for (int line = 1; line <= IrrChartSettingsLines; ++line)
        take(line, numbers[static_cast<std::size_t>(line)], line == IrrChartResultsFileLine ? resultsFile : QString());
}

void WriteIrrChartSettings(const QString &path, const std::array<int, IrrChartSettingsLines + 1> &numbers,
                           const QString &resultsFile)
{
    // The results file's path as it is, so that it reads back: only a line feed would end its line.
    QString results = resultsFile;
    results.replace(u'\n', u' ');
    QStringList lines;
    for (int line = 1; line <= IrrChartSettingsLines; ++line)
        lines << (line == IrrChartResultsFileLine ? results : QString::number(numbers[static_cast<std::size_t>(line)]));
    kit::WriteTextLines(path, lines);
}

QString DefaultIrrResultsFile()
{
    return kit::JoinPath(core::global.DataDir, QStringLiteral("irrchart.txt"));
}

void WriteResultsHeader(const QString &fileName)
{
    kit::WriteTextLines(fileName, {QStringLiteral("IRRADIANCE MEASUREMENT RESULTS"), QString()});
}

} // namespace irradiance
