/*
 * Lets tests build, change and inspect virtual instruments through free functions. Each function
 * looks up an instrument in the shared VirtualBackend by serial number and answers a neutral value
 * (0, null, false or Idle) when the serial is unknown. The INI half turns each section of a file
 * into a declaration or a skip reason (readIni). LoadIni adds the new declarations plugged in;
 * SyncIni plugs, unplugs or redeclares the INI-made instruments so they match the file; IniWatcher
 * calls SyncIni once a changed file has gone quiet. Function-local statics remember which warnings
 * were already shown, and Reset clears them together with the watcher and the backend.
 */
#include "platform/kr4107/virtualinstruments.h"

#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/kr4107/virtualbackend.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform::virt {

namespace {

VirtualBackend &backend()
{
    return VirtualBackend::instance();
}

// Board thermistor polynomial of the device (°C from volts).
constexpr float kBoardThermistor[5] = {118.69f, -70.361f, 21.02f, -3.6443f, 0.1993f};
// Detector thermistor: 25 °C at 2.5 V, 30 °C per volt.
constexpr float kDetectorThermistor[5] = {-50.0f, 30.0f, 0.0f, 0.0f, 0.0f};

} // namespace

InstrumentDeclaration Tcd1304Instrument(const QString &serial, const QString &name)
{
    InstrumentDeclaration instrument;
    instrument.serial = serial;
    instrument.name = name;
    instrument.detectorType = DetectorTCD1304;
    instrument.pixels = 3648;
    // Pixel 0 falls at 195 nm and the last pixel, 3647, at 195 + 0.26·3647 − 8e-6·3647² ≈ 195 +
    // 948.2 − 106.4 ≈ 1036.8 nm.
    instrument.coefficients = {195.0, 0.26, -8.0e-6, 0.0, 0.0};
    return instrument;
}

DeviceConfig MakeDeviceConfig(const InstrumentDeclaration &instrument)
{
    DeviceConfig config;
    // Zeroing the whole image, padding and fixed-size text included, means only the non-zero
    // defaults below have to be set.
    std::memset(&config, 0, sizeof config);
    // Len holds the image's own size in bytes.
    config.Len = static_cast<uint16_t>(sizeof(DeviceConfig));
    config.ConfigVersion = 1;
    SetFixedText(config.FriendlyName, instrument.name);
    config.DetectorType = instrument.detectorType;
    config.NrPixels = instrument.pixels;
    // The declaration's double coefficients are narrowed to the float fields of the image.
    for (int i = 0; i < 5; ++i)
        config.WavelengthFit[i] = static_cast<float>(instrument.coefficients[i]);
    config.NonLinEnable = 0;
    // With only the constant term at 1 and every other term zero from the memset, the
    // non-linearity polynomial leaves counts unchanged.
    config.NonLinFit[0] = 1.0;
    config.NonLinLow = 500.0;
    config.NonLinHigh = 15000.0;
    config.Gain[0] = 1.0f;
    config.Gain[1] = 1.0f;

    MeasConfig &meas = config.StandAloneMeas;
    meas.StartPixel = 0;
    // Stand-alone measurement covers every pixel: 3648 pixels give StopPixel 3647, the last index.
    meas.StopPixel = static_cast<uint16_t>(instrument.pixels - 1);
    meas.IntegrationTime = 10.0f;
    meas.NrOfAverages = 1;
    meas.ForgetPercentage = 100;
    meas.SaturationDetection = SaturationDetect;

    // Slot 0 gets the board polynomial and slot 2 the detector's; slot 1 stays all zero from the
    // memset. For the detector, 2.5 V gives −50 + 30·2.5 = 25 °C.
    std::memcpy(config.TempSensorFit[0], kBoardThermistor, sizeof kBoardThermistor);
    std::memcpy(config.TempSensorFit[2], kDetectorThermistor, sizeof kDetectorThermistor);
    return config;
}

