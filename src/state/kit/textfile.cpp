#include "state/kit/textfile.h"

#include "platform/ioerror.h"
#include "state/kit/filelookup.h"

#include <QFile>
#include <algorithm>
#include <QSaveFile>

#include <sys/stat.h>

namespace kit {

namespace {

QByteArray joinLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += ToWindows1252(line);
        bytes += "\r\n";
    }
    return bytes;
}

// An existing file is rewritten under its own name, so that no second file differing only in
// case appears beside it.
QString targetPath(const QString &path)
{
    const QString existing = FindFile(path);
    return existing.isEmpty() ? path : existing;
}

WriteFaultHook &writeFaultHook()
{
    static WriteFaultHook hook;
    return hook;
}

// The bytes of this write that reach the disk before it fails; -1 when it does not fail.
qint64 bytesBeforeFault(const QString &path, qint64 size)
{
    return writeFaultHook() ? writeFaultHook()(path, size) : -1;
}

} // namespace

void SetWriteFaultHook(WriteFaultHook hook)
{
    writeFaultHook() = std::move(hook);
}

QByteArray ReadFileBytes(const QString &path)
{
    const QString found = FindFile(path);
    if (found.isEmpty())
        throw platform::EInOutError(QStringLiteral("File not found: \"%1\"").arg(path), platform::IoFileNotFound);
    QFile file(found);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::EInOutError(
            QStringLiteral("Cannot open \"%1\": %2").arg(found, file.errorString()), platform::IoDiskReadError);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::EInOutError(
            QStringLiteral("Cannot read \"%1\": %2").arg(found, file.errorString()), platform::IoDiskReadError);
    return bytes;
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    WriteFileBytesAs(targetPath(path), bytes);
}

void WriteFileBytesAs(const QString &target, const QByteArray &bytes)
{
    QSaveFile file(target);
    auto fail = [&](const char *step) {
        throw platform::EInOutError(QStringLiteral("Cannot %1 \"%2\": %3")
                                        .arg(QLatin1String(step), target, file.errorString()),
                                    platform::IoDiskWriteError);
    };
    const qint64 reaching = bytesBeforeFault(target, bytes.size());
    if (reaching == 0)
        throw platform::EInOutError(QStringLiteral("Cannot create \"%1\": the disk refused it").arg(target),
                                    platform::IoDiskWriteError);
    if (!file.open(QIODevice::WriteOnly))
        fail("create");
    if (reaching > 0) {
        file.write(bytes.left(reaching));
        throw platform::EInOutError(QStringLiteral("Cannot write \"%1\": the disk failed").arg(target),
                                    platform::IoDiskWriteError);
    }
    if (file.write(bytes) != bytes.size())
        fail("write");
    if (!file.commit())
        fail("write");
}

QStringList ReadTextLines(const QString &path)
{
    const QString text = FromWindows1252(ReadFileBytes(path));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

void WriteTextLines(const QString &path, const QStringList &lines)
{
    WriteFileBytes(path, joinLines(lines));
}

void AppendTextLines(const QString &path, const QStringList &lines)
{
    const QString target = targetPath(path);
    QFile file(target);
    const QByteArray bytes = joinLines(lines);
    const qint64 reaching = bytesBeforeFault(target, bytes.size());
    if (reaching == 0)
        throw platform::EInOutError(QStringLiteral("Cannot open \"%1\": the disk refused it").arg(target),
                                    platform::IoDiskWriteError);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw platform::EInOutError(
            QStringLiteral("Cannot open \"%1\": %2").arg(target, file.errorString()), platform::IoDiskWriteError);
    if (reaching > 0) {
        file.write(bytes.left(reaching));
        throw platform::EInOutError(QStringLiteral("Cannot write \"%1\": the disk failed").arg(target),
                                    platform::IoDiskWriteError);
    }
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw platform::EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(target, file.errorString()), platform::IoDiskWriteError);
}

AppendStream::AppendStream() = default;

AppendStream::~AppendStream() = default;

void AppendStream::create(const QString &path)
{
    open(path, true);
}

void AppendStream::openForAppend(const QString &path)
{
    open(path, false);
}

void AppendStream::open(const QString &path, bool truncate)
{
    close();
    m_path = targetPath(path);
    auto file = std::make_unique<QFile>(m_path);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append);
    if (!file->open(mode))
        throw platform::EInOutError(
            QStringLiteral("Cannot open \"%1\": %2").arg(m_path, file->errorString()), platform::IoDiskWriteError);
    m_file = std::move(file);
}

qint64 AppendStream::write(QStringView text)
{
    // The rows of a time series: at most a few hundred characters each.
    if (m_encoded.capacity() < 512)
        m_encoded.reserve(512);
    m_encoded.resize(0);
    platform::AppendWindows1252(text, m_encoded);
    writeBytes(m_encoded.constData(), m_encoded.size());
    return m_encoded.size();
}

void AppendStream::writeLines(const QStringList &lines)
{
    writeBytes(joinLines(lines));
}

void AppendStream::writeBytes(const QByteArray &bytes)
{
    writeBytes(bytes.constData(), bytes.size());
}

void AppendStream::writeBytes(const char *bytes, qint64 size)
{
    if (!m_file)
        throw platform::EInOutError(QStringLiteral("File not open for writing: \"%1\"").arg(m_path),
                                    platform::IoDiskWriteError);
    const qint64 reaching = bytesBeforeFault(m_path, size);
    if (reaching >= 0) {
        m_file->write(bytes, std::min(reaching, size));
        m_file->flush();
        throw platform::EInOutError(QStringLiteral("Cannot write \"%1\": the disk failed").arg(m_path),
                                    platform::IoDiskWriteError);
    }
    if (m_file->write(bytes, size) != size || !m_file->flush())
        throw platform::EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(m_path, m_file->errorString()), platform::IoDiskWriteError);
}

void AppendStream::close()
{
    if (m_file)
        m_file->close();
    m_file.reset();
}

bool AppendStream::isOpen() const
{
    return m_file != nullptr;
}

AppendStream::OpenFile AppendStream::openFile() const
{
    struct stat st {};
    if (!m_file || ::fstat(m_file->handle(), &st) != 0)
        return {};
    return {static_cast<qint64>(st.st_size), st.st_nlink > 0};
}

} // namespace kit
