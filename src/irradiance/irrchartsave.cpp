// The irradiance chart window's "Save Data": the results block, the saved spectrum and picture.
#include "irradiance/TirrchartF.h"

#include "core/acquisition/startstop.h"
#include "files/commentfiles.h"
#include "files/spectrumfile70.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irrchartsettings.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/jpeg.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

namespace irradiance {

using core::global;

// Builds the lines that one save appends to the results file. These are a blank line, a header
// with serial number, channel, date and time, the detector and its diameter, the smoothing, where
// the spectrum and picture went, and the comment. Then follows one section for each visible group
// box, copied from its labels' current texts. A blank line closes the block.
QStringList TirrchartF::resultsBlock(int ch, const QString &irrName, const QString &jpgName, bool spectrum,
                                     bool picture, const QString &comment) const
{
    const core::Global &g = global;
    const TirrSettingsForm &f = *irrSettingsForm;
    const QDateTime now = kit::Now();
    QStringList lines;
    lines << QString()
          << QStringLiteral("Spectrometer: ") + g.SerialText + QStringLiteral("  Channel: ") + g.ChannelNames[ch] +
                 QStringLiteral("   ") + kit::DateToStr(now.date()) + QStringLiteral("   ") + kit::TimeToStr(now.time());
    const QString d = QString::number(g.FiberDiameter[ch]);
    // Radio item 1 of the detector type selects the sphere wording, and item 0 of rgOrbicel
    // selects "source inside".
    if (f.rgDetectorType->itemIndex() != 1) {
        lines << QStringLiteral("DetectorType: Diffrel or Fiber")
              << QStringLiteral("Diameter Diffrel or Fiber: ") + d + QStringLiteral(" micron");
    } else if (f.rgOrbicel->itemIndex() == 0) {
        lines << QStringLiteral("DetectorType: Orbicel, source inside sphere")
              << QStringLiteral("Diameter sampleport Orbicel: ") + d + QStringLiteral(" micron");
    } else {
        lines << QStringLiteral("Diameter sampleport Orbicel: ") + d + QStringLiteral(" micron")
              << QStringLiteral("DetectorType: Orbicel, source outside sphere");
    }
    lines << QStringLiteral("Smoothing parameter: ") + QString::number(g.SmoothingPixels[ch]);
    QString name, unit;
    // The graph unit's code is named the same way as a line's quantity, and this text is appended
    // to both file entries.
    core::RadioParamName(irrChart.IrrChartUnit, name);
    core::RadioParamUnit(irrChart.IrrChartUnit, unit);
    const QString intensity = QStringLiteral(", Intensity in: ") + name + QStringLiteral(" ") + unit;
    lines << (spectrum ? QStringLiteral("Irradiance Spectrum saved to: ") + irrName + intensity
                       : QStringLiteral("Irradiance Spectrum saved to: not saved"));
    lines << (picture ? QStringLiteral("Irradiance Chart saved to: ") + jpgName + intensity
                      : QStringLiteral("Irradiance Chart not saved to jpg"));
    lines << QStringLiteral("User comments: ") + comment << QStringLiteral("********** Measurement results:**********");

    // Only labels that are not hidden are copied, so a row switched off in the window is absent
    // from the block.
    auto add = [&lines](const QLabel *l, const QString &suffix = {}) {
        if (!l->isHidden())
            lines << l->text() + suffix;
    };
    const QString distance = edtEmitdistance->text();
    const QString steradians = edtEmitSteradians->text();
    if (!gbcolor->isHidden()) {
        lines << QStringLiteral("********** Colorimetry");
        add(lblDW, QStringLiteral("nm"));
        add(lblCDW, QStringLiteral("nm"));
        add(lblPurity, QStringLiteral("%"));
        for (const QLabel *l : {lblsmallx, lblsmally, lblsmallz, lblBigX, lblBigY, lblBigZ, lblu, lblv})
            add(l);
        add(lblCT, QStringLiteral(" Kelvin"));
        add(lblCRI);
    }
    if (!gbPhoto->isHidden()) {
        lines << QStringLiteral("********** Photometry");
        add(lblPhotoLux1, QStringLiteral(" [Lux]"));
        add(lblPhotoLumenr1, QStringLiteral(" [Lumen]"));
        // Inside a sphere with chkLumen3 checked, the flux (e) does not depend on distance or
        // solid angle, so neither is appended.
        const bool inside = f.rgOrbicel->itemIndex() == 0 && f.rgDetectorType->itemIndex() == 1 && f.chkLumen3->isChecked();
        add(lblPhotoLumene1, inside ? QStringLiteral(" [Lumen]")
                                    : QStringLiteral(" [Lumen]   ") + distance + QStringLiteral(" [m],   ") + steradians +
                                          QStringLiteral(" [sr]"));
        add(lblPhotoCandela1, QStringLiteral(" [Candela]   ") + distance + QStringLiteral(" [m]"));
    }
    if (!gbradio->isHidden()) {
        lines << QStringLiteral("********** Radiometry");
        for (int i = 0; i < RadioLineCount; ++i) {
            const radioparamrecord &r = irrChart.RadioParams[i];
            if (r.quantity < 0)
                continue;
            QString line;
            core::RadioParamName(r.quantity, line);
            line += QStringLiteral(" from ") + kit::FixedText(r.From, 2) + QStringLiteral(" to ") + kit::FixedText(r.To, 2) +
                    QStringLiteral(" nm ") + lblRadioC[i]->text() + QStringLiteral(" ") + r.unit;
            // Codes 8 and 9 get the distance, and codes 10 and 11 the distance and solid angle.
            // These are the same codes for which ProcessIrradianceChartScan reads the edits.
            if (r.quantity == 8 || r.quantity == 9)
                line += QStringLiteral("   ") + distance + QStringLiteral(" [m]");
            else if (r.quantity == 10 || r.quantity == 11)
                line += QStringLiteral("   ") + distance + QStringLiteral(" [m],   ") + steradians + QStringLiteral(" [sr]");
            lines << line;
        }
    }
    if (!gbPeak->isHidden()) {
        lines << QStringLiteral("********** Peak Measurements from ") + edtFromPeak->text() + QStringLiteral(" to ") +
                     edtToPeak->text() + QStringLiteral(" nm");
        // showPeak writes this label as "* = unit " followed by the unit text. That prefix is nine
        // characters long, so mid(9, 40) keeps up to 40 characters of the unit.
        const QString note = lblUnitIntensity->text().mid(9, 40);
        const struct {
            const QLabel *caption;
            const char *text;
            const QLabel *value;
            QString suffix;
        } peak[] = {{lblFWHM, "Full Width Half Max   ", lblFWHMValue, QStringLiteral(" [nm]")},
                    {lblCWL, "Center Wavelength     ", lblCWLnmValue, QStringLiteral(" [nm]")},
                    {lblIntCWL, "Intensity at CWL      ", lblCWLIntensity, QStringLiteral(" ") + note},
                    {lblPeakWL, "Peak Wavelength       ", lblPeaknmValue, QStringLiteral(" [nm]")},
                    {lblIntPeak, "Intensity at Peak     ", lblPeakIntensity, QStringLiteral(" ") + note},
                    {lblCentroid, "Centroid Wavelength   ", lblCentroidnmValue, QStringLiteral(" [nm]")},
                    {lblIntCentroid, "Intensity at Centroid ", lblCentroidIntensity, QStringLiteral(" ") + note}};
        // The fixed-width captions align the values; a row is left out when its caption label is
        // hidden.
        for (const auto &row : peak)
            if (!row.caption->isHidden())
                lines << QLatin1String(row.text) + row.value->text() + row.suffix;
    }
    lines << QString();
    return lines;
}

// Writes the channel's spectrum as a V70 file with three values per pixel from StartPixel to
// StopPixel: the scope counts, the intensity calibration and the dark counts. The irradiance
// trailer fields follow. The comment goes beside it into a file of the same folder and base name
// with ".ICM".
void TirrchartF::writeIrrFile(const QString &fileName, int ch, const QString &comment, int16_t unit) const
{
    const auto channel = static_cast<int16_t>(ch);
    files::SpectrumFileV70 f = files::BuildChannelBlock(fileName, channel, files::TakeSaveReadings(channel));
    const core::MeasConfig &m = core::ScanConfig(ch);
    // With HighResAdc set, the scope and dark counts are stored at a quarter of their value.
    const double k = global.HighResAdc ? 0.25 : 1.0;
    f.Mode = core::ModeIrradiance;
    f.Averages = m.NrOfAverages;
    f.ValuesPerPixel = 3;
    f.Data.clear();
    for (int p = f.StartPixel; p <= f.StopPixel; ++p) {
        const auto i = static_cast<std::size_t>(p);
        f.Data.push_back(static_cast<float>(global.ScopeData[ch][i] * k));
        // A calibration shorter than the pixel range stores 0 for the pixels past its end.
        f.Data.push_back(i < global.IntensityCalibration[ch].size() ? global.IntensityCalibration[ch][i] : 0.0f);
        f.Data.push_back(static_cast<float>(global.DarkData[ch][i] * k));
    }
    f.IrradianceTrailer = true;
    f.ColorTemperature = static_cast<float>(-global.ColorTemperature);
    f.CalibrationTime = global.IntCalIntegrationTime[ch];
    f.Unit = unit;
    f.Distance = static_cast<float>(irrChart.EmitDistance);
    f.Steradians = static_cast<float>(irrChart.EmitSteradians);
    f.FiberDiameter = global.FiberDiameter[ch];
    f.DetectorType = static_cast<uint8_t>(irrSettingsForm->rgDetectorType->itemIndex() == 1 ? 1 : 0);
    kit::BinaryWriter out;
    files::WriteSpectrumFileV70(out, f);
    out.commit(fileName);
    // completeBaseName drops only the last suffix; for example, "a/RES0001.IRR" gives
    // "a/RES0001.ICM".
    kit::WriteFileBytes(QFileInfo(fileName).path() + QLatin1Char('/') + QFileInfo(fileName).completeBaseName() +
                            QStringLiteral(".ICM"),
                        kit::ToWindows1252(comment));
}

// During the grab, a plain label showing the combo box's text takes the box's place, so the
// picture shows the unit without the drop-down. Both widgets are put back before the JPEG is
// encoded at quality 90.
void TirrchartF::savePicture(const QString &fileName)
{
    lblPrintUnit->setText(ChartComboBox->currentText());
    lblPrintUnit->move(4, lblPrintUnit->y());
    lblPrintUnit->show();
    ChartComboBox->hide();
    const QImage image = grab().toImage();
    lblPrintUnit->hide();
    ChartComboBox->show();
    kit::WriteFileBytes(fileName, platform::EncodeJpeg(image, 90));
}

// Saves the current results: an invalid channel is only reported. A running measurement is stopped
// by StartStopbuttonClick(false), and the same call is made again only after a save that did not
// throw.
void TirrchartF::btnSaveClick()
{
    core::Global &g = global;
    const int ch = chartChannel();
    if (!validChannel(ch)) {
        platform::MessageDlg(QStringLiteral("Save Data needs the irradiance chart's channel: choose one on the page "
                                            "\"Irradiance Chart\" of the irradiance settings."),
                             platform::MsgDlgType::Error, platform::mbOK);
        return;
    }
    const bool wasMeasuring = g.Measuring;
    if (wasMeasuring)
        core::StartStopbuttonClick(false);
    try {
        const QString results = g.IrrResultsFile;
        // The header is written only when the results file does not exist yet, so every later save
        // just appends a block.
        if (!kit::FileExists(results))
            WriteResultsHeader(results);
        if (g.SatLogToFile && g.SaturationSetting > 0 && g.ChannelSaturated[ch]) {
            // The log takes the results name up to its last dot plus ".sat"; for example,
            // "RES.TXT" gives "RES.sat". A name without a dot gets ".sat" added to the whole name,
            // because left(-1) returns the whole string.
            const QString log = results.left(results.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".sat");
            if (!kit::FileExists(log))
                kit::WriteTextLines(log, {QStringLiteral("Saturation detection file "), QString()});
            files::AddSaturationLogLine(log, static_cast<uint8_t>(ch));
        }
        QString comment;
        // A cancelled query saves with an empty comment; it does not cancel the save.
        if (!platform::InputQuery(QStringLiteral("Comments"), QStringLiteral("Comments to save with this measurement:"),
                                  comment))
            comment.clear();
        const TirrSettingsForm &f = *irrSettingsForm;
        const bool spectrum = f.chkSaveIrrSpectrum->isChecked();
        const bool picture = f.chkSaveToJPG->isChecked();
        // Both names are taken before anything is written, and each extension is numbered on its
        // own. The block names them even when the checkboxes leave them unsaved.
        const QString irrName = NextNumberedFileName(results, QStringLiteral(".IRR"));
        const QString jpgName = NextNumberedFileName(results, QStringLiteral(".JPG"));
        // Appended by rewriting the file whole: a failed write leaves it as it was.
        QByteArray bytes = kit::ReadFileBytes(results);
        for (const QString &line : resultsBlock(ch, irrName, jpgName, spectrum, picture, comment))
            bytes += kit::ToWindows1252(line) + "\r\n";
        kit::WriteFileBytes(results, bytes);
        if (spectrum)
            writeIrrFile(irrName, ch, comment, ChartWatts->isHidden() ? int16_t(0) : irrChart.IrrChartUnit);
        if (picture)
            savePicture(jpgName);
    } catch (...) {
        // The measurement stays stopped; the button says so.
        showRunState();
        throw;
    }
    if (wasMeasuring)
        core::StartStopbuttonClick(false);
    showRunState();
}

} // namespace irradiance
