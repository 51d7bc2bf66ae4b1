// The irradiance chart window: "radio.ini" and the radiometric lines, their labels and editor.
#include "irradiance/TirrchartF.h"

#include "core/settings/typedfields.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/TirrradioSetF.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace irradiance {

using core::global;

namespace {

const QString kRadioIni = QStringLiteral("radio.ini");

} // namespace

// Reads "radio.ini" into irrChart's ten lines, the two peak range edits and the point-source
// distance, solid angle and graph unit. The read callback runs ReadRadioIni first and returns a
// closure that only assigns the result, so a read that throws leaves file untouched. When a new
// file is created instead, it is built from the chart channel's first and last pixel wavelengths
// and then written.
void TirrchartF::LoadRadioIni()
{
    const int ch = chartChannel();
    // The channel is clamped into 0..MaxChannels-1 so that the index always lands on a real entry;
    // for example, a channel of -1 reads channel 0's pixel range.
    const core::MeasConfig &m = global.MeasConfigs[std::clamp(ch, 0, core::MaxChannels - 1)];
    const double wStart = waveAt(m.StartPixel);
    const double wStop = waveAt(m.StopPixel);
    RadioFile file;
    bool created = false;
    core::LoadSettingsFile(
        kRadioIni, [&file](const QString &path) { return [&file, read = ReadRadioIni(path)] { file = read; }; },
        [&] {
            file = DefaultRadioFile(wStart, wStop);
            created = true;
        },
        [&file] { WriteRadioIni(core::SettingsPath(kRadioIni), file); }, core::DamagedSettings::Replace);
    for (int i = 0; i < RadioLineCount; ++i) {
        radioparamrecord &r = irrChart.RadioParams[i];
        r.quantity = file.quantity[i];
        // A new file leaves the names as they are.
        if (!created) {
            // The name and unit are derived from the stored code, not read from the file, so they
            // always match the quantity that was loaded.
            core::RadioParamName(r.quantity, r.name);
            core::RadioParamUnit(r.quantity, r.unit);
        }
        r.From = file.from[i];
        r.To = file.to[i];
    }
    // The peak range is kept only in these two edits, with two decimals, and not in irrChart;
    // SaveRadioIni reads it back from them.
    edtFromPeak->setText(kit::FixedText(file.peakFrom, 2));
    edtToPeak->setText(kit::FixedText(file.peakTo, 2));
    irrChart.EmitDistance = file.distance;
    irrChart.EmitSteradians = file.steradians;
    irrChart.IrrChartUnit = file.unit;
}

// Builds a RadioFile from irrChart and the peak edits, then writes the whole file. Nothing is
// written while either peak edit holds a rejected text.
void TirrchartF::SaveRadioIni()
{
    const int ch = chartChannel();
    const core::MeasConfig &m = global.MeasConfigs[std::clamp(ch, 0, core::MaxChannels - 1)];
    RadioFile file;
    // The peak edits first: a text that holds no wavelength is told and leaves the file as it was.
    for (QLineEdit *edit : {edtFromPeak, edtToPeak}) {
        const kit::TypedValue typed = kit::ReadTyped(edit->text(), RadioRangeRule());
        if (!typed.taken()) {
            core::TellTyped(typed, edit, false);
            return;
        }
    }
    // Each peak end is clamped into the channel's wavelength span. For example, 300 typed on a
    // channel whose first pixel is at 350 nm is saved as 350. The loop above has already made sure
    // that both dereferences hold a value.
    file.peakFrom = std::max(*peakEnd(edtFromPeak), waveAt(m.StartPixel));
    file.peakTo = std::min(*peakEnd(edtToPeak), waveAt(m.StopPixel));
    for (int i = 0; i < RadioLineCount; ++i) {
        const radioparamrecord &r = irrChart.RadioParams[i];
        file.quantity[i] = r.quantity;
        file.from[i] = r.From;
        file.to[i] = r.To;
    }
    file.distance = irrChart.EmitDistance;
    file.steradians = irrChart.EmitSteradians;
    file.unit = irrChart.IrrChartUnit;
    const core::UserSave userSave;
    WriteRadioIni(core::SettingsPath(kRadioIni), file);
}

