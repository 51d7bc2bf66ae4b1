#pragma once
// The time-series window "History Channel Functions": one chart per function of a running time
// series (or of a saved output file), stacked under its tool bar, with the marks drawn over each
// chart after it is painted, the dark and reference buttons of the run's channels, the read-only
// function definitions (Info) and the print of the charts. The close box does nothing while a
// measurement or a time series runs: the run is left through Exit.
#include "history/timeseriescharts.h"
#include "history/timeseriesprint.h"
#include "history/timeseriestexts.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QToolBar;
class QToolButton;

namespace platform {
class Chart;
class ChartSeries;
class Grid;
}

namespace history {

class THisdrawForm : public QDialog {
public:
    static constexpr int ToolBarHeight = 29;
    // The pictures of refbtn: the reference, the reference on the calibrated white tile.
    static constexpr int ReferenceImage = 2;
    static constexpr int TileImage = 3;
    // Room for the left axis's labels of a colour or irradiance chart, in pixels.
    static constexpr int ValueChartLabelSize = 40;

    explicit THisdrawForm(QWidget *parent = nullptr);
    ~THisdrawForm() override;

    QToolBar *ToolBar1;
    QToolButton *Exitbtn;           // "&Exit"
    QToolButton *StartPauseButton;  // "&Pause"
    QToolButton *refbtn;
    QToolButton *darkbtn;
    QToolButton *InfoButton;        // "&Info"
    QToolButton *Printbtn;
    TimeSeriesCharts Charts{};                      // Chart1 .. Chart8
    std::array<platform::ChartSeries *, 16> Series{}; // Series1 .. Series16: lines, then saturated points
    std::array<QLabel *, 8> RefPanels{};
    std::array<QLabel *, 8> SamplePanels{};
    std::array<QLabel *, 8> SatPanels{};
    std::array<QLabel *, 8> infochart{};
    std::array<QLabel *, 8> infosat{};
    // Never shown.
    platform::Chart *ChartWatts;
    platform::Chart *ChartCounts;
    QPushButton *btnSize;
    QLineEdit *Edit1;
    std::array<platform::Grid *, 3> StringGrids{};
    std::array<QLabel *, 3> Labels{};

    // The description of the function in chart column k at index k - 1.
    std::array<QString, 8> FunctionDescriptions;
    // Per function: its display time in days; the last resampled curve of a view-spectrum
    // function (ViewSpectrumPointCount points).
    std::array<double, 8> DisplaySpan{};
    std::array<int, 8> ViewSpectrumPointCount{};
    std::vector<std::vector<double>> ViewSpectrumWavelengths;
    std::vector<std::vector<double>> ViewSpectrumValues;
    // Per function: the view spectrum of its last scan, resampled for its chart when the chart is
    // next drawn.
    std::array<std::vector<double>, 8> ScanWavelengths, ScanValues;
    // The columns' value lines and chart titles of the running series.
    TimeSeriesTexts Texts;

    // The window over the screen, charts 1 .. ActiveFunctionCount stacked in it.
    void ArrangeTimeSeriesCharts();
    // A run without graphics: the eight text lines stacked under the tool bar, each with its
    // saturation mark at the right.
    void ArrangeInfoLines();
    // Axes and titles of charts 1 .. ActiveFunctionCount for a history, colour or irradiance run
    // (a history chart's left-axis labels take the room of Chart1's).
    void SetupHistoryCharts();
    void SetupColorCharts();
    void SetupIrrCharts();
    // Chart column k of a colour or irradiance function f: no left-axis title and 40 pixels for
    // its labels, the time axis over the span (days) from now, the left axis fixed to ymin .. ymax
    // or automatic, title "F<f+1>".
    void SetupValueChart(int k, int f, double span, bool fixed, double ymin, double ymax);
    // 0: every reference, sample and "Saturated" panel hidden; 1: the swatches of a colour run;
    // 10: the reference and sample panels hidden.
    void UpdateColorPanels(uint8_t mode);
    void DescribeTimeSeriesFunction(uint8_t kind);
    // Chart1AfterDraw .. Chart8AfterDraw: k = 1 .. 8.
    void ChartAfterDraw(int k, QPainter &painter);

    // Pause: scans are no longer handed to the series (caption "&Start"); Start: the series runs
    // again and its channels are armed (caption "&Pause").
    void StartPauseButtonClick();
    // The button's caption for a running series ("&Pause" on yellow) or a paused one ("&Start" on
    // green), in black on both; disabled (a saved file shown) it has neither colour.
    void ShowStartPauseCaption(bool running);
    // Ends the run: outputs reset, the output file closed (when the run saved and the window does
    // not show a loaded file), the channels stopped, the main window shown with "Start".
    void ExitbtnClick();
    // refbtn's picture: ReferenceImage or TileImage.
    void SetRefButtonImage(int image);
    void refbtnClick();
    void darkbtnClick();
    void InfoButtonClick();
    void PrintbtnClick();
    // The print onto a printer of the caller's (tests: a PDF printer).
    void PrintCharts(QPrinter &printer);
    void FormCreate();
    // The close box: refused with a message while a measurement runs or a series is on, running
    // or paused.
    bool mayClose();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};

extern THisdrawForm *HisdrawForm;

// A button of the window's tool bar shown or hidden through its action.
void SetToolButtonVisible(THisdrawForm &w, QToolButton *button, bool visible);

// Spreadsheet logging: no scans logged since the start of the run.
void ResetExcelScanCount();

} // namespace history
