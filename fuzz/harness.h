#pragma once
// The readers' fuzz harnesses. Each harness reads one input as the file its reader takes from
// outside; a refusal (platform::EInOutError, EConvertError) is an answer, anything else that
// escapes, a crash or a failed check is a finding. Where the program also writes the file, the
// harness checks that what it writes reads back. Each harness writes its seeds with the
// program's own writers.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace fuzz {

// The seeds of one harness: each a file's bytes.
using Seeds = std::vector<QByteArray>;

struct Harness {
    const char *name;
    std::function<void(const QByteArray &input)> run;
    std::function<Seeds()> seeds;
};

// Registers a harness at start (one static instance per harness).
struct Registration {
    explicit Registration(Harness harness);
};

// Every registered harness, in registration order.
const std::vector<Harness> &Harnesses();
const Harness *FindHarness(const QString &name);

// Once per process: the application object (offscreen), the window model's elements, a dialog
// responder that answers every dialog with OK and every file dialog with cancel, and a settings
// folder of its own that is the current directory.
void SetUpProgram();
// Before each input: a fresh shared state with the settings folder (and its "data/" folder) as
// ProgramDir and DataDir, emptied of the files of the last input.
void ResetProgram();
QString SettingsFolder();

// Writes the bytes as the settings folder's file name; answers its path.
QString PutFile(const QString &name, const QByteArray &bytes);
QByteArray FileBytes(const QString &path);

// Runs read; true when it refused its file with platform::EInOutError or EConvertError.
bool Refused(const std::function<void()> &read);

// A failed check: its text on stderr, then an abort that the fuzzer reports with the input.
[[noreturn]] void Fail(const char *harness, const QString &what);
inline void Check(bool ok, const char *harness, const QString &what)
{
    if (!ok)
        Fail(harness, what);
}

// The bytes of a file the program wrote with write (the settings folder's file name).
QByteArray Written(const QString &name, const std::function<void()> &write);

// Two channels known by their serial numbers "FZ0" and "FZ1", without spectra: all that a saved
// file's channel is found by.
void TwoChannels();

// Two channels of 2048 pixels with lit spectra, a dark, a reference and an intensity
// calibration, their ranges overlapping at 450 to 500 nm; the program's files are read against
// them and written from them.
void ChannelsWithSpectra();

} // namespace fuzz
