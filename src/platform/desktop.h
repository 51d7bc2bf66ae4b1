#pragma once
// Opening a file with the program the desktop associates with it: the help files and the
// workbooks the program writes. Tests install an opener that records the paths.
#include <QString>
#include <cstdint>
#include <functional>

namespace platform {

// True when the desktop took the file.
using DocumentOpener = std::function<bool(const QString &path)>;

// A missing file, or one no program of the desktop takes, is told in a message that names it.
void OpenDocument(const QString &path);
// Installs an opener; an empty one restores the desktop's. Returns the previous one.
DocumentOpener SetDocumentOpener(DocumentOpener opener);

// Total physical memory of the computer in KiB, at most 2^32 - 1.
uint32_t PhysicalMemoryKB();

} // namespace platform
