#pragma once
// The serial ports a spectrometer may be reached through, named "COM1", "COM2", ... as the
// driver library numbers them: ports with a virtual instrument keep its declared number, the
// system's ports take the free numbers in the order of their system names.
#include <QString>
#include <vector>

namespace platform {

struct SerialPort {
    int number = 0;      // the COM number the driver is initialised with
    QString name;        // "COM<number>"
    QString systemPort;  // the system's port name; empty for a virtual instrument's port
};

std::vector<SerialPort> SerialPorts();

} // namespace platform
