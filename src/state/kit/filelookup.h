#pragma once
// File names: the program's files were made on a case-insensitive file system, so an existing
// file is looked up whatever the case of its name; new files keep the case the program gives.
#include "platform/dialogs.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace kit {

// The path of the existing file whose name matches path's name ignoring case (an exact match
// first); empty when there is none. The directories of path are taken as they are.
QString FindFile(const QString &path);
bool FileExists(const QString &path);  // FindFile(path) is not empty

// The files of one folder as they were when it was read, for a run of saves into it: each name is
// looked up as FindFile does, without reading the folder again.
class FolderFiles {
public:
    explicit FolderFiles(const QString &folder);
    // folder + the existing name that matches name ignoring case (that name itself first, else
    // the lowest of several), or folder + name when there is none.
    QString pathFor(const QString &name) const;

private:
    QString m_folder;
    QSet<QString> m_names;
    QHash<QString, QString> m_lowest;  // case-folded name -> the lowest name of that fold
};

bool DirectoryExists(const QString &path);
// True when no file of that name exists, or when "<path> already exists. Overwrite?" is answered
// Yes.
bool MayOverwrite(const QString &path, platform::MsgDlgType type = platform::MsgDlgType::Warning,
                  QWidget *owner = nullptr);

// A name read from a device or a file that is to name a file: not empty, no path separator,
// not "." or "..", no control character.
bool IsSafeFileNamePart(const QString &name);

// dir + name with exactly one '/' between them.
QString JoinPath(const QString &dir, const QString &name);
// The absolute folder of a file, with a trailing '/'.
QString FolderOf(const QString &path);

} // namespace kit