SecureBlock MakeSecureBlock(const InstrumentDeclaration &instrument)
{
    SecureBlock block;
    // Zeroed first, so the serial's fixed text and every unset field start at 0.
    std::memset(&block, 0, sizeof block);
    SetFixedText(block.SerialNumber, instrument.serial);
    block.SyncRole = instrument.syncRole;
    return block;
}

bool AddInstrument(const InstrumentDeclaration &instrument, bool plugged)
{
    return backend().add(instrument, plugged);
}

bool RemoveInstrument(const QString &serial)
{
    return backend().remove(serial);
}

QStringList Instruments()
{
    QStringList serials;
    for (const auto &inst : backend().instruments())
        serials << inst->instrument.serial;
    return serials;
}

// Only plugged-in instruments on a COM port (comPort > 0) count; USB ones (0) are left out.
std::vector<int> ComPorts()
{
    std::vector<int> ports;
    for (const auto &inst : backend().instruments())
        if (inst->present && inst->instrument.comPort > 0)
            ports.push_back(inst->instrument.comPort);
    // Sorting and removing duplicates turns ports {3, 1, 3} into {1, 3}, as the header promises.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

bool Plug(const QString &serial)
{
    return backend().plug(serial, true);
}

bool Unplug(const QString &serial)
{
    return backend().plug(serial, false);
}

bool Redeclare(const InstrumentDeclaration &instrument)
{
    return backend().redeclare(instrument);
}

DeviceConfig *Eeprom(const QString &serial)
{
    Instrument *inst = backend().find(serial);
    return inst ? inst->eeprom.get() : nullptr;
}

SecureBlock *Secure(const QString &serial)
{
    Instrument *inst = backend().find(serial);
    return inst ? &inst->secure : nullptr;
}

void SetDigitalInput(const QString &serial, uint8_t input, uint8_t value)
{
    // An input index past the instrument's array is ignored, like an unknown serial.
    if (Instrument *inst = backend().find(serial); inst && input < inst->digitalIn.size())
        inst->digitalIn[input] = value;
}

void SetAnalogInput(const QString &serial, uint8_t input, float volts)
{
    if (Instrument *inst = backend().find(serial); inst && input < inst->analogIn.size())
        inst->analogIn[input] = volts;
}

void SetLightLevel(const QString &serial, double level)
{
    // A negative level is ignored and the old level kept; 0 is accepted and means dark.
    if (Instrument *inst = backend().find(serial); inst && level >= 0.0)
        inst->lightLevel = level;
}

bool SetLight(const QString &serial, const LightSpectrum &light)
{
    Instrument *inst = backend().find(serial);
    if (!inst)
        return false;
    // An empty LightSpectrum converts to false, which turns ownLight off and empties lightRates,
    // so the lamp is used again.
    inst->ownLight = static_cast<bool>(light);
    inst->lightRates = light ? LightRates(inst->instrument.pixels, inst->instrument.coefficients, light)
                             : std::vector<double>{};
    inst->plan.reset();  // the next scan makes its plan from the new light
    return true;
}

uint8_t DigitalOutput(const QString &serial, uint8_t output)
{
    const Instrument *inst = backend().find(serial);
    // Out-of-range output indices answer 0, the same as an unknown serial.
    return inst && output < inst->digitalOut.size() ? inst->digitalOut[output] : 0;
}

float AnalogOutput(const QString &serial, uint8_t output)
{
    const Instrument *inst = backend().find(serial);
    return inst && output < inst->analogOut.size() ? inst->analogOut[output] : 0.0f;
}

PwmSetting PwmOutput(const QString &serial, uint8_t output)
{
    const Instrument *inst = backend().find(serial);
    return inst && output < inst->pwm.size() ? inst->pwm[output] : PwmSetting{};
}

bool SyncMaster(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst && inst->syncMaster;
}

bool PrescanMode(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst && inst->prescan;
}

bool HighResAdcOn(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst && inst->highRes;
}

int32_t Handle(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst ? inst->handle : 0;
}

MeasureState State(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst ? inst->state : MeasureState::Idle;
}

const MeasConfig *PreparedConfig(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst && inst->prepared ? &inst->preparedConfig : nullptr;
}

uint64_t ScansTaken(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst ? inst->scansTaken : 0;
}

const std::deque<FinishedScan> &FinishedScans(const QString &serial)
{
    // An empty static deque gives unknown serials something to return by reference.
    static const std::deque<FinishedScan> none;
    const Instrument *inst = backend().find(serial);
    return inst ? inst->finished : none;
}

uint64_t Stops(const QString &serial)
{
    const Instrument *inst = backend().find(serial);
    return inst ? inst->stops : 0;
}

HWND RegisteredWindow()
{
    return backend().registered.data();
}

bool FireTrigger(const QString &serial)
{
    Instrument *inst = backend().find(serial);
    // The trigger reaches the backend only when the serial is known.
    return inst && backend().trigger(*inst);
}

bool HoldUntil(const QString &serial, double ms)
{
    const Instrument *inst = backend().find(serial);
    return inst && backend().holdUntil(*inst, ms);
}

void InjectFault(const Fault &fault)
{
    backend().addFault(fault);
}

void InjectCallFault(const CallFault &fault)
{
    backend().addCallFault(fault);
}

uint64_t CallsMade()
{
    return backend().callsMade();
}

void ClearFaults()
{
    backend().clearFaults();
}

void ReportExtraListEntries(int extra)
{
    backend().extraListEntries = extra;
}

void FailNextScan(const QString &serial, int32_t code)
{
    if (Instrument *inst = backend().find(serial))
        inst->failNextScan = code;
}

QStringList CallLog()
{
    return backend().callLog();
}

void ClearCallLog()
{
    backend().clearLog();
}

namespace {

// What the sections of an INI file declare: the instruments, in the order of the section names;
// a section with a bad value declares nothing and is named in `skipped` with that value's key.
struct IniDeclarations {
    std::vector<InstrumentDeclaration> instruments;
    QStringList skipped;
    QString refused;  // why the system did not let the file be read; empty when it was read
};

// A path that is not a regular file gives no instruments and no refusal, so a missing file reads
// as an empty one rather than as a refused one.
IniDeclarations readIni(const QString &path)
{
    IniDeclarations declared;
    if (!QFileInfo(path).isFile())
        return declared;
    // The settings reader takes a file the system refuses for an empty one: the refusal is looked
    // for first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            declared.refused = QStringLiteral("Cannot open \"%1\": %2")
                                   .arg(QFileInfo(path).absoluteFilePath(), SystemErrorText(errno));
        return declared;
    }
    ::close(fd);
    QSettings ini(path, QSettings::IniFormat);
    for (const QString &section : ini.childGroups()) {
        ini.beginGroup(section);
        QString bad;  // the first key whose value is refused
        // Only the first refused key is kept, so the skip message names one key per section.
        const auto refuse = [&bad](bool good, const char *key) {
            if (!good && bad.isEmpty())
                bad = QLatin1String(key);
        };
        // QSettings hands a value with commas over as a list.
        const auto text = [&](const char *key, const QString &fallback) {
            const QVariant value = ini.value(QLatin1String(key), fallback);
            return value.typeId() == QMetaType::QStringList
                       ? value.toStringList().join(QStringLiteral(", "))
                       : value.toString();
        };
        // A missing key gives the fallback and counts as good; a value such as "abc" gives 0 and
        // marks the key refused.
        const auto number = [&](const char *key, int fallback) {
            bool good = true;
            const int value = ini.value(QLatin1String(key), fallback).toInt(&good);
            refuse(good, key);
            return value;
        };
        // The detector is read first because it picks the defaults that the other keys override.
        const int detector = number("DetectorType", DetectorSonyILX554);
        // Pixels and polynomial default to those of the detector's usual instrument.
        InstrumentDeclaration instrument =
            detector == DetectorTCD1304 ? Tcd1304Instrument({}, {}) : InstrumentDeclaration{};
        // Serial has no fallback; an empty serial is left for DeclarationFault to judge.
        instrument.serial = ini.value(QStringLiteral("Serial")).toString().trimmed();
        instrument.name = text("Name", instrument.serial);
        // Out-of-range numbers are clamped to fit the field (DetectorType 300 becomes 255, Pixels
        // 70000 becomes 65535); whether the result is usable is judged by DeclarationFault below.
        instrument.detectorType = static_cast<uint8_t>(std::clamp(detector, 0, 255));
        instrument.pixels = static_cast<uint16_t>(std::clamp(number("Pixels", instrument.pixels), 0, 65535));
        instrument.comPort = number("Port", 0);
        instrument.shutterOnOutput3 = true;  // every instrument of the file has the TTL shutter
        // The INI file's folder also holds each instrument's "<serial>.eeprom" memory file.
        instrument.memoryFolder = QFileInfo(path).absolutePath();
        // Up to five numbers separated by blanks or commas.
        const QVariant coefficients = ini.value(QStringLiteral("Coefficients"));
        // A present key replaces all five coefficients, zeros first, so "195, 0.45" gives {195,
        // 0.45, 0, 0, 0}. QSettings may hand the comma form over as a list; joining with blanks
        // and splitting on blanks or commas accepts both forms.
        if (coefficients.isValid()) {
            const QString text = coefficients.toStringList().join(QLatin1Char(' '));
            const QStringList parts =
                text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
            instrument.coefficients = {0.0, 0.0, 0.0, 0.0, 0.0};
            // Six or more numbers mark the key refused; the first five are still parsed, but the
            // section is skipped in any case.
            refuse(parts.size() <= 5, "Coefficients");
            for (int i = 0; i < std::min<qsizetype>(parts.size(), 5); ++i) {
                bool good = false;
                instrument.coefficients[static_cast<std::size_t>(i)] = parts[i].toDouble(&good);
                refuse(good, "Coefficients");
            }
        }
        const QString role = ini.value(QStringLiteral("SyncRole"), QStringLiteral("0")).toString();
        // Exactly one ASCII character is accepted; "", "AB" or a non-ASCII letter is refused, and
        // syncRole keeps '0'.
        const bool goodRole = role.size() == 1 && role[0].unicode() < 128;
        refuse(goodRole, "SyncRole");
        if (goodRole)
            instrument.syncRole = role[0].toLatin1();
        bool good = true;
        instrument.lightLevel = ini.value(QStringLiteral("LightLevel"), 1.0).toDouble(&good);
        refuse(good, "LightLevel");
        const int triggerEvery = number("TriggerEvery", 0);
        // 0 to 3,600,000 ms is accepted. A negative value is refused and stored as 0; a larger
        // value is refused but stored unchanged, though the section is skipped all the same.
        refuse(triggerEvery >= 0 && triggerEvery <= 3600000, "TriggerEvery");
        instrument.triggerEvery = static_cast<uint32_t>(std::max(triggerEvery, 0));
        // Each version defaults to the declaration's own text; the text lambda joins a comma value
        // back together.
        instrument.fpgaVersion = text("FpgaVersion", instrument.fpgaVersion);
        instrument.firmwareVersion = text("FirmwareVersion", instrument.firmwareVersion);
        instrument.libraryVersion = text("LibraryVersion", instrument.libraryVersion);
        // The group is closed before the next section, since beginGroup nests.
        ini.endGroup();
        // The declaration as a whole is checked only when every key parsed, so the message names
        // the first problem found.
        if (bad.isEmpty())
            bad = DeclarationFault(instrument);
        if (bad.isEmpty())
            declared.instruments.push_back(instrument);
        else
            declared.skipped << QStringLiteral("%1: section [%2] was skipped (%3 is not usable).")
                                    .arg(QFileInfo(path).fileName(), section, bad);
    }
    return declared;
}

// The skipped sections told last: each driver session reads the file again.
QStringList &toldSkipped()
{
    // Lives for the whole process; Reset clears it so a fresh session warns again.
    static QStringList told;
    return told;
}

// The refusal of the file told last; empty once it reads again.
QString &toldRefusal()
{
    static QString told;
    return told;
}

// A file the system refuses is told once until it reads again, and declares nothing anew: the
// instruments it declared stay as they are. True when it was refused.
bool tellRefused(const QString &path, const QString &refused)
{
    // A warning appears only for a refusal that differs from the last one stored. Storing an empty
    // refusal after a good read means refused, refused gives one dialog, while refused, read,
    // refused gives two.
    const bool fresh = !refused.isEmpty() && refused != toldRefusal();
    toldRefusal() = refused;
    if (fresh)
        MessageDlg(QStringLiteral("%1 could not be read and was left as it is: %2")
                       .arg(QFileInfo(path).fileName(), refused),
                   MsgDlgType::Warning, mbOK);
    // True for every refusal, even one not shown again, so callers leave all instruments
    // unchanged.
    return !refused.isEmpty();
}

// The instruments just added whose memory file the system refused: each starts from its section.
void tellMemoryRefused(const QStringList &serials)
{
    QStringList lines;
    for (const QString &serial : serials)
        if (const Instrument *inst = backend().find(serial); inst && !inst->memoryRefused.isEmpty())
            lines << QStringLiteral("%1.eeprom, left as it is: %2").arg(serial, inst->memoryRefused);
    if (!lines.isEmpty())
        MessageDlg(QStringLiteral("The memory of these virtual instruments could not be read; each starts from its "
                                  "section and keeps what is written into it until the program closes:\n") +
                       lines.join(u'\n'),
                   MsgDlgType::Warning, mbOK);
}

// Sections that declare nothing are named, so that an instrument missing from the device list is
// not a riddle; each once, until the file no longer skips it.
void tellSkipped(const QStringList &skipped)
{
    // Only lines not shown last time are warned about.
    QStringList fresh;
    for (const QString &line : skipped)
        if (!toldSkipped().contains(line))
            fresh << line;
    // The remembered list is replaced, not extended: a section that reads well once and is later
    // skipped again warns again.
    toldSkipped() = skipped;
    if (!fresh.isEmpty())
        MessageDlg(fresh.join(u'\n'), MsgDlgType::Warning, mbOK);
}

// Watches the INI file the driver read while the program runs (see WatchIni).
class IniWatcher : public QObject {
public:
    explicit IniWatcher(const QString &path) : m_path(path)
    {
        // The folder is watched as well as the file, so a file created or replaced later still
        // raises a signal. Changes to other files in the folder are filtered out by the content
        // comparison.
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &IniWatcher::changed);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &IniWatcher::changed);
        m_watcher.addPath(QFileInfo(path).absolutePath());
        // The file is watched only if it exists now; later changes in the folder take it up again.
        rewatch();
        // The content at construction is the baseline, so a change that leaves the bytes as they
        // were never calls SyncIni.
        m_content = content();
    }
    const QString &path() const { return m_path; }

