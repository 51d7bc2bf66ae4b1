#pragma once
// The checks the harnesses of settings files share.
#include "harness.h"

#include "platform/ioerror.h"
#include "state/kit/numtext.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace fuzz {

// Loads the input as the settings file `name`. A file the load refuses is left as it was; a file
// it replaces (Replace) is kept whole beside its defaults. Then what the program saves of what
// it loaded must load again without a refusal or a reset, and save the same bytes.
inline void SettingsRoundTrip(const char *harness, const QString &name, const QByteArray &input,
                              const std::function<void()> &load, const std::function<void()> &save)
{
    const QString path = PutFile(name, input);
    const QString kept = path + QStringLiteral(".damaged");
    if (Refused(load)) {
        Check(FileBytes(path) == input, harness, QStringLiteral("a refused file was changed"));
        return;
    }
    if (QFile::exists(kept))
        Check(FileBytes(kept) == input, harness, QStringLiteral("the damaged file is not kept whole"));
    QFile::remove(kept);
    if (Refused(save))
        return;  // a value the writer itself refuses
    const QByteArray saved = FileBytes(path);
    Check(!Refused(load), harness, QStringLiteral("what the program saved is refused"));
    Check(!QFile::exists(kept), harness, QStringLiteral("what the program saved is replaced as damaged"));
    save();
    Check(FileBytes(path) == saved, harness, QStringLiteral("what the program saved reads back otherwise"));
}

// True when a line of a settings file holds a number that is not finite, exactly as the settings
// writer puts NaN and the infinities: a text field (a unit, a file name) may well read "NaN".
inline bool HoldsNonFinite(const QByteArray &file)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    static const QByteArray forms[] = {kit::SettingsReal(std::numeric_limits<double>::quiet_NaN()).toLatin1(),
                                       kit::SettingsReal(inf).toLatin1(), kit::SettingsReal(-inf).toLatin1()};
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (const QByteArray &form : forms)
            if (line == form)
                return true;
    }
    return false;
}

// Loads the input as the file `name` (load gets its path). `held` answers what the program holds,
// as its writer puts it. A refused file changes neither the file nor what the program holds; a
// file taken leaves only finite numbers held (`nonFinite` tells from what is held, by default
// from the lines of a settings file); what the program writes of it loads again and is written
// the same.
inline void HeldRoundTrip(const char *harness, const QString &name, const QByteArray &input,
                          const std::function<void(const QString &path)> &load,
                          const std::function<QByteArray()> &held,
                          const std::function<bool(const QByteArray &held)> &nonFinite = HoldsNonFinite)
{
    const QByteArray before = held();
    const QString path = PutFile(name, input);
    if (Refused([&] { load(path); })) {
        Check(FileBytes(path) == input, harness, QStringLiteral("a refused file was changed"));
        Check(held() == before, harness, QStringLiteral("a refused file changed what the program holds"));
        return;
    }
    const QByteArray saved = held();
    Check(!nonFinite(saved), harness, QStringLiteral("a number that is not finite was taken"));
    PutFile(name, saved);
    Check(!Refused([&] { load(path); }), harness, QStringLiteral("what the program wrote is refused"));
    Check(held() == saved, harness, QStringLiteral("what the program wrote reads back otherwise"));
}

// The load, with the check that a refusal is an EInOutError whose message names the file; a
// conversion error that escapes is a finding.
inline std::function<void(const QString &path)> NamingRefusals(const char *harness,
                                                              std::function<void(const QString &path)> load)
{
    return [harness, load](const QString &path) {
        try {
            load(path);
        } catch (const platform::EInOutError &e) {
            Check(e.message().contains(QFileInfo(path).fileName()), harness,
                  QStringLiteral("a refusal that does not name its file: ") + e.message());
            throw;
        } catch (const platform::EConvertError &e) {
            Fail(harness, QStringLiteral("a conversion error escaped the load: ") + e.message());
        }
    };
}

} // namespace fuzz