// Does nothing while the settings form is missing or its radiometry box is unchecked.
// RelabelRadioLine may set a line's quantity back to None before the line's title is given.
void TirrchartF::UpdateRadioLabels()
{
    if (!irrSettingsForm || !irrSettingsForm->chkRadio->isChecked())
        return;
    const core::RadioSetup s = setup();
    for (int i = 0; i < RadioLineCount; ++i) {
        const RadioLineLabel l = RelabelRadioLine(i, irrChart.RadioParams[i], s);
        lblRadioA[i]->setText(l.title);
        lblRadioB[i]->setVisible(l.details);
        lblRadioC[i]->setVisible(l.details);
        lblRadioD[i]->setVisible(l.details);
        if (l.details) {
            lblRadioB[i]->setText(l.range);
            // The value label is emptied here; the next scan's ProcessIrradianceChartScan fills it
            // in.
            lblRadioC[i]->clear();
            lblRadioD[i]->setText(l.unit);
        }
    }
}

// Fills the line editor with the set-up's items and with the quantity of the line whose 1-based
// number the editor shows. A None line starts from the channel's full wavelength span, any other
// line from its stored range. After OK, the number is read again, because the user may have
// changed it in the dialog.
void TirrchartF::btnEditClick()
{
    TirrradioSetF &editor = *irrradioSetF;
    const core::RadioSetup s = setup();
    editor.ComboBox1->clear();
    editor.ComboBox1->addItems(LineEditorItems(s));
    const int n = editor.edtLineNr->value();
    const radioparamrecord &r = irrChart.RadioParams[n - 1];
    editor.ComboBox1->setEditText(core::RadioParamListText(r.quantity));
    const int ch = std::clamp(chartChannel(), 0, core::MaxChannels - 1);
    const core::MeasConfig &m = global.MeasConfigs[ch];
    const bool none = r.quantity == core::RadioNone;
    editor.from = none ? waveAt(m.StartPixel) : r.From;
    editor.to = none ? waveAt(m.StopPixel) : r.To;
    editor.sphere = s.sphere;
    editor.fields.show();
    if (platform::ShowModal(&editor) != platform::mrOk)
        return;
    // The line the number names when the dialog closed.
    radioparamrecord &line = irrChart.RadioParams[editor.edtLineNr->value() - 1];
    const int16_t code = core::RadioParamFromListText(editor.ComboBox1->currentText(), s.sphere);
    // RadioNoItem means the text names no list item, and the line stays as it was. Choosing None
    // changes the code, name and unit but keeps the old range. Any other code applies the dialog's
    // fields first, so from and to hold the typed values.
    if (code != core::RadioNoItem) {
        line.quantity = code;
        core::RadioParamName(code, line.name);
        core::RadioParamUnit(code, line.unit);
        if (code != core::RadioNone) {
            editor.fields.apply();
            line.From = editor.from;
            line.To = editor.to;
        }
    }
    UpdateRadioLabels();
}

// n is 1-based, as in the editor's line number.
void TirrchartF::lblRadioDblClick(int n)
{
    irrradioSetF->edtLineNr->setValue(n);
    btnEditClick();
}

bool TirrchartF::eventFilter(QObject *watched, QEvent *e)
{
    // A double click on a line's title opens the editor on that line. Returning true stops the
    // event there.
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < RadioLineCount; ++i)
            if (watched == lblRadioA[i]) {
                platform::RunHandler([this, i] { lblRadioDblClick(i + 1); });
                return true;
            }
    }
    // The edits act when they are left: Enter, or another control of the window taking the keyboard.
    if (watched == edtInttime || watched == edtAverage) {
        const auto left = [&] {
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(e)->key();
                return key == Qt::Key_Return || key == Qt::Key_Enter;
            }
            if (e->type() != QEvent::FocusOut)
                return false;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
            // Losing focus to another window or to a popup does not count as leaving the edit, so
            // switching applications does not trigger the exit handler.
            return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        };
        // Entering edtInttime runs its enter handler; that FocusIn event is not checked for
        // leaving.
        if (watched == edtInttime && e->type() == QEvent::FocusIn)
            edtInttimeEnter();
        else if (left())
            platform::RunHandler([&] { watched == edtInttime ? edtInttimeExit() : edtAverageExit(); });
    }
    // Every event still reaches the base filter, including the Enter presses handled above.
    return QDialog::eventFilter(watched, e);
}

} // namespace irradiance
