/*
 * Builds the COM port list: virtual instruments keep their declared numbers, and system ports, in
 * sorted name order, take the lowest free numbers up to 99; the result is sorted by number.
 */
#include "platform/kr4107/serialports.h"

#include "platform/kr4107/virtualinstruments.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <set>

namespace platform {

std::vector<SerialPort> SerialPorts()
{
    std::vector<SerialPort> ports;
    std::set<int> taken;
    // A number declared twice is listed once.
    for (const int number : virt::ComPorts())
        if (taken.insert(number).second)
            ports.push_back({number, QStringLiteral("COM%1").arg(number), {}});

    QStringList system;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        system << info.portName();
    system.sort();
    int next = 1;
    for (const QString &name : system) {
        // Each system port skips numbers already taken; once the next free number passes 99, the
        // remaining system ports are left out.
        while (taken.count(next))
            ++next;
        if (next > 99)
            break;
        taken.insert(next);
        ports.push_back({next, QStringLiteral("COM%1").arg(next), name});
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPort &a, const SerialPort &b) { return a.number < b.number; });
    return ports;
}

} // namespace platform
