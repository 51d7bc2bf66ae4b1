#pragma once
// What the board assembly form knows without its widgets: the detector list, the detector rules
// of the bench import, and the reading and checking of a bench's information file.
#include "core/settings/typedfields.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace service {

// An entry of the detector list; item index = detector type - 1.
struct DetectorListItem {
    const char *text;
    uint8_t type;
    uint16_t pixels;
};
const std::array<DetectorListItem, 10> &DetectorList();

// Smoothing pixels for an entrance slit (um).
struct SlitSmoothing {
    int slit;
    int pixels;
};

// A detector rule of the bench import: the detector settings for a bench whose detector text
// contains `contains` (and `alsoContains`, when given).
struct DetectorRule {
    const char *contains;
    const char *alsoContains;
    uint16_t pixels;
    uint8_t type;
    int listItem;
    float gain;
    float offset;
    float extOffset;
    float extOffsetNarrow;  // with "1.7" in the detector text
    uint16_t stopPixel;
    std::vector<SlitSmoothing> smoothing;
};
// The first rule that matches the detector text; nullptr when none does.
const DetectorRule *MatchDetectorRule(const QString &detectorText);
// The rule's external offset for the detector text.
float RuleExtOffset(const DetectorRule &rule, const QString &detectorText);
// Smoothing pixels for the slit text; 0 for a slit the rule does not list, an empty text,
// "geen" or a text that is no integer.
int RuleSmoothing(const DetectorRule &rule, const QString &slitText);

// The bench information file beside a chosen configuration file: in the folder "data " + the
// first 9 characters of its name, named by the first 7 characters + ".ini".
QString BenchInfoFileFor(const QString &configPath);
// The message when that file is missing.
QString MissingBenchInfoMessage(const QString &infoPath);
// One message per non-digit of the serial and one for a length other than 7; none for a good
// serial.
QStringList SerialFaults(const QString &serial);
// The tests of the test status (character 16 first cold, 20 warm, 24 second cold) not done, as
// the error dialog names them: " 1eKoud", " Warm", " 2eKoud".
QString MissingTests(const QString &testStatus);

// Reads a bench's information file into BenchInfo, replacing it: lines 1 to 29, then for a
// serial that passes the checks lines 30 to 37 (or their defaults for older benches). Shows the
// serial messages and, when tests are missing, the error dialog; when all three are done marks
// the bench finished (character 32). Throws platform::EInOutError when lines 1 to 29 cannot be
// read.
void ReadBenchInfo(const QString &infoPath);

// Term i (0 to 4) of channel 0's wavelength fit as a typed field's value: a 4-byte float of the
// packed configuration, written as typed.
core::FieldValue WavelengthFitField(std::size_t i);
kit::FieldRule ConfigRealRule();

} // namespace service
