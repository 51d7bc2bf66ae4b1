#pragma once
// What the session set for each instrument it has had (global.SessionSettings), beyond what the
// instrument's memory holds: its measurement settings, smoothing and settings-file lines, and a
// name or non-linearity switch set in the session. Kept as a device change begins and taken
// again by an instrument that stays or comes back with the detector they were set for; all else
// of an instrument is read from its memory at every plug-in.
#include "state/global.h"

#include <QString>

namespace core {

// As a device change begins: what the session set for each active instrument read from its
// device, by its serial number (InstrumentSerial).
void KeepSessionSettings();

// What the session set for the instrument of that serial number; null when it has none (never
// set up in the session, started from its own configuration since, or a serial two share).
const Global::InstrumentSessionSettings *SessionSettingsOf(const QString &serial);

// A configuration as its device holds it, with what the session set on top: the stand-alone
// block's measurement settings (its pixel range and what the close leaves stay the device's),
// and the name and non-linearity switch where the session set them.
void PutSessionSettings(DeviceConfig &config, const Global::InstrumentSessionSettings &set);

// While the channels are set up, the channel's configuration as read from its device: its
// instrument takes what the session set for it (PutSessionSettings) and answers it; null when it
// takes nothing. One back as another detector (type or pixels) is told, starts from its own
// configuration (its wavelength polynomial too, not its serial number's file) and has nothing kept
// any longer.
const Global::InstrumentSessionSettings *TakeSessionSettings(int ch);

// Each serial number two listed instruments share is told once.
void TellSharedSerials();

} // namespace core
