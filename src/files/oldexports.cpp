#include "files/oldexports.h"

#include "files/channeltable.h"
#include "files/oldspectrumfiles.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "files/textexport.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "state/global.h"

#include <optional>

namespace files {

namespace {

using core::global;

void inform(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Information, platform::mbOK);
}

// The rows of a file: version 60 over its pixel range with the wavelengths of its own polynomial;
// versions 50 and 40 with the wavelengths of their channel, version 40 without its last pixel
// and without the custom reflectance factor.
ChannelTable tableOf(const OldSpectrumFile &f, const QString &fileName)
{
    const bool own = f.Version == 60;
    if (!own && core::RowPixels(f.Channel, global.WavelengthData) <= f.StopPixel)
        RefuseSpectrumFile(fileName, QStringLiteral("channel %1 is not in use, so the wavelengths of its %2 pixels "
                                                    "are not known")
                                         .arg(f.Channel)
                                         .arg(f.StopPixel + 1));
    ChannelTable t;
    t.Mode = f.Mode;
    t.Channel = f.Channel;
    t.Tile = f.Version != 40;
    t.TimeRatio = f.TimeRatio;
    t.Start = f.StartPixel;
    t.Stop = f.Version == 40 ? f.StopPixel - 1 : f.StopPixel;
    const std::vector<double> *channelWavelengths =
        own ? nullptr : &global.WavelengthData[static_cast<std::size_t>(f.Channel)];
    for (std::size_t i = 0; i < f.Sample.size(); ++i) {
        const int p = f.StartPixel + static_cast<int>(i);
        const auto at = static_cast<std::size_t>(p);
        t.Sample[at] = f.Sample[i];
        t.Second[at] = f.Second[i];
        t.Dark[at] = f.Dark[i];
        t.Wavelength[at] = own ? static_cast<float>(BlockWavelength(f.Coefficients, p)) : (*channelWavelengths)[at];
        t.Table[at] = static_cast<float>(t.Wavelength[at]);
    }
    t.readComment(fileName);
    return t;
}

// Header lines 1 to 5: the settings as integers; version 40 has the fibre or slit width where
// the others have the smoothing pixels, and only version 60 knows its serial number.
QStringList oldHeaderLines(const OldSpectrumFile &f, const ChannelTable &t)
{
    QString serialLine;
    if (f.Version == 60) {
        const qsizetype zero = f.SerialNumber.indexOf('\0');
        serialLine = QStringLiteral("Data measured with spectrometer serial number: ") +
                     platform::FromWindows1252(zero < 0 ? f.SerialNumber : f.SerialNumber.left(zero));
    }
    return {t.Comment, IntegrationTimeLine(QString::number(f.IntegrationTime)), AveragesLine(f.Averages),
            f.Version == 40 ? QStringLiteral("Fiber/Slit: ") + QString::number(f.Smoothing) + QStringLiteral("micron")
                            : SmoothingLine(f.Smoothing),
            serialLine};
}

bool oldPhotonCounts(const OldSpectrumFile &f)
{
    return f.Version != 40 && f.Mode == core::ModeIrradiance && global.AbsoluteIrradianceFiles;
}

// Version 60 follows "IncludeHeader1"; versions 50 and 40 always have their header.
bool headerWritten(const OldSpectrumFile &f)
{
    return f.Version != 60 || AsciiHeaderChecked();
}

// Reads the file and writes its table: one row per pixel, or one per point of the grid.
void writeTable(const QString &fileName, const std::optional<EquidistantGrid> &grid)
{
    const OldSpectrumFile f = ReadOldSpectrumLayout(fileName);
    const ChannelTable t = tableOf(f, fileName);
    if (f.Version != 40)
        global.FileMode = f.Mode;
    const bool photons = oldPhotonCounts(f);

    ExportTable out;
    if (headerWritten(f)) {
        out.add(oldHeaderLines(f, t));
        out.add(grid ? ShortColumnHeadings(f.Mode, photons) : FullColumnHeadings(f.Mode, photons));
    }
    if (grid)
        AddGridRows(out, t, *grid, photons ? PhotonText::Fixed : PhotonText::None);
    else
        AddPixelRows(out, t, photons);
    out.commit(WithExtension(fileName, ExportExtension(f.Mode)), fileName, t.CommentFile);
}

} // namespace

void ExportAsciiOld(uint8_t, const QString &fileName)
{
    if (!IsOldSpectrumVersion(ReadOldSpectrumVersion(fileName))) {
        inform(NotAGraphicFileFormat(fileName));
        return;
    }
    writeTable(fileName, std::nullopt);
}

void ExportAsciiEquidistantOld(uint8_t, const QString &fileName)
{
    const int64_t version = ReadOldSpectrumVersion(fileName);
    if (version == 40) {
        inform(fileName + QStringLiteral(" is in Tamsolo 4 format. Export to ASCII in equidistance ") +
               QStringLiteral(" mode is possible for files that are recorded with Quintelle 5.x or later"));
        return;
    }
    if (!IsOldSpectrumVersion(version)) {
        inform(fileName + QStringLiteral(" not in Quintelle 4.x, 5.x, 6.x or 7.x format"));
        return;
    }
    writeTable(fileName,
               CheckedEquidistantGrid(global.EquiStartWavelength, global.EquiStopWavelength, global.EquiInterval));
}

} // namespace files
