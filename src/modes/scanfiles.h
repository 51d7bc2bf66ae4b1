#pragma once
// The scans of a store-to-RAM block as ordinary spectrum files: one scope file (".roh") and one
// comment file (".rcm", the time since the block's first scan) per scan, and the picture
// reports of the store-to-RAM window and of the 3D display.
#include "files/spectrumfile70.h"
#include "modes/storetoram.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace files {
class RtfWriter;
}

namespace modes {

// Scan s of the block (its instrument, pixels and settings as the run was armed) as a scope file
// written now.
files::SpectrumFileV70 BuildScanFile(int scan, const RecordedInstrument &run);
// Each writes its file whole; throws platform::EInOutError.
void SaveScanFile(const QString &fileName, int scan, const RecordedInstrument &run);
void SaveScanTimeFile(const QString &fileName, int scan);
// The comment file's line: microseconds since the block's first scan, right-aligned in 10
// characters (a wider number whole).
QString ScanTimeText(int scan);

// Save Scans: scans first..last of the block, each as base + its number + ".roh" and ".rcm" in
// folder. The folder is read once for the whole run: a file of one of the names in any case is
// written over under its own name. after(scan) runs once each scan's files are written. Throws
// platform::EInOutError; files written before a failure stay.
void SaveScanFiles(const QString &folder, const QString &base, int first, int last, const RecordedInstrument &run,
                   const std::function<void(int scan)> &after = {});

// The name part the saved scans share: the chosen name without folder and extension, less a
// trailing number of five digits.
QString ScanFileBase(const QString &chosenName);
// base + the scan's number (from 1) in five digits + ext.
QString ScanFileName(const QString &base, int scan, const QString &ext);

// A picture report: the comment asked for, the file chosen (".RTF" appended when its extension
// differs), then the document begun with the page lines of a portrait A4 page, filled by body
// with the comment as document text, and written whole. Nothing when the file dialog is
// cancelled.
void SaveChartsReport(const QString &folder,
                      const std::function<void(files::RtfWriter &rtf, const QByteArray &comment)> &body);

} // namespace modes