private:
    // Editors replace the file, which ends a watch on it: it is taken up again each time.
    void rewatch()
    {
        if (QFileInfo(m_path).isFile() && !m_watcher.files().contains(m_path))
            m_watcher.addPath(m_path);
    }
    QByteArray content() const
    {
        QFile file(m_path);
        // A missing or unreadable file reads as empty. If the file is deleted, the content
        // differs, and SyncIni then finds no sections and unplugs every present INI instrument.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // An editor writes in steps: the file is read once it has been quiet for a moment, and only
    // a new content counts (the program writes its own files into the same folder).
    void changed()
    {
        rewatch();
        // Each signal cancels the pending run and starts a fresh 200 ms wait. Writes 50 ms apart
        // therefore sync only once, 200 ms after the last one.
        if (m_pending)
            CancelScheduled(m_pending);
        m_pending = ScheduleAfter(200, this, [this] {
            // Cleared first so a later change never cancels an id whose run has already started.
            m_pending = 0;
            QByteArray now = content();
            if (now == m_content)
                return;
            m_content = std::move(now);
            SyncIni(m_path);
        });
    }

    QString m_path;
    QByteArray m_content;
    QFileSystemWatcher m_watcher;
    // 0 means no run is scheduled.
    ScheduleId m_pending = 0;
};

