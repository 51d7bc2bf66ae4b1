#pragma once
// Opening a file with the program the desktop associates with it (the help files and the
// workbooks the program writes), and playing a sound file. Tests install an opener and a player
// that record the paths.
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

// Plays a sound file once without waiting for it; a file the system cannot play stays silent.
void PlaySoundFile(const QString &path);
// Installs a player (tests record the files); an empty one restores the system's. Returns the
// previous one.
using SoundPlayer = std::function<void(const QString &path)>;
SoundPlayer SetSoundPlayer(SoundPlayer player);

// Total physical memory of the computer in KiB, at most 2^32 - 1.
uint32_t PhysicalMemoryKB();

} // namespace platform
