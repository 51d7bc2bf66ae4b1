#pragma once
// The program keeps its settings in the current directory: tests run in a fresh one.
#include <QDir>
#include <QTemporaryDir>

namespace testsupport {

class TempWorkDir {
public:
    TempWorkDir() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~TempWorkDir() { QDir::setCurrent(m_previous); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace testsupport