std::unique_ptr<IniWatcher> &iniWatcher()
{
    // Only one watcher exists at a time; replacing or resetting it destroys the old one.
    static std::unique_ptr<IniWatcher> watcher;
    return watcher;
}

} // namespace

int LoadIni(const QString &path)
{
    const IniDeclarations declared = readIni(path);
    // A refused file adds nothing and answers 0; instruments already present stay as they are.
    if (tellRefused(path, declared.refused))
        return 0;
    tellSkipped(declared.skipped);
    QStringList added;
    for (const InstrumentDeclaration &instrument : declared.instruments) {
        // A serial already present, from an earlier load or from AddInstrument, is left as it is.
        // The new instrument is looked up after add to mark it fromIni, the mark that limits
        // SyncIni to instruments the file made.
        if (!backend().find(instrument.serial) && backend().add(instrument, true)) {
            backend().find(instrument.serial)->fromIni = true;
            added << instrument.serial;
        }
    }
    tellMemoryRefused(added);
    // The count covers only instruments added, not sections skipped or serials already present.
    return static_cast<int>(added.size());
}

int SyncIni(const QString &path)
{
    const IniDeclarations ini = readIni(path);
    if (tellRefused(path, ini.refused))
        return 0;
    tellSkipped(ini.skipped);
    const std::vector<InstrumentDeclaration> &declared = ini.instruments;
    const auto isDeclared = [&](const QString &serial) {
        return std::any_of(declared.begin(), declared.end(),
                           [&](const InstrumentDeclaration &d) { return d.serial == serial; });
    };
    int changes = 0;
    QStringList removed;
    // Only present, INI-made instruments whose serial no section declares any more are collected,
    // and unplugged in a second pass. Instruments added by AddInstrument are never touched.
    for (const auto &inst : backend().instruments())
        if (inst->fromIni && inst->present && !isDeclared(inst->instrument.serial))
            removed << inst->instrument.serial;
    for (const QString &serial : removed)
        changes += backend().plug(serial, false) ? 1 : 0;
    QStringList added;
    for (const InstrumentDeclaration &instrument : declared) {
        Instrument *inst = backend().find(instrument.serial);
        // A new serial is added unplugged, so the plug step below brings it in, posting
        // WM_DEVICECHANGE, and counts it as a change.
        if (!inst && backend().add(instrument, false)) {
            inst = backend().find(instrument.serial);
            inst->fromIni = true;
            added << instrument.serial;
        }
        // A section changed while its instrument was unplugged declares the one put in its place.
        if (inst && inst->fromIni && !inst->present && !(inst->instrument == instrument) &&
            backend().redeclare(instrument)) {
            // The instrument is looked up again after the redeclaration before it is plugged in.
            inst = backend().find(instrument.serial);
            added << instrument.serial;
        }
        // Every declared INI instrument that is not present is plugged in, including one unplugged
        // through Unplug. Example: with A and B plugged in, deleting B's section answers 1 (B
        // out); restoring it answers 1 (B in).
        if (inst && inst->fromIni && !inst->present)
            changes += backend().plug(instrument.serial, true) ? 1 : 0;
    }
    tellMemoryRefused(added);
    return changes;
}

void WatchIni(const QString &path)
{
    // Paths are compared in absolute form, so "x.ini" and its full path keep the same watcher, its
    // baseline and any pending run.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!iniWatcher() || iniWatcher()->path() != absolute)
        iniWatcher() = std::make_unique<IniWatcher>(absolute);
}

void Reset()
{
    // The watcher goes first, then the remembered warnings, then the instruments.
    iniWatcher().reset();
    toldSkipped().clear();
    toldRefusal().clear();
    backend().reset();
}

} // namespace platform::virt
