#pragma once
// The Setup menu's switches of the scan corrections and the saturation detection. Each keeps its
// state in its menu item's check mark (and the shared state the acquisition reads); the devices
// take a changed measurement configuration with the next prepare call.
namespace core {

// "&Correct for Dynamic Dark": on for every active channel that supports it; off (after a
// warning answered Yes) for every active channel.
void CorrectforDynamicDark1Click();
// "Subtract Saved &Dark": off at once; on only when every active channel has a dark.
void SubtractSavedDark1Click();
void btnSubtractDarkClick();
// "&Check on Saturation": the saturation dialog; OK sets every channel's detection.
void CheckonOverexposure1Click();
// "Use Non-Linearity Correction": toggles the correction and writes its new state into the
// enable byte of every device with a valid polynomial.
void UseNonLinearityCorrection1Click();
// "E&nable Temperature Correction": toggles the check mark that the scan handler reads.
void EnableTemperatureCorrection1Click();

// True when every active channel has a saved dark (also when none is active).
bool ActiveChannelsHaveDark();
// After the active channels changed: while "Subtract Saved &Dark" is checked and an active channel
// has no dark, the error dialog says so and the option is switched off.
void DisableSubtractDarkWithoutDarks();

} // namespace core
