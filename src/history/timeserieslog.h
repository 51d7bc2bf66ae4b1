#pragma once
// The spreadsheet log of a time series: prepared at the start, fed by each due scan (rows of
// values and columns of spectra in export mode, the fixed cells in continuous mode) and released
// at the exit. The operations themselves are the spreadsheet output's (files/excellog.h,
// files/excelcontinuous.h).
#include "files/excellog.h"
#include "history/timeseriesscan.h"

#include <cstdint>
#include <span>

namespace history {

// Fills the spectra-log records: each view-spectrum function gets its label "F<n>" as sheet name
// and the wavelengths of its pixel range. True when there is such a function.
bool PrepareSpectraLogRecords();
// The same into the continuous records, without names.
void PrepareContinuousSpectraRecords(files::ExcelLogRecords &records);

// Per function: "F<n> "'s description when it is in the run, nothing when not.
files::ExcelFunctionHeaders HistoryLogHeaders();

// Opens the run's log when "Excel Output" is enabled: export mode the history log (when some
// function has a value) and the spectra logs; continuous mode the continuous workbook. Every start
// counts its logged scans from 0.
void StartHistoryLog();

// The same for a colour or irradiance run: export mode the history log of the values, continuous
// mode a record for each function in use.
void StartValueSeriesLog();

// Whether channel ch's scan is logged: never unless "Excel Output" is enabled; continuous mode
// every scan; export mode the first scan more than the interval (whole seconds, strictly) after
// the channel's last logged one. A due scan counts towards the scans to log.
void IsSpreadsheetLogDue(uint8_t ch, bool &due);

// Function f, computed from this scan: its spectrum (empty for a value function) to its spectra
// log in export mode, or its value and spectrum to the continuous workbook.
void LogHistoryFunction(int f, std::span<const double> spectrum, const TimeSeriesScanRecord &scan);
// The scan's row of values in export mode.
void LogHistoryRow(const TimeSeriesScanRecord &scan);

// A colour or irradiance scan: its row of values in export mode, the value of each function in
// use in continuous mode.
void LogValueSeriesScan(const TimeSeriesScanRecord &scan);

// The exit's release of the log while "Excel Output" is enabled.
void ReleaseHistoryLog();

} // namespace history
