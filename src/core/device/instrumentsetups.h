#pragma once
// The integration time and averages set for an instrument stay its own through device changes:
// one that goes is remembered by its serial number and takes them back when it comes again,
// whatever came or went meanwhile, a moment with no instrument included.
#include <QString>
#include <vector>

namespace core {

// As a change begins: the time and averages of every active instrument, remembered until it is
// back (AbsentSetUps).
void RememberInstrumentSetUps();
// Once the devices are set up anew: each active channel whose instrument is remembered takes its
// time and averages back, as it measures with them and as its stand-alone settings (which the
// window shows); it is no longer absent.
void TakeBackInstrumentSetUps();

} // namespace core
