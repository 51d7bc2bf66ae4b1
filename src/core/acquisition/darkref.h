#pragma once
// Dark and reference commands of the main window: save the current scan of every active
// channel as its dark or reference (or, with the TTL shutter option, close the shutters and let
// the scan processing save the dark), load the saved files, and tell the drift correction.
#include "files/darkreference.h"

#include <vector>

namespace core {

// Every save of a dark or reference from the current scans: each channel's scan becomes its dark
// or reference (row and file) and is marked saved. A channel that has taken no scan since its
// device was set up is left out, its file, row and mark as they were; the channels left out
// (ascending) are returned, for TellNoScanSaved.
std::vector<int> SaveCurrentScans(files::DarkOrReference kind, const std::vector<int> &channels);
// As SaveCurrentScans, telling the channels left out by their names; whether none was.
bool SaveCurrentScansTelling(files::DarkOrReference kind, const std::vector<int> &channels);

// The shutters of the active channels close; the scan processing saves their darks together
// from the second scan on.
void requestShutterDark();
// Saves the dark of every active channel that has taken a scan and tells it, "Dark data has been
// saved for: " with the channels saved (channel 0 without separator, the others after one blank),
// then the channels left out; whether none was left out.
bool saveActiveDarks();

void refbtnClick();        // tool button refbtn
void Reference1Click();    // File, Save, "&Reference"
void darkbtnClick();       // tool button darkbtn; also the irradiance application's dark
void Dark1Click();         // File, Save, "&Dark"
void Dark2Click();         // File, Load, "&Dark"
void Reference2Click();    // File, Load, "&Reference"
void AutomaticSaveDarkbyTTLshutter1Click(); // Setup, Options, "&Automatic Save Dark by TTL shutter"

} // namespace core
