/*
 * Moves a file out of the way under the first free ".damaged" name, renaming it through FileCalls
 * so that calls a test puts in place see this rename too.
 */
#include "platform/fileaside.h"

#include "platform/filewrite.h"
#include "platform/ioerror.h"

#include <QFile>
#include <cerrno>

namespace platform {

QString KeepFileAside(const QString &path, const std::function<bool(const QString &name)> &taken)
{
    QString kept;
    // kept starts empty, so the loop runs at least once: n = 1 tries "<path>.damaged", n = 2
    // "<path>.damaged2", and so on until taken says no.
    for (int n = 1; kept.isEmpty() || taken(kept); ++n)
        kept = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QString::number(n));
    if (FileCalls().rename(QFile::encodeName(path), QFile::encodeName(kept)) != 0)
        throw EInOutError(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(path, kept, SystemErrorText(errno)),
                          IoDiskWriteError);
    return kept;
}

} // namespace platform
