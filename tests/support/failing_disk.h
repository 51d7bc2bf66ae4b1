#pragma once
// A disk that fails where a test says, put under the file road's system calls: asked once for
// every save (a whole file, or an append), as its bytes go to the disk, with the file (the target
// of a whole file's temporary) and the save's size; it answers how many bytes reach the disk
// before it fails with "No space left on device" (-1: none fails; a whole file that all its bytes
// reach fails as they are flushed). The program meets the failure where it meets a full disk: a
// whole file's temporary removed, an append cut back.
#include "failing_disk.h"
#include <QString>
#include <functional>

namespace testsupport {

using WriteFault = std::function<qint64(const QString &path, qint64 size)>;
// nullptr: the system's own calls again.
void SetWriteFault(WriteFault fault);
// While the fault is asked: where in its file the save begins (0 for a whole file, whose
// temporary is new; the file's size for an append).
qint64 WriteFaultOffset();
// From now until the fault is set again, the folder refuses every file made or opened for writing
// in it, every name moved into it or out of it and the removal of every file but the temporaries
// made in it ("Permission denied"); the fault is still asked for the files open there already.
void RefuseFolder(const QString &folder);

} // namespace testsupport
