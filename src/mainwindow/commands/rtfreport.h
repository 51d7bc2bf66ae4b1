#pragma once
// File, "Save Graph to .&RTF": a Rich Text report with a bold heading, a JPEG picture of the main
// chart as the screen shows it, and the user's comment. The picture is encoded in memory and the
// report written whole; a failure throws platform::EInOutError and leaves no file.
#include <QByteArray>
#include <QString>
#include <functional>

namespace mainwindow {

// The main chart drawn at its size on the screen, as a colour JPEG of quality 100.
QByteArray MainChartJpeg();

// The command: comment box, save dialog (".RTF" appended to a name with another extension),
// then the report. picture makes the JPEG bytes.
void SaveGraphtoRTF1Click(const std::function<QByteArray()> &picture = MainChartJpeg);

} // namespace mainwindow
