// The history functions' own inputs: the expressions the user types, the script files
// "F<n>_script.txt", and the saved time-series output files as the viewer and the converter read
// them.
#include "harness.h"

#include "history/THisdrawForm.h"
#include "history/expressioncompiler.h"
#include "history/expressionevaluator.h"
#include "history/functionvalue.h"
#include "history/pixelvalues.h"
#include "history/scriptfunctions.h"
#include "history/timeseriesfiles.h"
#include "history/timeseriesoutput.h"
#include "history/timeseriesscan.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "platform/chart/chartseries.h"
#include "platform/dialogs.h"
#include "platform/scriptcontrol.h"
#include "core/device/outputs.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDateTime>
#include <QLabel>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace fuzz {

namespace history2 {

namespace {

using core::global;

// Answers every dialog with OK (cancel for a file dialog) and keeps the texts it was shown, for
// as long as it lives.
class Shown : public platform::DialogResponder {
public:
    Shown() : m_previous(platform::SetDialogResponder(this)) {}
    ~Shown() override { platform::SetDialogResponder(m_previous); }
    platform::DialogAnswer respond(const platform::DialogRequest &request) override
    {
        texts << request.text;
        return m_previous->respond(request);
    }
    void announce(const platform::DialogRequest &request) override { texts << request.text; }

