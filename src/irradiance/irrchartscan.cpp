// The irradiance chart window's live view: each scan evaluated, its graph and the photometric,
// colour and peak values shown.
#include "irradiance/TirrchartF.h"

#include "core/settings/typedfields.h"
#include "irradiance/TirrSettingsForm.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "state/cie/radiometry.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/wavelength.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <exception>
#include <span>

namespace irradiance {

using core::global;

// Returns true and sets value when the text passes PointSourceRule. Otherwise it returns false and
// leaves value alone. reported keeps the last rejected text: the message shows once per distinct
// bad text and is reset when a good text arrives.
bool TirrchartF::readEmitEdit(QLineEdit *edit, double &value, QString &reported)
{
    const QString text = edit->text();
    const kit::TypedValue typed = kit::ReadTyped(text, PointSourceRule());
    if (typed.taken()) {
        value = typed.value;
        reported.clear();
        return true;
    }
    // Read at every scan: told once until the text changes, the last value taken in use.
    if (text != reported) {
        reported = text;
        core::TellTyped(typed, edit, false);
    }
    return false;
}

// A text that PointSourceRule's sibling, RadioRangeRule, rejects gives no value, so callers skip
// the peak or the save.
std::optional<double> TirrchartF::peakEnd(const QLineEdit *edit)
{
    const kit::TypedValue typed = kit::ReadTyped(edit->text(), RadioRangeRule());
    return typed.taken() ? std::optional<double>(typed.value) : std::nullopt;
}

void TirrchartF::readEmitEdits(bool steradians)
{
    // The results are not checked: a rejected text leaves irrChart's previous value in use for
    // this scan.
    readEmitEdit(edtEmitdistance, irrChart.EmitDistance, m_badDistance);
    if (steradians)
        readEmitEdit(edtEmitSteradians, irrChart.EmitSteradians, m_badSteradians);
}

// One scan of the chart channel. The widgets' visibility decides what is done: only the edits that
// some visible unit or line needs are read. Then the evaluation runs once, the graphs and line
// values are filled from its arrays, and photometry, colour and peak follow, all from the same
// result.
void TirrchartF::ProcessIrradianceChartScan(uint8_t ch)
{
    const core::Global &g = global;
    const bool counts = !ChartCounts->isHidden();
    const bool graph = !ChartWatts->isHidden();
    const bool lines = !gbradio->isHidden();

    // The point source's edits, once per scan and only when the unit or a line uses them.
    bool distance = false, steradians = false;
    // Codes 8 to 11 need the distance, and 10 and 11 also need the solid angle. For example, a
    // graph unit of 9 and one line of 11 read both edits.
    auto uses = [&](int16_t code) {
        distance = distance || (code >= 8 && code <= 11);
        steradians = steradians || code == 10 || code == 11;
    };
    if (graph)
        uses(irrChart.IrrChartUnit);
    if (lines)
        for (const radioparamrecord &r : irrChart.RadioParams)
            uses(r.quantity);
    const bool photo = !gbPhoto->isHidden();
    const bool insideSphere = setup().sphere && irrSettingsForm->chkLumen3->isChecked();
    if (photo) {
        // The flux (e) needs distance and solid angle unless the source is inside the sphere; the
        // luminous intensity needs the distance only.
        if (!lblPhotoLumene1->isHidden() && !insideSphere)
            distance = steradians = true;
        if (!lblPhotoCandela1->isHidden())
            distance = true;
    }
    if (distance)
        readEmitEdits(steradians);

    IrradianceEvaluation::Request rq;
    rq.ch = ch;
    rq.unit = irrChart.IrrChartUnit;
    rq.distance = irrChart.EmitDistance;
    rq.steradians = irrChart.EmitSteradians;
    rq.graph = graph;
    rq.lines = lines;
    m_eval.run(rq, irrChart.RadioParams);
    const int first = m_eval.first;
    // With no channel pixels (last below first, as with the defaults 0 and -1), n is 0 and every
    // span below is empty.
    const std::size_t n = m_eval.last >= first ? static_cast<std::size_t>(m_eval.last - first + 1) : 0;
    // All the evaluation's arrays are indexed by pixel, so each span starts at the channel's first
    // pixel.
    const std::span<const double> wl(m_eval.WL.data() + first, n);

    if (counts)
        Series5->setData(wl, std::span<const double>(g.ScopeData[ch].data() + first, n));
    lblSaturated->setVisible(g.ChannelSaturated[ch]);

    if (graph) {
        Series4->setData(wl, std::span<const double>(m_eval.V.data() + first, n));
        ChartWatts->leftAxis().setLabelFormat(ChartWattsLabelFormat(ChartWatts->leftAxis().maximum()));
    } else {
        // A hidden graph drops its series, so it does not show an old scan when it is shown again.
        Series4->clear();
    }

    if (lines)
        for (int i = 0; i < RadioLineCount; ++i)
            if (irrChart.RadioParams[i].quantity != core::RadioNone)
                lblRadioC[i]->setText(QStringLiteral("=  ") + kit::FormatValue(m_eval.values[i]));

    if (photo)
        showPhotometry(insideSphere);
    if (!gbcolor->isHidden() || !Chart1->isHidden())
        showColour();
    if (!gbPeak->isHidden())
        showPeak(ch, graph);
}

// Fills each visible photometric label from the evaluation's wavelengths and irradiance, all into
// the one value the lambda prints. Flux (r), and flux (e) inside a sphere, use the fibre's
// entrance area; the others use the point source's distance.
void TirrchartF::showPhotometry(bool insideSphere)
{
    const double *wl = m_eval.WL.data();
    const double *e = m_eval.E.data();
    const double r = irrChart.EmitDistance;
    double value = 0;
    auto show = [&](QLabel *l, const char *caption) {
        l->setText(QLatin1String(caption) + kit::FormatValue(value));
    };
    if (!lblPhotoLux1->isHidden()) {
        cie::Photo_GetLux(wl, e, 0, value);
        show(lblPhotoLux1, "Illuminance        = ");
    }
    if (!lblPhotoLumenr1->isHidden()) {
        cie::Photo_GetReceivedLumen(wl, e, 0, m_eval.areaM2, value);
        show(lblPhotoLumenr1, "Luminous Flux (r)  = ");
    }
    if (!lblPhotoLumene1->isHidden()) {
        if (insideSphere)
            cie::LED_GetIlluminance(wl, e, 0, m_eval.areaM2, value);
        else
            cie::Photo_CalcIlluminance(wl, e, 0, r, irrChart.EmitSteradians, value);
        show(lblPhotoLumene1, "Luminous Flux (e)  = ");
    }
    if (!lblPhotoCandela1->isHidden()) {
        cie::Photo_GetLuminousIntensity(wl, e, 0, r, value);
        show(lblPhotoCandela1, "Luminous Intensity = ");
    }
}

void TirrchartF::showColour()
{
    // The first observer item gives byte 0; any other item gives 1.
    const auto observer = static_cast<uint8_t>(irrSettingsForm->rgobserver->itemIndex() == 0 ? 0 : 1);
    // The dominant wavelength is wanted wherever the patch may be painted.
    const IrradianceEvaluation::Colour c = m_eval.colour(observer, true);
    const bool labels = !gbcolor->isHidden();
    // Writes only while the colour box is shown and the label is visible. The precision is 7,
    // except 5 for the CRI.
    auto fixed = [labels](QLabel *l, const char *caption, double value, int decimals, int precision = 7) {
        if (labels && !l->isHidden())
            l->setText(QLatin1String(caption) + kit::FloatToStrF(value, kit::FloatFormat::Fixed, precision, decimals));
    };
    fixed(lblDW, "DW     = ", c.dw, 3);
    fixed(lblCDW, "CDW    = ", c.cdw, 3);
    fixed(lblPurity, "Purity = ", 100 * c.purity, 2);
    fixed(lblsmallx, "x = ", c.x, 3);
    fixed(lblsmally, "y = ", c.y, 3);
    fixed(lblsmallz, "z = ", c.z, 3);
    fixed(lblBigX, "X = ", c.X, 3);
    fixed(lblBigY, "Y = ", c.Y, 3);
    fixed(lblBigZ, "Z = ", c.Z, 3);
    fixed(lblu, "u = ", c.u, 3);
    fixed(lblv, "v = ", c.v, 3);
    fixed(lblCT, "ct = ", c.ct, 1);
    fixed(lblCRI, "CRI = ", c.cri, 1, 5);

    // The same 0.01 limit under which colour() gives no dominant wavelength; below it, the patch
    // colour is black.
    const bool inLocus = c.x > 0.01 && c.y > 0.01;
    const QColor colour = inLocus ? SampleColour(c.x, c.y, c.dw, c.purity) : QColor(Qt::black);
    auto paint = [&] {
        QPalette palette = Panel1->palette();
        palette.setColor(QPalette::Window, colour);
        Panel1->setPalette(palette);
    };
    // The status is copied so that a point outside the locus can force it to -1, which hides the
    // patch.
    int16_t s = c.s;
    if (!Chart1->isHidden()) {
        Series2->clear();
        // The line runs from (1/3, 1/3) to the sample's chromaticity.
        Series2->add(1.0 / 3, 1.0 / 3, Qt::black);
        Series2->add(c.x, c.y, Qt::black);
        Series3->clear();
        if (inLocus) {
            Series3->setColor(colour);
            paint();
            Series3->add(1.0 / 3, 1.0 / 3, colour);
            Series3->add(c.x, c.y, colour);
            // A third point extends the line to the locus or to the purples; it is added only when
            // DominantLineEnd finds an end.
            if (const std::optional<QPointF> end = DominantLineEnd(observer, c.x, c.y, c.dw))
                Series3->add(end->x(), end->y(), colour);
        } else {
            s = -1;
        }
        Panel1->setVisible(s >= 0);
        Label1->setText(s < 0 ? QStringLiteral(" x,y outside locus") : QStringLiteral("Sample Color:"));
    } else if (s >= 0) {
        Panel1->show();
        Label1->setText(QStringLiteral("Sample Color:"));
        paint();
    }
}

void TirrchartF::showPeak(uint8_t ch, bool graph)
{
    // No channel pixels, so there is no range to search.
    if (m_eval.last < m_eval.first)
        return;
    // A range edit that holds no number gives no peak values this scan.
    const std::optional<double> from = peakEnd(edtFromPeak);
    const std::optional<double> to = peakEnd(edtToPeak);
    if (!from || !to)
        return;
    try {
        // The range is clamped to the channel's wavelengths; for example, 380..800 on a channel
        // spanning 350..750 becomes 380..750.
        const double a = std::max(*from, m_eval.WL[m_eval.first]);
        const double b = std::min(*to, m_eval.WL[m_eval.last]);
        // The rounded pixels serve only to choose the step count for the peak call.
        const auto p1 = static_cast<int>(kit::Round(core::WavelengthToPixel(ch, a)));
        const auto p2 = static_cast<int>(kit::Round(core::WavelengthToPixel(ch, b)));
        // While the graph is shown, the peak is sought in the graph's unit (V); otherwise it is
        // sought in the irradiance (E).
        const IrradianceEvaluation::Peak p = m_eval.peak(graph ? m_eval.V : m_eval.E, a, b, PeakSteps(p1, p2));
        const std::pair<QLabel *, QLabel *> labels[] = {
            {lblFWHM, lblFWHMValue}, {lblCWL, lblCWLnmValue}, {lblIntCWL, lblCWLIntensity},
            {lblPeakWL, lblPeaknmValue}, {lblIntPeak, lblPeakIntensity}, {lblCentroid, lblCentroidnmValue},
            {lblIntCentroid, lblCentroidIntensity}};
        // The values are in the same order as the label pairs above.
        const double values[] = {p.fwhm, p.centreNm, p.centreValue, p.peakNm, p.peakValue, p.centroidNm, p.centroidValue};
        for (std::size_t i = 0; i < std::size(values); ++i)
            if (!labels[i].first->isHidden())
                labels[i].second->setText(QStringLiteral("= ") + kit::FormatValue(values[i]));
        if (!lblIntCWL->isHidden() || !lblIntPeak->isHidden() || !lblIntCentroid->isHidden())
            lblUnitIntensity->setText(QStringLiteral("* = unit ") +
                                      (graph ? ChartComboBox->currentText().mid(18, 40) : QStringLiteral("\u00B5Watt/cm\u00B2")));
        else
            lblUnitIntensity->clear();
    } catch (const std::exception &) {
        // The peak search failed: no peak values this scan.
    }
}

} // namespace irradiance
