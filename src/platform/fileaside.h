#pragma once
// A file that must not be replaced is moved out of the way first, kept beside where it was.
#include <QString>
#include <functional>

namespace platform {

// Moves the file (or link) at path to "<path>.damaged", or "<path>.damaged2", "<path>.damaged3"
// ... the first name `taken` does not claim, so that no file kept aside before is overwritten.
// Answers the new path; throws EInOutError when the file cannot be moved.
QString KeepFileAside(const QString &path, const std::function<bool(const QString &name)> &taken);

} // namespace platform
