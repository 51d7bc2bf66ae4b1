#pragma once
// Dark and reference commands of the main window: save the current scan of every active
// channel as its dark or reference (or, with the TTL shutter option, close the shutters and let
// the scan processing save the dark), load the saved files, and tell the drift correction.
namespace core {

void refbtnClick();        // tool button refbtn
void Reference1Click();    // File, Save, "&Reference"
void darkbtnClick();       // tool button darkbtn; also the irradiance application's dark
void Dark1Click();         // File, Save, "&Dark"
void Dark2Click();         // File, Load, "&Dark"
void Reference2Click();    // File, Load, "&Reference"
void AutomaticSaveDarkbyTTLshutter1Click(); // Setup, Options, "&Automatic Save Dark by TTL shutter"

} // namespace core
