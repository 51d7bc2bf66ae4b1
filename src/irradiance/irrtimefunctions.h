#pragma once
// What the time-series page of the irradiance settings shows of an irradiance time function and
// takes back from it, without the widgets: the item lists of the radiometric and photometric
// groups, the selections a parameter code shows, the code the selections store, the geometry of
// the hardware choices; and the output settings the page and the set-up wizard share.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace irradiance {

// The radiometric and photometric lists: all quantities, or those of a source inside the sphere.
enum class IrrTimeLists { Full, Inside };

QStringList IrrTimeRadioItems(IrrTimeLists lists);
QStringList IrrTimePhotoItems(IrrTimeLists lists);

// Selected item indexes of the three parameter groups, -1 for none.
struct IrrTimeSelections {
    int colour = -1;
    int radio = -1;
    int photo = -1;
    bool operator==(const IrrTimeSelections &) const = default;
};

// The radiometric and photometric selections once the lists change from one kind to the other
// (the colour selection is kept as it is).
IrrTimeSelections CarryOverSelections(IrrTimeLists from, IrrTimeLists to, IrrTimeSelections selections);

// The lists a function of this geometry is shown with.
IrrTimeLists ListsForGeometry(uint8_t geometry);
// The selections that show a parameter code; the lists are those of the geometry.
IrrTimeSelections SelectionsForCode(int16_t code, uint8_t geometry);
// The code that the selections store: -1 when disabled; then colour, radiometric, photometric in
// this order; oldCode when nothing is selected.
int16_t CodeForSelections(bool disabled, const IrrTimeSelections &selections, bool sourceInside, int16_t oldCode);

// The hardware group's choices: detector 0 "Diffrel or Fiber", 1 "Orbicel"; sphere 0 "Source
// inside Sphere", 1 "Source outside Sphere".
struct IrrTimeHardware {
    int detector = 0;
    int sphere = 1;
    bool operator==(const IrrTimeHardware &) const = default;
};
uint8_t GeometryForHardware(const IrrTimeHardware &hardware);
// Geometries outside 0..2 show as 0.
IrrTimeHardware HardwareForGeometry(uint8_t geometry);

// --- the output settings of the page and of the wizard ---
// "Change Output File...": the save dialog of the output file; IrrTimeOutputFile is the name
// chosen, ".dat" appended, unless the user keeps an existing file.
void ChangeIrrTimeOutputFile();

} // namespace irradiance
