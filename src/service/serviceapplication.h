#pragma once
// The production and calibration tools as an application of the program: the wavelength
// calibration grid and the production test forms behind the main window's service commands.
#include "mainwindow/applicationentries.h"

namespace service {

// The main window's commands into the service tools.
class ServiceApplicationEntry : public mainwindow::ServiceEntry {
public:
    // The wavelength calibration grid (TKalform.cpp).
    void SetCalibrationCaption(const QString &caption) override;
    void ShowCalibration() override;
    void RunPeakSearch() override;
    int RunDetectorTest() override;
    void ShowStraylightTest() override;
    void ShowTvdInfo() override {}
    // Leaves the widths as given: the answer for an unknown bench.
    int16_t GetExpectedFWHM(double &, double &) override { return 0; }
};

// Hands the service forms to the main block, with a start that registers the entry with the
// main window. Once is enough; later calls change nothing.
void RegisterService();

} // namespace service
