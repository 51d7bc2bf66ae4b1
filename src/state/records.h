#pragma once
// The device records, as the program's core names them.
#include "platform/kr4107/kr4107records.h"

namespace core {

using platform::DeviceConfig;
using platform::DeviceIdentity;
using platform::MeasConfig;
using platform::SecureBlock;
using platform::FixedText;
using platform::SetFixedText;
using platform::RecordBytes;
using platform::RecordFromBytes;
using platform::DetectorScanTime;
using namespace platform::records_enums;

// The name the Setup Hardware grid shows for a detector type; empty for unknown types.
QString DetectorTypeName(int type);

} // namespace core
