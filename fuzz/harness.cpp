/*
 * Keeps the registry of fuzz harnesses and one process-wide program for them to run against: an
 * offscreen application, a driven clock, a dialog responder and a temporary folder made the
 * current directory. SetUpProgram builds these on its first call only. ResetProgram must run
 * before each input: it empties the folder, makes "data" again, resets the virtual instruments and
 * the shared state, and rebuilds the main window's elements. The helpers write input files into
 * the folder, read back what the program wrote, count the two readers' exceptions as a refusal and
 * abort with a message on a failed check. Two fixtures fill the shared state with channels that
 * the program's files are read against.
 */
#include "harness.h"

#include "mainwindow/window/mainmenu.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

// A function-local static, so a Registration built during static initialization in another file
// finds the list already constructed, whatever order the files initialize in.
std::vector<Harness> &harnessList()
{
    static std::vector<Harness> list;
    return list;
}

// OK to every message and question, cancel to every file dialog: no input reaches another file.
class AnswerOk : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest &request) override
    {
        switch (request.kind) {
        case platform::DialogKind::OpenFile:
        case platform::DialogKind::SaveFile:
        case platform::DialogKind::SelectDirectory:
        case platform::DialogKind::Print:
            // The answer carries no path, so a file dialog never hands the program a file to open
            // or write.
            return {platform::mrCancel, {}, {}};
        default:
            // Gives the request's own value back, so a question that offers a value is answered
            // with that value.
            return {platform::mrOk, request.value, {}};
        }
    }
    void announce(const platform::DialogRequest &) override {}
};

// Lives until the process ends and is never destroyed: the fuzzer ends the process with exit(),
// after which the application object can no longer be taken down safely.
struct Program {
    int argc = 1;
    char name[16] = "quintelle-fuzz";
    char *argv[2] = {name, nullptr};
    std::unique_ptr<platform::Application> application;
    QTemporaryDir folder;
    AnswerOk answers;
    // Waits (a timed message's two seconds) cost no time.
    std::unique_ptr<platform::DrivenClock> clock;
};

Program &program()
{
    // Made with new and never deleted, so no destructor of its members runs at exit.
    static Program *p = new Program;
    return *p;
}

void removeFolder()
{
    QDir(program().folder.path()).removeRecursively();
}

} // namespace

// The font library keeps what it loaded for the first window until the application object is
// taken down, which never happens here (see Program): no leak of the program's.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

Registration::Registration(Harness harness)
{
    harnessList().push_back(std::move(harness));
}

const std::vector<Harness> &Harnesses()
{
    return harnessList();
}

const Harness *FindHarness(const QString &name)
{
    for (const Harness &h : harnessList())
        if (name == QLatin1String(h.name))
            return &h;
    return nullptr;
}

void SetUpProgram()
{
    Program &p = program();
    // Later calls return at once because the application already exists.
    if (p.application)
        return;
    // Must be set before the application is constructed, since that is when the platform is
    // chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    p.application = std::make_unique<platform::Application>(p.argc, p.argv);
    p.clock = std::make_unique<platform::DrivenClock>();
    // Without the folder as the current directory, files the program writes by relative path would
    // land where the fuzzer was started.
    if (!p.folder.isValid() || !QDir::setCurrent(p.folder.path()))
        Fail("setup", QStringLiteral("no settings folder"));
    // Program is never destroyed, so QTemporaryDir never removes the folder itself; this handler
    // runs when the fuzzer calls exit().
    std::atexit(removeFolder);
    platform::SetDialogResponder(&p.answers);
    core::WindowModel::setUnknownNameHandler([](const QString &) {});
    kit::formatSettings() = kit::FormatSettings{};
}

