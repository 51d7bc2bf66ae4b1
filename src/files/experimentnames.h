#pragma once
// Names of an experiment's saved spectra: UPPER(ExperimentName) + a running number of at least
// four digits + the extension of the mode, prepared in ExperimentFiles before each save action.
#include <QString>
#include <cstdint>

namespace files {

// The name (without directory) for a number in the current mode.
QString ExperimentFileName(int64_t number, bool multichannel);

// Single-channel tables (entry k for the k-th file of a save action); New starts at 1, Next
// after the mode's counter. The first number is taken for which every name the next save action
// can use is free in the data directory.
void NewExperimentFileNames();
void NextExperimentFileNames();
// Multichannel tables (entry c for channel c, one name per merge group).
void NewExperimentFileNamesX();
void NextExperimentFileNamesX();

// The experiment's marker file "<name>.kon", written whenever an experiment is chosen: the one
// line "101". Throws platform::EInOutError.
void WriteExperimentMarker(const QString &fileName);

} // namespace files
