#include "state/kit/filelookup.h"

#include <QDir>
#include <QFileInfo>

namespace kit {

QString FindFile(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return {};
    if (info.isFile())
        return path;
    const QDir dir = info.dir();
    if (!dir.exists())
        return {};
    // Sorted, so that of several names differing only in case the same one is always taken.
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return path.left(path.size() - name.size()) + entry;
    return {};
}

bool FileExists(const QString &path)
{
    return !FindFile(path).isEmpty();
}

bool DirectoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsSafeFileNamePart(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString JoinPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    QString head = dir;
    while (head.endsWith(u'/'))
        head.chop(1);
    qsizetype skip = 0;
    while (skip < name.size() && name[skip] == u'/')
        ++skip;
    return head + u'/' + name.mid(skip);
}

QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + u'/';
}

} // namespace kit