    QStringList texts;

private:
    platform::DialogResponder *m_previous;
};

// --- expressions ------------------------------------------------------------------------------

// Three channels of 1000 pixels at 300 + 0.5 p nm, with counts that reach the ends of what a
// float holds, negative ones and saturated pixels.
void threeChannels()
{
    core::Global &g = global;
    g.NrOfChannels = 3;
    // Only the rows an expression reads: the program's whole allocation costs most of a run.
    for (core::ChannelSpectra<double> *rows : {&g.ScopeData, &g.DarkData, &g.ReferenceData, &g.WavelengthData})
        rows->assign(3, std::vector<double>(core::MaxPixels));
    g.SaturatedPixels.assign(3, std::vector<uint32_t>(core::MaxPixels));
    g.SaturationSetting = 1;
    for (std::size_t ch = 0; ch < 3; ++ch) {
        g.DeviceConfigs[ch].NrPixels = 1000;
        g.MeasConfigs[ch].IntegrationTime = 10;
        g.IntCalIntegrationTime[ch] = 20;
        for (std::size_t p = 0; p < core::MaxPixels; ++p) {
            g.WavelengthData[ch][p] = 300 + 0.5 * double(p);
            g.DarkData[ch][p] = 10;
            g.ReferenceData[ch][p] = ch == 2 ? 10 : 2010;
            g.IntensityCalibration[ch][p] = p % 7 == 0 ? 0 : 2;
            g.WhiteTile[ch][p] = 0.5 + double(p % 3);
            g.SaturatedPixels[ch][p] = p % 97 == 0;
        }
    }
    for (std::size_t p = 0; p < core::MaxPixels; ++p) {
        g.ScopeData[0][p] = double(p) * 3;
        g.ScopeData[1][p] = p % 2 ? 1e300 : -1e300;
        g.ScopeData[2][p] = -50;
    }
}

bool isToken(const history::ExpressionToken &t, const history::CompiledExpression &c, int operation)
{
    if (t.letter == 'z')
        return t.number >= 1 && t.number < c.OperandCount;
    if (t.letter == 'k')
        return t.number >= 1 && t.number < operation;
    return false;
}

// What a compile that passed left: operands that exist and are finite, each channel reference
// on a pixel of its channel, and operations that read only operands and earlier temporaries.
void checkCompiled(int f)
{
    const history::CompiledExpression &c = history::Compiled(f);
    Check(c.OperandCount >= 1 && c.OperandCount <= history::MaxOperands + 1, "expression",
          QStringLiteral("operand count %1").arg(c.OperandCount));
    Check(c.OperationCount >= 2 && c.OperationCount <= history::MaxOperations + 1, "expression",
          QStringLiteral("operation count %1").arg(c.OperationCount));
    for (int n = 1; n < c.OperandCount; ++n) {
        const uint8_t ch = c.OperandChannels[n];
        const float v = c.OperandValues[n];
        Check(std::isfinite(v), "expression", QStringLiteral("operand %1 is not finite").arg(n));
        if (ch != history::ConstantOperand)
            Check(ch < global.NrOfChannels && v > 0 && v <= history::FunctionPixels(ch), "expression",
                  QStringLiteral("operand %1 on channel %2 pixel %3").arg(n).arg(ch).arg(v));
    }
    for (int m = 1; m < c.OperationCount; ++m) {
        const char code = c.OperationCodes[m];
        const bool binary = code == '/' || code == '*' || code == '-' || code == '+';
        Check(binary || QByteArray("abcdij").contains(code), "expression", QStringLiteral("operation %1 code").arg(m));
        Check(isToken(c.OperationLeft[m], c, m), "expression", QStringLiteral("operation %1 reads nothing").arg(m));
        Check(binary ? isToken(c.OperationRight[m], c, m) : c.OperationRight[m].letter == 0, "expression",
              QStringLiteral("operation %1 second operand").arg(m));
    }
}

// A typed expression as the dialog's check takes it: lower case, blanks out, ',' as '.'. A text
// refused says so, "Wrong expression" last (or that it is too long); one taken gives a finite
// value in every measure mode.
Registration expression({"expression",
                         [](const QByteArray &input) {
                             threeChannels();
                             const int f = 1 + static_cast<int>(input.size() % 8);
                             QString text = QString::fromUtf8(input).toLower();
                             kit::NormalizeExpressionText(text);
                             bool ok = true;
                             QStringList shown;
                             {
                                 Shown dialogs;
                                 history::CompileHistoryExpression(text, f, ok);
                                 shown = dialogs.texts;
                             }
                             if (!ok) {
                                 const QString tooLong = QStringLiteral("Expression History Channel Function %1 too long!").arg(f);
                                 Check(!shown.isEmpty() && (shown.last() == QStringLiteral("Wrong expression") || shown == QStringList{tooLong}),
                                       "expression", QStringLiteral("refused without saying so: ") + shown.join(u'|'));
                                 return;
                             }
                             Check(shown.isEmpty(), "expression", QStringLiteral("taken with a message: ") + shown.join(u'|'));
                             checkCompiled(f);
                             const int last = history::Compiled(f).OperationCount - 1;
                             for (uint8_t mode = 0; mode <= 3; ++mode)
                                 for (const bool tile : {false, true}) {
                                     global.CurrentFunctionMode = mode;
                                     core::MainUi().setChecked(ui::Tile1, tile);
                                     history::ExpressionTemps.fill(std::nanf(""));
                                     history::EvaluateHistoryExpression(f);
                                     for (int k = 1; k <= last; ++k)
                                         Check(std::isfinite(history::ExpressionTemps[k]), "expression",
                                               QStringLiteral("temporary %1 in mode %2 is not finite").arg(k).arg(mode));
                                 }
                         },
                         [] {
                             // The texts the dialog stores: what it wrote into the definitions.
                             return Seeds{"log10(m(456)+m(765)/s1(321))+0.234*s2(345)",
                                          "exp(sqrt(m(456)))+log(s1(321))",
                                          "-m(456)+2",
                                          "(-m(456)+3)*(s2(400.5)-1)/0.5",
                                          "2*m(456)/4-s1(700)",
                                          "0.234"};
                         }});

// --- scripts ----------------------------------------------------------------------------------

// F1 and F2 expressions (1.5 and -2.25) that a script may name, F3 the script.
void scriptFunctions()
{
    core::Global &g = global;
    const std::pair<int, const char *> expressions[] = {{1, "1.5"}, {2, "0-2.25"}};
    for (const auto &[f, text] : expressions) {
        g.HcfFunctions[std::size_t(f - 1)].FunctionType = 2;
        g.HcfFunctions[std::size_t(f - 1)].Expression = QString::fromLatin1(text);
        bool ok = true;
        history::CompileHistoryExpression(QString::fromLatin1(text), f, ok);
        if (!ok)
            Fail("script", QStringLiteral("F%1 does not compile").arg(f));
    }
    g.HcfFunctions[2].FunctionType = 6;
    g.HcfFunctions[2].Expression = QStringLiteral("Script");
}

// "F3_script.txt" run as a scan runs it: never beyond the step budget, and a finite value.
Registration script({"script",
                     [](const QByteArray &input) {
                         scriptFunctions();
                         PutFile("F3_script.txt", input);
                         history::FunctionValues values{};
                         values[2] = 2.5;
                         history::ComputeFunctionValue(2, values);
                         const long steps = history::HistoryScriptControl().StepsOfLastRun();
                         Check(steps >= 0 && steps <= platform::ScriptControl::StepBudget, "script",
                               QStringLiteral("the script ran %1 steps").arg(steps));
                         Check(std::isfinite(values[2]), "script", QStringLiteral("a value that is not finite"));
                     },
                     [] {
                         scriptFunctions();
                         const QString path = SettingsFolder() + "F3_script.txt";
                         // The template a missing file gets, then scripts as the editor saves them.
                         Seeds seeds{Written("F3_script.txt", [] { history::ScriptFileLines(3); })};
                         const QList<QStringList> scripts{
                             {"Function F3(value)", "  Dim i, s", "  For i = 1 To 10 Step 2 : s = s + F1 * i : Next",
                              "  If s > 20 Then", "    F3 = s Mod 7", "  ElseIf s = 0 Then", "    F3 = -1", "  Else",
                              "    F3 = f2 ^ 2 \\ 3", "  End If", "End Function"},
                             {"Function F3(value)", "  Do While value < 1000 : value = value * 2 + Sqr(Abs(F2)) : Loop",
                              "  F3 = Twice(Round(value / 3, 2)) ' halved", "End Function", "Function Twice(x)",
                              "  If x > 1E300 Then Exit Function", "  Twice = 2 * x + _", "    Atn(1) And Not 0",
                              "End Function"},
                             {"Function F3(value)", "  Do", "    value = value - 1", "    If value < -5 Then Exit Do",
                              "  Loop Until False", "  F3 = Log(Exp(value)) + Int(-2.5) + Fix(2.5) + Sgn(value)",
                              "End Function"},
                         };
                         for (const QStringList &lines : scripts)
                             seeds.push_back(Written("F3_script.txt", [&] { kit::WriteTextLines(path, lines); }));
                         return seeds;
                     }});

// --- saved time-series files ------------------------------------------------------------------

// The window the viewer shows a file in: one for the process.
history::THisdrawForm &window()
{
    static history::THisdrawForm *form = new history::THisdrawForm;
    return *form;
}

// What the window and the shared state hold of a file shown, as text.
QString shownFile()
{
    history::THisdrawForm &w = window();
    const core::Global &g = global;
    QStringList held{w.windowTitle(), QString::number(w.isVisible()), QString::number(g.ActiveFunctionCount),
                     QString::number(g.TimeSeriesStartTime, 'g', 17)};
    for (std::size_t k = 0; k < 8; ++k) {
        const platform::Chart &chart = *w.Charts[k];
        held << QString::number(g.TimeSeriesColumn[k]) << w.FunctionDescriptions[k] << chart.title()
             << chart.leftAxis().title() << QString::number(chart.bottomAxis().minimum(), 'g', 17)
             << QString::number(chart.bottomAxis().maximum(), 'g', 17) << QString::number(w.SatPanels[k]->isHidden());
        const platform::ChartSeries &series = *w.Series[k];
        for (int i = 0; i < series.count(); ++i)
            held << QString::number(series.x(i), 'g', 17) + u',' + QString::number(series.y(i), 'g', 17);
    }
    return held.join(u'\n');
}

// A window that shows something else: a point, a caption, columns.
void showSomethingElse()
{
    history::THisdrawForm &w = window();
    core::Global &g = global;
    w.hide();
    w.setWindowTitle(QStringLiteral("kept"));
    for (platform::ChartSeries *series : w.Series)
        series->clear();
    w.Series[0]->add(0.5, 7);
    w.FunctionDescriptions = {QStringLiteral("kept")};
    for (QLabel *panel : w.SatPanels)
        panel->show();
    g.ActiveFunctionCount = 1;
    g.TimeSeriesColumn = {1};
    g.TimeSeriesStartTime = 0.25;
}

// Output files as runs write them: a history run over two channels (an integral, a view
// spectrum, an expression and a peak), a colour and an irradiance run, and the older layout of
// four functions, each with rows of both channels.
Seeds outputFiles()
{
    core::Global &g = global;
    g.NrOfChannels = 2;
    g.TimeSeriesChannels = {1, 1};
    for (std::size_t ch = 0; ch < 2; ++ch) {
        g.MeasConfigs[ch].IntegrationTime = 10.5f;
        g.MeasConfigs[ch].NrOfAverages = 3;
    }
    const QDateTime now = kit::Now();
    g.TimeSeriesStartDate = core::DatePart(now);
    g.TimeSeriesStartTime = core::TimePart(now) - 90.0 / 86400;
    g.HcfFunctions[0] = {1, 0, 0, 400.5, 500, 2, {}, 0, 0, 1, 1, 0, 4100, 0, 0};
    g.HcfFunctions[1] = {3, 1, 1, 400, 700, 1, {}, 0, 0, 1, 1, 0, 4100, 0, 10};
    g.HcfFunctions[2] = {2, 2, 0, 0, 0, 1, QStringLiteral("m(456)/s1(321)"), 0, 0, 1, 1, 0, 4100, 0, 0};
    g.HcfFunctions[4] = {4, 0, 1, 500, 600, 1, {}, 0, 0, 1, 1, 0, 4100, 1, 0};
    g.ActiveFunctionCount = 4;
    g.TimeSeriesColumn = {1, 2, 3, 0, 4};
    g.CooTimeFunctions[0].Parameter = 3;
    g.CooTimeFunctions[1].Parameter = 12;
    g.IrrTimeFunctions[0].Code = 20;
    g.IrrTimeFunctions[1].Code = 41;
    g.IrrTimeFunctions[1].Channel = 1;

    // Each row from each channel in turn; a function of the other channel leaves its field blank.
    const auto written = [&](uint8_t kind, int columns) {
        g.HistoryOutputFile = SettingsFolder() + "out.dat";
        g.HistoryCreateBackup = false;
        return Written("out.dat", [&] {
            const QString path = SettingsFolder() + "out.dat";
            kit::WriteTextLines(path, history::TimeSeriesReportHeader(kind));
            kit::AppendStream file;
            file.openForAppend(path);
            const double values[] = {1234.5, -0.0025, 1e-7, 98765432, 0, 42, std::numeric_limits<float>::max()};
            for (int scan = 0; scan < 3; ++scan)
                for (int ch = 0; ch < 2; ++ch) {
                    file.write(history::BeginRow());
                    for (int c = 0; c < columns; ++c)
                        file.write((c + ch) % 2 ? QString(10, u' ')
                                                : kit::FormatValue(values[(scan + c) % 7]).leftJustified(10));
                    file.write(QStringLiteral("\r\n"));
                }
            file.close();
        });
    };
    Seeds seeds{written(0, 3)};
    g.ActiveFunctionCount = 2;
    g.TimeSeriesColumn = {1, 2};
    seeds.push_back(written(1, 2));
    seeds.push_back(written(2, 2));
    // The older layout: its header up to F4's block, an empty line and five numbers a row.
    QByteArray older;
    for (const QByteArray &line : seeds[0].split('\n').mid(0, 21))
        older += line + '\n';
    older += "\r\n";
    for (int row = 0; row < 4; ++row)
        older += (QStringList{kit::FixedText(row * 1.5, 2)} + QStringList{"10", "-2.5", "3E-5", "4"}).join(u' ').toLatin1() + "\r\n";
    seeds.push_back(older);
    return seeds;
}

// The float a field holds as the rows write it (to four digits); none for another text.
std::optional<float> writtenFloat(const QString &text)
{
    const kit::TypedValue read = kit::ReadTyped(text, kit::FieldRule::Double());
    if (!read.taken())
        return std::nullopt;
    const float value = kit::ToSingle(read.value);
    if (!std::isfinite(value) || kit::FormatValue(value) != text)
        return std::nullopt;
    return value;
}

// Every field of a column of the current layout that is not blank is a point of its line, drawn
// at its row's time: the row's Seconds after the start, where they hold a float as the rows write
// it (a row whose Seconds go back lies before the rows it follows). A value field that holds such
// a float reads as that float.
void checkWrittenFloats(const QStringList &lines, const history::THisdrawForm &w)
{
    history::SavedSeriesHeader h;
    if (!history::ReadSavedSeriesHeader(lines, h) || h.older)
        return;
    const double start = h.start.msecsSinceStartOfDay() / 86400000.0;
    std::array<int, 8> fields{};
    for (int i = h.firstRow; i < lines.size(); ++i) {
        const std::optional<float> seconds = writtenFloat(lines[i].mid(16, 10).trimmed());
        for (int k = 0; k < h.columns && k < 8; ++k) {
            const QString text = lines[i].mid(26 + 10 * k, 10).trimmed();
            if (text.isEmpty())
                continue;
            ++fields[static_cast<std::size_t>(k)];
            const std::optional<float> value = writtenFloat(text);
            if (!value)
                continue;
            const platform::ChartSeries &series = *w.Series[static_cast<std::size_t>(k)];
            const double x = seconds ? start + *seconds / 86400.0 : 0;
            bool drawn = false;
            for (int p = 0; p < series.count() && !drawn; ++p)
                drawn = series.y(p) == *value && (!seconds || series.x(p) == x);
            Check(drawn, "historydat",
                  QStringLiteral("\"%1\" of line %2 is not drawn as the float it was written from at its time")
                      .arg(text)
                      .arg(i + 1));
        }
    }
    for (std::size_t k = 0; k < 8; ++k)
        Check(w.Series[k]->count() == (static_cast<int>(k) < h.columns ? fields[k] : 0), "historydat",
              QStringLiteral("column %1 has %2 points for %3 fields").arg(k + 1).arg(w.Series[k]->count()).arg(fields[k]));
}

const QString kIncompatible = QStringLiteral(
    "Format datafile not compatible with History Channel Datafile saved with Quintelle 4.x or later versions");

// "Display Saved History Graph": a file refused leaves the window as it was; one shown holds
// only finite points and axes.
Registration historydat({"historydat",
                         [](const QByteArray &input) {
                             history::THisdrawForm &w = window();
                             showSomethingElse();
                             const QString before = shownFile();
                             const QString path = PutFile("run.dat", input);
                             Shown dialogs;
                             const bool refused = Refused([&] { history::LoadHistoryDataFile(path); })
                                                  || dialogs.texts.contains(kIncompatible);
                             if (refused) {
                                 Check(shownFile() == before, "historydat", QStringLiteral("a refused file changed the window"));
                                 return;
                             }
                             Check(w.isVisible() && w.windowTitle().startsWith(QStringLiteral("Displaying ")), "historydat",
                                   QStringLiteral("a file taken is not shown"));
                             for (std::size_t k = 0; k < 8; ++k) {
                                 const platform::Chart &chart = *w.Charts[k];
                                 Check(std::isfinite(chart.bottomAxis().minimum()) && std::isfinite(chart.bottomAxis().maximum()),
                                       "historydat", QStringLiteral("chart %1's time axis is not finite").arg(k + 1));
                                 const platform::ChartSeries &series = *w.Series[k];
                                 for (int i = 0; i < series.count(); ++i)
                                     Check(std::isfinite(series.x(i)) && std::isfinite(series.y(i)), "historydat",
                                           QStringLiteral("point %1 of column %2 is not finite").arg(i).arg(k + 1));
                             }
                             checkWrittenFloats(kit::ReadTextLines(path), w);
                         },
                         [] { return outputFiles(); }});

// "Convert Multichannel HCF Sync Output File": a file refused leaves an earlier table as it was
// and is never told as converted; one taken is told once and gives one line per whole group.
Registration historyconvert({"historyconvert",
                             [](const QByteArray &input) {
                                 const QString path = PutFile("run.dat", input);
                                 const QByteArray earlier = "earlier table\r\n";
                                 const QString table = PutFile("run.txt", earlier);
                                 Shown dialogs;
                                 const bool refused = Refused([&] { history::ConvertHistoryDataFile(path); })
                                                      || dialogs.texts.contains(kIncompatible);
                                 const QString ready = QStringLiteral("Ready converting file: \r") + path
                                                       + QStringLiteral(" to: \r") + table;
                                 if (refused) {
                                     Check(FileBytes(table) == earlier, "historyconvert",
                                           QStringLiteral("a refused file changed the table"));
                                     Check(!dialogs.texts.contains(ready), "historyconvert",
                                           QStringLiteral("a refused file was told as converted"));
                                     return;
                                 }
                                 Check(dialogs.texts.count(ready) == 1, "historyconvert",
                                       QStringLiteral("a conversion not told once"));
                                 history::SavedSeriesHeader h;
                                 const QStringList lines = kit::ReadTextLines(path);
                                 Check(history::ReadSavedSeriesHeader(lines, h) && h.groupSize > 0, "historyconvert",
                                       QStringLiteral("converted a file whose header is refused"));
                                 const qsizetype rows = std::max<qsizetype>(lines.size() - h.firstRow, 0) / h.groupSize;
                                 Check(kit::ReadTextLines(table).size() == rows + (h.older ? 0 : 1), "historyconvert",
                                       QStringLiteral("the table holds another number of lines"));
                             },
                             [] { return outputFiles(); }});

} // namespace

} // namespace history2

} // namespace fuzz
