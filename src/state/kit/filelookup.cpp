/*
 * Looks up files by name whatever its case. FindFile returns a path unchanged when it names a
 * file, and otherwise walks its folder once for names that match ignoring case. FolderFiles reads
 * a folder once into a set of exact names and a map from case-folded names, so a run of lookups
 * skips the disk. The helpers below build and check names, and MayOverwrite only asks when
 * FileExists finds the file.
 */
#include "state/kit/filelookup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace kit {

QString FindFile(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A path ending in '/' has an empty file name, so it matches nothing.
    if (name.isEmpty())
        return {};
    // A directory of that name is not a file, so it falls through to the walk, which lists only
    // files.
    if (info.isFile())
        return path;
    const QDir dir = info.dir();
    if (!dir.exists())
        return {};
    // Of several names differing only in case the lowest is always taken. One unsorted walk:
    // a save of many new files looks each name up among those written before it.
    QString match;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString entry = it.nextFileInfo().fileName();
        // QString's < compares UTF-16 code units, so upper case sorts first: "DARK" is lower than
        // "Dark".
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (match.isEmpty() || entry < match))
            match = entry;
    }
    if (!match.isEmpty())
        return path.left(path.size() - name.size()) + match;
    return {};
}

bool FileExists(const QString &path)
{
    return !FindFile(path).isEmpty();
}

FolderFiles::FolderFiles(const QString &folder) : m_folder(folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString entry = it.nextFileInfo().fileName();
        m_names.insert(entry);
        // operator[] inserts an empty string for a new fold, which the isEmpty test then fills.
        QString &lowest = m_lowest[entry.toCaseFolded()];
        if (lowest.isEmpty() || entry < lowest)
            lowest = entry;
    }
}

QString FolderFiles::pathFor(const QString &name) const
{
    if (m_names.contains(name))
        return JoinPath(m_folder, name);
    // With no match the name comes back as given, so a new file keeps the case the program gave
    // it.
    return JoinPath(m_folder, m_lowest.value(name.toCaseFolded(), name));
}

bool DirectoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsSafeFileNamePart(const QString &name)
{
    // "." and ".." would name the folder itself or its parent.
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
    // JoinPath("a//", "/b") gives "a/b". An empty dir returns name untouched, leading slashes
    // included.
    return head + u'/' + name.mid(skip);
}

QString FolderOf(const QString &path)
{
    // absolutePath resolves a relative path against the current directory.
    return QFileInfo(path).absolutePath() + u'/';
}

bool MayOverwrite(const QString &path, platform::MsgDlgType type, QWidget *owner)
{
    return !FileExists(path) ||
        platform::MessageDlg(path + QStringLiteral(" already exists. Overwrite?"), type, platform::mbYes | platform::mbNo,
                             owner)
            == platform::mrYes;
}

} // namespace kit