void ResetProgram()
{
    Program &p = program();
    // The folder itself stays: it is the current directory.
    QDir folder(p.folder.path());
    // Hidden entries are listed too, so no dotfile carries over to the next input; a symlink is
    // removed as a link and never followed.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    // The loop above removed "data", and DataDir below points at it.
    folder.mkdir(QStringLiteral("data"));
    platform::virt::Reset();
    // The whole state is replaced first, so the two folder fields must be set after it.
    core::global = core::Global{};
    core::global.ProgramDir = p.folder.path() + u'/';
    core::global.DataDir = core::global.ProgramDir + QStringLiteral("data/");
    core::MainUi().clear();
    mainwindow::InitMainUi();
}

QString SettingsFolder()
{
    return program().folder.path() + u'/';
}

QString PutFile(const QString &name, const QByteArray &bytes)
{
    const QString path = SettingsFolder() + name;
    QFile file(path);
    // A short write also fails, so a harness never runs on a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("setup", QStringLiteral("cannot write ") + path);
    return path;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Refused(const std::function<void()> &read)
{
    try {
        // Any other exception escapes to the fuzzer, which reports it as a finding.
        read();
    } catch (const platform::EInOutError &) {
        return true;
    } catch (const platform::EConvertError &) {
        return true;
    }
    return false;
}

void Fail(const char *harness, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", harness, what.toLocal8Bit().constData());
    // Abort rather than exit, so the fuzzer treats the failed check as a crash and keeps the
    // input.
    std::abort();
}

QByteArray Written(const QString &name, const std::function<void()> &write)
{
    write();
    const QString path = SettingsFolder() + name;
    const QByteArray bytes = FileBytes(path);
    // Removing the file means the next write of the same name starts with no file left by this
    // one.
    QFile::remove(path);
    return bytes;
}

void TwoChannels()
{
    core::Global &g = core::global;
    g.NrOfChannels = 2;
    for (int ch = 0; ch < 2; ++ch)
        core::SetFixedText(g.SecureBlocks[ch].SerialNumber, ch == 0 ? QStringLiteral("FZ0") : QStringLiteral("FZ1"));
}

void ChannelsWithSpectra()
{
    core::Global &g = core::global;
    TwoChannels();
    core::AllocateSpectrumArrays();
    g.DeviceHandles.fill(core::NoDevice);
    g.ChannelActive = {1, 1};
    g.WavelengthCoefs[0] = {200, 0.25, 0, 0, 0};
    g.WavelengthCoefs[1] = {450, 0.25, -1e-6, 0, 0};
    for (int ch = 0; ch < 2; ++ch) {
        core::SetFixedText(g.DeviceConfigs[ch].FriendlyName, QStringLiteral("Unit %1").arg(ch));
        g.ChannelNames[ch] = QStringLiteral("Unit %1").arg(ch);
        g.DeviceConfigs[ch].NrPixels = 2048;
        core::MeasConfig &m = g.MeasConfigs[ch];
        m.StartPixel = 10;
        m.StopPixel = 1200;
        m.IntegrationTime = 12.5f;
        m.NrOfAverages = 4;
        for (int p = 0; p < core::MaxPixels; ++p) {
            g.WavelengthData[ch][p] = core::PixelToWavelength(static_cast<uint8_t>(ch), g.WavelengthCoefs, float(p));
            // At pixel 0 the scope is 1000, the dark 100 and the reference 3000, so the reference
            // stays above the dark at every pixel.
            g.ScopeData[ch][p] = 1000.0 + 10 * ch + p % 97;
            g.DarkData[ch][p] = 100.0 + p % 13;
            g.ReferenceData[ch][p] = 3000.0 + p % 31;
            g.DisplayData[ch][p] = 0.5 + p % 7;
            g.IntensityCalibration[ch][p] = 0.25f + static_cast<float>(p % 5);
        }
        g.IntCalIntegrationTime[ch] = 20.0f;
    }
    g.EquiStartWavelength = 300;
    g.EquiStopWavelength = 700;
    g.EquiInterval = 0.5;
    core::MainUi().setChecked(ui::IncludeHeader1, true);
}

} // namespace fuzz
