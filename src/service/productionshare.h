#pragma once
// The production network share: its root is the first line of "production.ini" in the settings
// directory. Without that file, or with a root that is no folder, the share is missing and the
// operations that need it fail with the I/O error.
#include <QString>

namespace service {

inline constexpr const char *ProductionShareFile = "production.ini";

// The root folder; throws platform::EInOutError when the share is missing.
QString ProductionShareRoot();
// A folder below the root (made when missing); throws platform::EInOutError.
QString ProductionFolder(const QString &relative);
// Makes the folder and its parents when missing; throws platform::EInOutError.
void ForceFolder(const QString &path);

} // namespace service
