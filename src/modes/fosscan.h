#pragma once
// The fibre-switch step of channel 0's scans, first in their processing while the drift
// correction by the fibre switch is on: the settings dialog's preview and FOS dark, or the count
// and switch of the sides, the reference side's spectrum kept up to date, and the drift
// correction of sample scans.
namespace modes {

void ProcessFosScan();

// The FOS reference and the FOS dark the settings dialog asks for, taken by the scan step while
// the dialog is shown. Each comes from a scan armed after it was asked for and after the switch
// and the shutter were last set (a dark through the TTL shutter: from the third scan after the
// shutter closed, which opens again then). One asked for while the other is under way waits for
// it; the one under way asked for again adds nothing. While no measurement runs no scan would
// come: the request is refused with a message. False when refused.
bool RequestFosReference();
bool RequestFosDark();
// A FOS reference or dark asked for and not yet taken.
bool FosRequestPending();
// Takes the request under way when this scan of channel 0 may serve it.
void FosRequestStep();
// The requests given up (the dialog closed): a shutter closed for a dark opens again.
void EndFosRequests();

} // namespace modes
