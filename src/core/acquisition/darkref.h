#pragma once
// Dark and reference commands of the main window: save the current scan of every active
// channel as its dark or reference (or, with the TTL shutter option, close the shutters and let
// the scan processing save the dark), load the saved files, and tell the drift correction.
#include <QString>

namespace core {

// The shutters of the active channels close; the scan processing saves their darks together
// from the second scan on.
void requestShutterDark();
// Saves the dark of every active channel (in channel order) and marks it saved; the names of the
// saved channels, channel 0 without separator and the others after one blank.
QString saveActiveDarks();

void refbtnClick();        // tool button refbtn
void Reference1Click();    // File, Save, "&Reference"
void darkbtnClick();       // tool button darkbtn; also the irradiance application's dark
void Dark1Click();         // File, Save, "&Dark"
void Dark2Click();         // File, Load, "&Dark"
void Reference2Click();    // File, Load, "&Reference"
void AutomaticSaveDarkbyTTLshutter1Click(); // Setup, Options, "&Automatic Save Dark by TTL shutter"

} // namespace core
