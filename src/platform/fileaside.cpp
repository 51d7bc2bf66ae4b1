#include "platform/fileaside.h"

#include "platform/ioerror.h"

#include <QFile>

namespace platform {

QString KeepFileAside(const QString &path, const std::function<bool(const QString &name)> &taken)
{
    QString kept;
    for (int n = 1; kept.isEmpty() || taken(kept); ++n)
        kept = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QString::number(n));
    QFile file(path);
    if (!file.rename(kept))
        throw EInOutError(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(path, kept, file.errorString()),
                          IoDiskWriteError);
    return kept;
}

} // namespace platform
