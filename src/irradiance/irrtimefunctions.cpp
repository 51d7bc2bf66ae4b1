/*
 * Converts the irradiance time function's selections between two sets of lists: the full
 * radiometric and photometric lists, and the short "Inside" lists used for geometry 2. Selections
 * are also turned into a stored int16 code and back. Geometry is derived from the detector and
 * sphere choices and back. The file also lets the user pick the .dat output file, kept in
 * global.IrrTimeOutputFile.
 */
#include "irradiance/irrtimefunctions.h"

#include "core/settings/outputfolder.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

#include <QFileInfo>

namespace irradiance {

using core::global;

namespace {

constexpr int kFullRadioItems = 12;
// The Inside radio list holds the last two full items in the same order, starting at this index.
constexpr int kFirstEmittedRadio = 10;  // "µWatt (e)" of the full list
constexpr int kLumenEmitted = 2;        // "Lumen (e)" of the full list

} // namespace

QStringList IrrTimeRadioItems(IrrTimeLists lists)
{
    if (lists == IrrTimeLists::Inside)
        return {QStringLiteral("µWatt (e)"), QStringLiteral("µJoule (e)")};
    return {QStringLiteral("µWatt/cm²"), QStringLiteral("µWatt (r)"), QStringLiteral("µJoule/cm²"),
            QStringLiteral("µJoule (r)"), QStringLiteral("µMol/s.m²"), QStringLiteral("µMol/s"),
            QStringLiteral("µMol/m²"),   QStringLiteral("µMol"),      QStringLiteral("µWatt/sr"),
            QStringLiteral("µJoule/sr"), QStringLiteral("µWatt (e)"), QStringLiteral("µJoule (e)")};
}

QStringList IrrTimePhotoItems(IrrTimeLists lists)
{
    if (lists == IrrTimeLists::Inside)
        return {QStringLiteral("Lumen (e)")};
    return {QStringLiteral("Lux"), QStringLiteral("Lumen (r)"), QStringLiteral("Lumen (e)"), QStringLiteral("Candela")};
}

// A value of -1 means nothing is selected and is never changed. For example, Inside radio 1
// ("µJoule (e)") becomes full item 11. Full item 11 becomes Inside item 1, and every other full
// item becomes 0. Photo selections map to "Lumen (e)", which is index 2 in the full list and 0 in
// the Inside list.
IrrTimeSelections CarryOverSelections(IrrTimeLists from, IrrTimeLists to, IrrTimeSelections s)
{
    if (from == to)
        return s;
    if (to == IrrTimeLists::Full) {
        if (s.radio >= 0)
            s.radio += kFirstEmittedRadio;
        if (s.photo >= 0)
            s.photo = kLumenEmitted;
    } else {
        if (s.radio >= 0)
            s.radio = s.radio == kFullRadioItems - 1 ? 1 : 0;
        if (s.photo >= 0)
            s.photo = 0;
    }
    return s;
}

IrrTimeLists ListsForGeometry(uint8_t geometry)
{
    return geometry == 2 ? IrrTimeLists::Inside : IrrTimeLists::Full;
}

// Code ranges: 0 to 12 set the colour, 20 to 31 set the full radio item, 30 and 31 the Inside
// radio, 40 to 43 the full photo item, and 42 the Inside photo. For example, code 31 gives radio 1
// for geometry 2 and radio 11 otherwise.
IrrTimeSelections SelectionsForCode(int16_t code, uint8_t geometry)
{
    const bool inside = geometry == 2;
    IrrTimeSelections s;
    if (code >= 0 && code <= 12)
        s.colour = code;
    if (inside && (code == 30 || code == 31))
        s.radio = code - 30;
    else if (!inside && code >= 20 && code <= 31)
        s.radio = code - 20;
    if (inside && code == 42)
        s.photo = 0;
    else if (!inside && code >= 40 && code <= 43)
        s.photo = code - 40;
    return s;
}

// Colour comes first, then radio, then photo. For example, Inside radio 1 gives code 31, and full
// photo 3 gives 43. When disabled the code is -1, and with nothing selected the old code is kept.
int16_t CodeForSelections(bool disabled, const IrrTimeSelections &s, bool sourceInside, int16_t oldCode)
{
    if (disabled)
        return -1;
    if (s.colour >= 0)
        return static_cast<int16_t>(s.colour);
    if (s.radio >= 0)
        return static_cast<int16_t>(s.radio + (sourceInside ? 30 : 20));
    if (s.photo >= 0)
        return static_cast<int16_t>(s.photo + (sourceInside ? 42 : 40));
    return oldCode;
}

uint8_t GeometryForHardware(const IrrTimeHardware &h)
{
    if (h.detector == 0)
        return 0;
    // A detector other than 0 gives geometry 1 only when sphere is 1, and geometry 2 otherwise.
    return h.sphere == 1 ? 1 : 2;
}

IrrTimeHardware HardwareForGeometry(uint8_t geometry)
{
    switch (geometry) {
    case 1:
        return {1, 1};
    case 2:
        return {1, 0};
    // Geometry 0 and any value other than 1 or 2 get the same hardware.
    default:
        return {0, 1};
    }
}

void ChangeIrrTimeOutputFile()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter Irradiance vs Time Output Filename");
    options.filter = QStringLiteral("History Channel Output File|*.dat");
    options.requiredExt = QStringLiteral("dat");
    options.dir = core::StartFolderOf(global.IrrTimeOutputFile);
    options.fileName = QFileInfo(global.IrrTimeOutputFile).fileName();
    const QString name = platform::SaveFileDialog(options);
    if (name.isEmpty())
        return;
    // A cancelled dialog or a declined overwrite leaves the current output file unchanged.
    if (!kit::MayOverwrite(name))
        return;
    global.IrrTimeOutputFile = name;
}

} // namespace irradiance
