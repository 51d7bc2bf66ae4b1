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
    void ShowDevicesAnew() override;
    int RunDetectorTest() override;
    void ShowStraylightTest() override;
    // The bench information window (TTvdInfo.cpp), modeless, and the bench's expected widths
    // (benchinfo.cpp).
    void ShowTvdInfo() override;
    int16_t GetExpectedFWHM(double &fiberFWHM, double &slitFWHM) override;
};

// Hands the service forms to the main block, with a start that registers the entry with the
// main window. Once is enough; later calls change nothing.
void RegisterService();

} // namespace service
