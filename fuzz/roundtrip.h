#pragma once
// The checks the harnesses of settings files share.
#include "harness.h"

#include <QFile>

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

} // namespace fuzz
