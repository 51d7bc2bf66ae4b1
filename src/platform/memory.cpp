/*
 * Reads the MemAvailable figure from /proc/meminfo unless a test override is set, and compares a
 * requested size against it. A file that cannot be read, or a figure that cannot be parsed, counts
 * as no limit.
 */
#include "platform/memory.h"

#include <QFile>
#include <QString>

namespace platform {

namespace {

std::optional<uint64_t> g_availableOverride;

} // namespace

std::optional<uint64_t> AvailableMemory()
{
    if (g_availableOverride)
        return g_availableOverride;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "MemAvailable:   12345678 kB"
    while (!meminfo.atEnd()) {
        const QByteArray line = meminfo.readLine();
        if (!line.startsWith("MemAvailable:"))
            continue;
        bool ok = false;
        // Skips the 13-character label, then takes the first space-separated field, the kilobyte
        // count, and drops the unit after it.
        const uint64_t kilobytes = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
        return ok ? std::optional<uint64_t>(kilobytes * 1024) : std::nullopt;
    }
    return std::nullopt;
}

bool FitsInMemory(uint64_t bytes)
{
    const std::optional<uint64_t> available = AvailableMemory();
    return !available || bytes <= *available;
}

void SetAvailableMemory(std::optional<uint64_t> bytes)
{
    g_availableOverride = bytes;
}

} // namespace platform
