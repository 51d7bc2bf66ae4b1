#pragma once
// The reconnection loop run while the other forms are created and no device was found.
namespace core {

// Shows the Select Port dialog until a retry finds a device or the user chooses simulation or
// closing; then loads the auto-adjust settings.
void RunReconnectionLoop();

// One active simulated channel of 2048 pixels, as chosen in the Select Port dialog.
void SetUpSimulatedChannel();

} // namespace core
