#pragma once
// Printing the main chart: one landscape page with a header (program, serial number of a shown
// saved graph in simulation, the user's title, the cursor wavelength, the date), the chart, and
// one settings line per active channel below it. For the print the chart is recoloured for white
// paper, in black and white with distinct line styles when "&Black and White printer" is
// checked; a running measurement is stopped. Afterwards colours, the Printing flag and the
// measurement come back, whether the page was printed, cancelled or failed.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

class QPaintDevice;

namespace mainwindow {

// Where the page's parts go on a page of that size in device pixels. A text's point is its
// top left corner.
struct PrintPageLayout {
    QRect chart;
    QPoint header;
    QPoint wavelength;
    QPoint date;
    std::array<QPoint, 8> channelLines; // channel k's settings line, active or not
};
PrintPageLayout PrintLayout(QSize page, int nrOfChannels);

// The texts of the page, from the shared state and the window model.
QString PrintHeaderText(const QString &title);
QString PrintWavelengthText();
QString PrintDateText();
QString PrintChannelLine(int channel);
// The title proposed in the title box: panel 5 of the master's status bar while the thin-layer
// measurement is checked, otherwise empty.
QString ProposedPrintTitle();

void SetPrintColors();
void RestoreChartColors();

// The print command onto a page device: the system printer in the program, an image or a PDF
// printer in tests. A printer is turned to landscape and handed to the print dialog (a file to
// print to offered in the data folder). A printer that prints to a file (one it had or one the
// dialog chose) has its page made in memory and the file written whole through the file road. A
// page the device refuses, or a file the disk refuses (the old file then as it was), throws once
// everything is restored; the caller's handler boundary reports it.
void PrintMainChart(QPaintDevice &page);
// Tool button "Print" and File "&Print": the print command onto the system printer.
void printbtnClick();

} // namespace mainwindow
