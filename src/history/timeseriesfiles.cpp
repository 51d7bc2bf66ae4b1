#include "history/timeseriesfiles.h"

#include "history/THisdrawForm.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesoutput.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartseries.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <utility>
#include <vector>

namespace history {

using core::global;

namespace {

// This is the message for any file that is not a recognised output file.
const QString kIncompatible = QStringLiteral(
    "Format datafile not compatible with History Channel Datafile saved with Quintelle 4.x or later versions");

// The incompatibility message for a file of another kind; a file cut short inside its header
// is damaged, and the error says where.
void refuse(const QString &fileName, const SavedSeriesHeader &h)
{
    // missingLine is set only when the file ended inside its header; that case is reported with
    // the missing line's number instead of this dialog.
    if (h.missingLine > 0)
        kit::ThrowMissingLine(fileName, h.missingLine);
    platform::MessageDlg(kIncompatible, platform::MsgDlgType::Information, platform::mbOK);
}

// Line i (from 0) of the file; past its end an empty line.
QString lineAt(const QStringList &lines, int i)
{
    // Because lines past the end read as empty, callers can address header lines by index without
    // checking the count, and an absent line behaves like a blank one.
    return i < lines.size() ? lines[i] : QString();
}

// Field of a row: width characters from position from (from 0), blanks included.
QString field(const QString &row, int from, int width)
{
    // mid clamps at the row's end, so a short row yields a shorter or empty field, which callers
    // treat as holding no number.
    return row.mid(from, width);
}

// The three lines of function f's block from index at: a description that does not begin with
// "N" or "V" has a column.
void readBlock(const QStringList &lines, int at, int f, SavedSeriesHeader &h)
{
    // Descriptions beginning "N" ("Not Activated") or "V" ("View Spectrum ...") have no data
    // column, matching the heading, which gives view spectra none.
    const QString description = lineAt(lines, at + 1);
    if (description.startsWith(u'N') || description.startsWith(u'V'))
        return;
    // Columns are numbered in function order: the third function with a column gets column 3.
    // column[f] stays 0 for a skipped function.
    ++h.columns;
    h.column[static_cast<std::size_t>(f)] = static_cast<uint8_t>(h.columns);
    h.descriptions[static_cast<std::size_t>(h.columns - 1)] = description;
}

// The largest float as a row writes it, to four digits ("3.403E+38"), a little above the float.
constexpr double kLargestFloatWritten = 3.403e38;

// A number a row holds, as the charts keep it: up to the largest float as the rows write it, the
// float it rounds to (that text reads as the largest float); one beyond reads as one that is no
// number, and the earlier value stays.
void keepWithinFloat(double read, float &value)
{
    // A NaN fails this comparison too and is ignored. For example, 3.403E+38 passes and rounds to
    // the largest float, while 3.404E+38 leaves the earlier value.
    if (std::fabs(read) <= kLargestFloatWritten)
        value = kit::ToSingle(read);
}

double dayOf(const QTime &time)
{
    // The time of day is given as a fraction of a day, matching the day-based x axis; for example,
    // 12:00:00 gives 43200000 / 86400000 = 0.5.
    return time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

bool ReadSavedSeriesHeader(const QStringList &lines, SavedSeriesHeader &h)
{
    // The reset means a refused file carries no fields from an earlier read, and missingLine stays
    // 0 unless it is set below.
    h = {};
    const QString first = lineAt(lines, 0);
    // The first character must be one of 'H', 'C' or 'I'.
    if (first.isEmpty() || !QStringLiteral("HCI").contains(first[0]))
        return false;
    h.kind = first[0];
    // Line 22 tells the layout: the current one's header has 36 lines.
    const int needed = lines.size() >= 22 && lines[21].startsWith(u'F') ? 36 : 22;
    // The current layout has 9 preamble lines, 8 three-line blocks from index 9, two blanks and
    // the heading at index 35: 36 lines. The older one has 4 blocks and rows from index 22.
    // missingLine is 1-based, so a 30-line file in the current layout reports 31.
    if (lines.size() < needed) {
        h.missingLine = static_cast<int>(lines.size()) + 1;
        return false;
    }
    h.startLine = lineAt(lines, 2);
    const qsizetype time = h.startLine.indexOf(QStringLiteral("Time:"));
    h.start = QTime(0, 0);
    if (time >= 0) {
        // mid(time + 6) skips "Time:" and its following blank. A time that does not parse in
        // LongTimeFormat leaves the start at midnight.
        const QTime read = QTime::fromString(h.startLine.mid(time + 6).trimmed(), kit::formatSettings().LongTimeFormat);
        if (read.isValid())
            h.start = read;
    }
    static const QStringList labels{"m=", "s1=", "s2=", "s3=", "s4=", "s5=", "s6=", "s7="};
    for (int i = 3; i <= 8; ++i) {
        const QString line = lineAt(lines, i);
        if (!line.contains(QStringLiteral("Description")))
            continue;
        h.groupSize = 0;
        for (const QString &label : labels)
            if (line.contains(label))
                ++h.groupSize;
    }
    for (int f = 0; f < 4; ++f)
        readBlock(lines, 9 + 3 * f, f, h);
    const QString line22 = lineAt(lines, 21);
    if (line22.isEmpty()) {
        h.older = true;
        h.firstRow = 22;
        return true;
    }
    if (!line22.startsWith(u'F'))
        return false;
    for (int f = 4; f < 8; ++f)
        readBlock(lines, 21 + 3 * (f - 4), f, h);
    h.heading = lineAt(lines, 35);
    h.firstRow = 36;
    return true;
}

QString SavedSeriesAxisTitle(const QString &description)
{
    static const std::array<std::pair<const char *, const char *>, 7> tests{{{"Scope", "COUNTS"},
                                                                              {"Trans", "TRM [%]"},
                                                                              {"Abs", "ABS [A.U.]"},
                                                                              {"Irrad", "IRR [%]"},
                                                                              {"Wavelength", "WAV [NM]"},
                                                                              {"Oxygen", "Oxygen level"},
                                                                              {"Concentration", "Conc."}}};
    QString title;
    // Every entry is tested in order and the last match wins. For example, "Peak Wavelength at ...
    // Scope Mode." matches both "Scope" and "Wavelength" and gets "WAV [NM]".
    for (const auto &[key, text] : tests)
        if (description.contains(QLatin1String(key)))
            title = QLatin1String(text);
    return title;
}

void HideHistoryDrawControls()
{
    THisdrawForm *w = HisdrawForm;
    // Without the window there is nothing to hide, and the call does nothing.
    if (!w)
        return;
    for (QWidget *never : std::initializer_list<QWidget *>{w->ChartWatts, w->ChartCounts, w->btnSize, w->Edit1})
        never->hide();
    for (QWidget *never : w->StringGrids)
        never->hide();
    for (QWidget *never : w->Labels)
        never->hide();
}

void LoadHistoryDataFile(const QString &fileName)
{
    THisdrawForm *form = HisdrawForm;
    // Without the window the file is not even read.
    if (!form)
        return;
    const QStringList lines = kit::ReadTextLines(fileName);
    SavedSeriesHeader h;
    if (!ReadSavedSeriesHeader(lines, h)) {
        refuse(fileName, h);
        return;
    }
    // Every row is read before the window changes: a row that throws refuses the whole file.
    const double start = dayOf(h.start);
    std::array<std::vector<std::pair<double, float>>, 8> points;
    // The seconds and values carry across rows, so a field that is empty or fails to parse keeps
    // the previous row's number.
    float seconds = 0;
    std::array<float, 8> values{};
    for (int i = h.firstRow; i < lines.size(); ++i) {
        const QString &row = lines[i];
        std::array<bool, 8> present{};
        if (h.older) {
            std::array<float, 5> read{};
            bool error = false;
            // An older row holds five numbers: the seconds, then four values. Only the first
            // h.columns of the values become points.
            kit::ParseFloatList(5, row, read.data(), error);
            keepWithinFloat(read[0], seconds);
            for (std::size_t k = 0; k < 4; ++k) {
                keepWithinFloat(read[k + 1], values[k]);
                present[k] = static_cast<int>(k) < h.columns;
            }
        } else {
            // Fixed-width fields: the seconds take characters 16 to 25, and column k starts at 26
            // + 10k; for example, the second column spans 36 to 45.
            const QString text = field(row, 16, 10).trimmed();
            double read = seconds;
            if (!text.isEmpty() && kit::ParseFloat(text, read))
                keepWithinFloat(read, seconds);
            for (int k = 0; k < h.columns; ++k) {
                const QString value = field(row, 26 + 10 * k, 10).trimmed();
                const auto c = static_cast<std::size_t>(k);
                // A blank field adds no point for its column. A non-blank field that does not
                // parse still adds a point, holding the carried value.
                present[c] = !value.isEmpty();
                read = values[c];
                if (present[c] && kit::ParseFloat(value, read))
                    keepWithinFloat(read, values[c]);
            }
        }
        // x is measured in days; for example, a start of 0.5 plus 3600 seconds gives 0.5 + 3600 /
        // 86400 ≈ 0.5417.
        const double x = start + seconds / 86400.0;
        for (std::size_t k = 0; k < 8; ++k)
            if (present[k])
                points[k].emplace_back(x, values[k]);
    }

    THisdrawForm &w = *form;
    core::Global &g = global;
    for (QLabel *panel : w.SatPanels)
        panel->hide();
    SetToolButtonVisible(w, w.Printbtn, true);
    w.setWindowTitle(QStringLiteral("Displaying ") + QFileInfo(fileName).fileName().toUpper() + QStringLiteral(". ")
                     + h.startLine);
    // TimeSeriesColumn is replaced here, and FunctionOfColumn below reads it, so the chart titles
    // name the file's functions.
    g.ActiveFunctionCount = static_cast<uint8_t>(h.columns);
    g.TimeSeriesColumn = h.column;
    w.FunctionDescriptions = h.descriptions;
    w.ArrangeTimeSeriesCharts();
    g.TimeSeriesStartTime = start;
    for (int k = 1; k <= h.columns; ++k) {
        const int f = FunctionOfColumn(k);
        platform::Chart &chart = *w.Charts[static_cast<std::size_t>(k - 1)];
        const QString &description = h.descriptions[static_cast<std::size_t>(k - 1)];
        // Only history files get left-axis titles; colour and irradiance charts get none.
        chart.leftAxis().setTitle(h.kind == u'H' ? SavedSeriesAxisTitle(description) : QString());
        chart.bottomAxis().setDateTimeFormat(QStringLiteral("hh:mm:ss"));
        // This span of 1,000,000 seconds is provisional; after show the axes get the span the rows
        // actually cover.
        chart.bottomAxis().setMinMax(start, start + 1000000.0 / 86400);
        chart.leftAxis().setAutomatic(true);
        chart.setTitle(QStringLiteral("F") + QString::number(f + 1) + QStringLiteral("  ") + description);
    }
    w.UpdateColorPanels(10);
    w.InfoButton->setEnabled(false);
    w.StartPauseButton->setEnabled(false);
    for (std::size_t k = 0; k < 8; ++k) {
        // All eight series are cleared, so series beyond the file's columns stay empty.
        w.Series[k]->clear();
        for (const auto &[x, y] : points[k])
            w.Series[k]->add(x, y);
    }
    w.show();
    // The last row's seconds sets the span of every chart.
    for (platform::Chart *chart : w.Charts)
        chart->bottomAxis().setMinMax(start, start + seconds / 86400.0);
}

void ConvertHistoryDataFile(const QString &fileName)
{
    const QStringList lines = kit::ReadTextLines(fileName);
    SavedSeriesHeader h;
    // A file that names no channel has no groups to merge.
    if (!ReadSavedSeriesHeader(lines, h) || h.groupSize <= 0) {
        refuse(fileName, h);
        return;
    }
    const QString output = WithExtension(fileName, QStringLiteral(".txt"));
    QStringList table;
    // Older files have no heading line. The first 16 characters, the "Time" column, are dropped,
    // so the table starts at "Seconds".
    if (!h.older)
        table << h.heading.mid(16);
    QString seconds;
    std::array<QString, 8> texts;
    // Rows are taken in groups of groupSize, and an incomplete trailing group is dropped. For
    // example, groupSize 3, first row 36 and 44 lines give groups at 36 and 39; rows 42 and 43 are
    // dropped.
    for (int at = h.firstRow; at + h.groupSize <= lines.size(); at += h.groupSize) {
        double value = 0;
        // The seconds come only from a group's first row and keep their raw 10-character text, so
        // the table's columns stay aligned.
        const QString first = field(lines[at], 16, 10);
        if (!first.trimmed().isEmpty() && kit::ParseFloat(first.trimmed(), value))
            seconds = first;
        // Within a group a later row overrides an earlier one. The texts are never reset, so a
        // column with no number in a group repeats its last one.
        for (int i = at; i < at + h.groupSize; ++i)
            for (int k = 0; k < h.columns; ++k) {
                const QString text = field(lines[i], 26 + 10 * k, 10);
                if (!text.trimmed().isEmpty() && kit::ParseFloat(text.trimmed(), value))
                    texts[static_cast<std::size_t>(k)] = text;
            }
        // Until some group has seconds that parse, lines start with an empty seconds field.
        QString line = seconds;
        for (int k = 0; k < h.columns; ++k)
            line += texts[static_cast<std::size_t>(k)];
        table << line;
    }
    kit::WriteTextLines(output, table);
    platform::ShowMessage(QStringLiteral("Ready converting file: \r") + fileName + QStringLiteral(" to: ")
                          + QStringLiteral("\r") + output);
}

} // namespace history
