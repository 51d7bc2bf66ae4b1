#pragma once
// The checks the harnesses of settings files share.
#include "harness.h"

#include "platform/ioerror.h"
#include "state/kit/numtext.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cfloat>
#include <charconv>
#include <cmath>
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

// True when one of the first `count` fields of a line of a number list (between blanks, tabs or
// semicolons) reads whole, as a C reader takes it, as a number that is not finite or is beyond a
// single ("nan", "inf", "1e50"). What such a file's reader holds cannot tell: it skips text between
// numbers, so a "nan" is held as a finite 0 or as the next number.
inline bool FieldsNotFinite(const QByteArray &file, int count)
{
    // From here on a single rounds to infinity.
    const double singleOverflow = double(FLT_MAX) + std::ldexp(1.0, 103);
    static const QRegularExpression separators(QStringLiteral("[ \t;\r]+"));
    for (const QByteArray &line : file.split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(separators, Qt::SkipEmptyParts);
        for (const QString &field : fields.mid(0, count)) {
            const QByteArray text = field.toLatin1();
            double value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (end != text.data() + text.size())
                continue;
            // Beyond a double: too large unless its exponent is negative (the digit runs of a file
            // taken are short).
            const qsizetype e = field.lastIndexOf(u'e', Qt::CaseInsensitive);
            const bool beyond = error == std::errc::result_out_of_range ? e < 0 || field.mid(e + 1, 1) != u"-"
                                                                        : !(std::abs(value) < singleOverflow);
            if (beyond)
                return true;
        }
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
