// The Color of Object form's settings: the files "colchrt.ini", "cootime.ini" and ".coo", the
// time function shown and its fields, the controls its choices show, and the output files.
#include "colour/Tcooform.h"

#include "colour/labresults.h"
#include "core/device/setupgrid.h"
#include "core/settings/outputfolder.h"
#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>

namespace colour {

using core::global;

namespace {

// File names resolved through SettingsPath when read or written.
const QString kColChrtIni = QStringLiteral("colchrt.ini");
const QString kCooTimeIni = QStringLiteral("cootime.ini");
// The parameter index with no graphics; with it the display group stays hidden.
constexpr int kParameterNone = 12;

// The name with ext ("." and letters) unless it ends in it, whatever the case.
QString withExtension(const QString &name, const QString &ext)
{
    // E.g. "run" with ".txt" gives "run.txt", "run.TXT" stays, and "run.dat" gives "run.dat.txt".
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

} // namespace

COOTIMErecord &Tcooform::timeRecord()
{
    // The function of the tab shown; no tab chosen (-1) counts as tab 0.
    return global.CooTimeFunctions[static_cast<std::size_t>(std::max(TabControl1->tabIndex(), 0))];
}

void Tcooform::addTimeFields()
{
    // A span of no time shows nothing; the axis ends and the reference go into 4-byte fields of
    // "cootime.ini". A fixed axis shows the values between its ends, also when they came reversed
    // from a file.
    const kit::FieldRule number = kit::FieldRule::Single();
    const auto twoDecimals = [](double v) { return kit::FixedText(v, 2); };
    // Each field reaches its record through a lambda that calls timeRecord when used, so fields
    // follow the tab current when they are shown, checked or applied, not the one current when
    // they were added.
    const auto inTimeRecord = [this](auto member) {
        return core::FieldOfRecord([this] { return &timeRecord(); }, member);
    };
    m_displayFields = core::FieldTable(TabSheetTime);
    // The display time accepts whole numbers from 1 to INT32_MAX.
    m_displayFields.add(cooEditDisplayTime, kit::FieldRule::Whole(1, INT32_MAX), inTimeRecord(&COOTIMErecord::DisplayTime))
        .add(cooEditymin, number, inTimeRecord(&COOTIMErecord::YMin))
        .add(cooEditymax, number, inTimeRecord(&COOTIMErecord::YMax))
        .ordered(cooEditymin, cooEditymax, core::RangeInUse::Refused);
    m_referenceFields = core::FieldTable(TabSheetTime);
    m_referenceFields.add(cooLRef, number, inTimeRecord(&COOTIMErecord::LRef))
        .shownAs(twoDecimals)
        .add(cooAref, number, inTimeRecord(&COOTIMErecord::aRef))
        .shownAs(twoDecimals)
        .add(coobREF, number, inTimeRecord(&COOTIMErecord::bRef))
        .shownAs(twoDecimals);
}

// --- colchrt.ini ---------------------------------------------------------------------------------

void Tcooform::takeChartSettings(const ColorChartSettings &s)
{
    // A stored channel beyond the list's items selects no item rather than a wrong one.
    ComboBoxchannel->setCurrentIndex(s.Channel < ComboBoxchannel->count() ? s.Channel : -1);
    Illuminant->setItemIndex(s.Illuminant);
    DisplayChart->setChecked(s.DisplayChart);
    DisplayREF->setChecked(s.DisplayREF);
    DisplayMeas->setChecked(s.DisplayMeas);
    for (int i = 0; i < ColorParameterBoxCount; ++i)
        ParameterBoxes[i]->setChecked(s.Parameters[i]);
    CheckBoxAddRef->setChecked(s.AddRef);
    EditPID->setText(s.ProductID);
    EditLREF->setText(s.LRef);
    Editaref->setText(s.aRef);
    Editbref->setText(s.bRef);
    global.LabResultsFile = s.ResultsFile;
    rgobserverchart->setItemIndex(s.Observer);
}

ColorChartSettings Tcooform::chartSettings() const
{
    ColorChartSettings s;
    // Item indexes are 0-based while channelNow takes them plus 1; a negative result is stored as
    // channel 0.
    s.Channel = std::max(channelItems.channelNow(ComboBoxchannel->currentIndex() + 1), 0);
    // No choice shown writes the default, which the file's reader takes.
    s.Illuminant = Illuminant->itemIndex() < 0 ? ColorChartSettings{}.Illuminant : Illuminant->itemIndex();
    s.DisplayChart = DisplayChart->isChecked();
    s.DisplayREF = DisplayREF->isChecked();
    s.DisplayMeas = DisplayMeas->isChecked();
    for (int i = 0; i < ColorParameterBoxCount; ++i)
        s.Parameters[i] = ParameterBoxes[i]->isChecked();
    s.AddRef = CheckBoxAddRef->isChecked();
    s.ProductID = EditPID->text();
    s.LRef = EditLREF->text();
    s.aRef = Editaref->text();
    s.bRef = Editbref->text();
    s.ResultsFile = global.LabResultsFile;
    // No observer chosen is stored as 0.
    s.Observer = std::max(rgobserverchart->itemIndex(), 0);
    return s;
}

void Tcooform::LoadColorChartSettings()
{
    // The first lambda parses the file when it runs and returns the step that applies the result.
    // The defaults and the save are handed to LoadSettingsFile for the cases it picks.
    core::LoadSettingsFile(
        kColChrtIni,
        [this](const QString &path) {
            return [this, s = ReadColorChartSettings(path)]() mutable {
                // A results file of a folder that is gone moves to the data folder, written at once.
                if (core::CheckOutputFolder(s.ResultsFile, QStringLiteral("the color chart results file")))
                    core::KeepMovedFolder([&s] { WriteColorChartSettings(core::SettingsPath(kColChrtIni), s); });
                takeChartSettings(s);
            };
        },
        [this] {
            // The defaults set LabResultsFile, so the header check below applies to the default
            // results file.
            takeChartSettings(DefaultColorChartSettings());
            // An existing results file holds measurements: it is kept.
            if (!kit::FileExists(global.LabResultsFile))
                WriteLabResultsHeader(global.LabResultsFile);
        },
        [this] { SaveColorChartSettings(); }, core::DamagedSettings::Replace);
    // On every path, the reference panel and results label are refreshed from what the controls
    // and global now hold.
    colourReferencePanel(refpanel, EditLREF, Editaref, Editbref);
    Filenamelabel->setText(global.LabResultsFile);
}

void Tcooform::SaveColorChartSettings()
{
    // Writes what the controls show at this moment.
    WriteColorChartSettings(core::SettingsPath(kColChrtIni), chartSettings());
}

// --- cootime.ini and ".coo" ----------------------------------------------------------------------

namespace {

// The output file of a folder that is gone moves to the data folder; "cootime.ini" is written
// again with it at once (a ".coo" file is the user's).
void takeColorTimeFile(ColorTimeSettings s, bool settingsIni)
{
    // Only cootime.ini is rewritten after a move; the settings are taken in either case.
    if (core::CheckOutputFolder(s.OutputFile, QStringLiteral("the color time series output file")) && settingsIni)
        core::KeepMovedFolder([&s] { WriteColorTimeSettings(core::SettingsPath(kCooTimeIni), s); });
    TakeColorTimeSettings(s);
}

} // namespace

void Tcooform::loadColorTimeFile(const QString &path)
{
    // A .coo file loads as cootime.ini does, but is never rewritten.
    takeColorTimeFile(ReadColorTimeSettings(path), false);
}

void Tcooform::LoadColorTimeSettings()
{
    core::LoadSettingsFile(
        kCooTimeIni,
        [](const QString &path) { return [s = ReadColorTimeSettings(path)] { takeColorTimeFile(s, true); }; },
        [] { TakeColorTimeSettings(DefaultColorTimeSettings()); }, [this] { SaveColorTimeSettings(); },
        core::DamagedSettings::Replace);
    // After loading, the output settings, product id and reference fields of the current tab are
    // shown, and the reference panel is recoloured.
    showOutputSettings();
    cooProductID->setText(timeRecord().ProductID);
    m_referenceFields.show();
    colourReferencePanel(coorefpanel, cooLRef, cooAref, coobREF);
}

void Tcooform::SaveColorTimeSettings()
{
    WriteColorTimeSettings(core::SettingsPath(kCooTimeIni), CurrentColorTimeSettings());
}

// The output settings and the two check boxes as the program holds them.
void Tcooform::showOutputSettings()
{
    const core::Global &g = global;
    cooNodisplay->setChecked(g.CooTimeNoDisplay);
    cooCreateBackup->setChecked(g.CooTimeCreateBackup);
    (g.CooTimeSave ? cooRadioSaveYes : cooRadioSaveNo)->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{lblSaveEvery, cooLabelToFile, lblSeconds, cooEditevery,
                                                        cooSaveHCFBtn, cooCreateBackup})
        w->setVisible(g.CooTimeSave);
    cooEditevery->setText(QString::number(g.CooTimeSaveEvery));
    cooLabelToFile->setText(QStringLiteral("To File: ") + g.CooTimeOutputFile);
}

// --- one time function ---------------------------------------------------------------------------

void Tcooform::ShowColorTimeFunction()
{
    // No tab chosen shows function 0.
    const int tab = std::max(TabControl1->tabIndex(), 0);
    const COOTIMErecord &f = global.CooTimeFunctions[tab];
    cooComboBox1->setCurrentIndex(f.Channel < cooComboBox1->count() ? f.Channel : -1);
    cooRadioGroup1->setItemIndex(f.Illuminant);
    rgObserverTime->setItemIndex(f.Observer);
    Cooparambox->setItemIndex(f.Parameter);
    cooRadioX->setItemIndex(f.XAxisMode);
    cooRadioY->setItemIndex(f.YAxisMode);
    // The axis handlers run after the choices are set, so each axis's fields show or hide to match
    // them.
    cooRadioXClick();
    cooRadioYClick();
    (f.TimeUnit == 0 ? cooradioSeconds : f.TimeUnit == 1 ? cooradioMinutes : cooradioHours)->setChecked(true);
    m_displayFields.show();
    cooProductID->setText(f.ProductID);
    m_referenceFields.show();
    cooEditDB->setText(QStringLiteral("File: ") + global.ProductTableFile);
    showOutputSettings();
    // Hidden when there is no display or when the parameter has no graphics.
    coodisplaygroup->setVisible(!cooNodisplay->isChecked() && f.Parameter != kParameterNone);
    // Recolours the time page's reference panel from its three edits.
    cooLRefExit();
}

bool Tcooform::StoreColorTimeFunction()
{
    core::Global &g = global;
    // The item names the channel its instrument has now (none when it went while the form was open).
    const int channel = channelItems.channelNow(cooComboBox1->currentIndex() + 1);
    // A channel outside 0 to NrOfChannels-1 is refused before anything is stored, e.g. 2 when
    // there are 2 channels.
    if (channel < 0 || channel >= g.NrOfChannels) {
        core::TellChannelNotAvailable(nullptr);
        return false;
    }
    // An edit is checked and taken only while the page shows it; one it hides (no graphics, an
    // automatic axis, a parameter without a reference) keeps the value in use.
    if (!m_displayFields.check() || !m_referenceFields.check())
        return false;
    // Taken whole: nothing of the function before it all passed.
    COOTIMErecord &f = timeRecord();
    // Choices with no item selected (-1) are stored as 0.
    f.Channel = static_cast<uint8_t>(channel);
    f.Illuminant = static_cast<uint8_t>(std::max(cooRadioGroup1->itemIndex(), 0));
    f.Observer = static_cast<uint8_t>(std::max(rgObserverTime->itemIndex(), 0));
    f.Parameter = static_cast<uint8_t>(std::max(Cooparambox->itemIndex(), 0));
    f.XAxisMode = static_cast<uint8_t>(std::max(cooRadioX->itemIndex(), 0));
    f.YAxisMode = static_cast<uint8_t>(std::max(cooRadioY->itemIndex(), 0));
    // The unit is stored only while the display time edit shows, as the fields do for hidden
    // edits.
    if (platform::ShownWithin(cooEditDisplayTime, TabSheetTime))
        f.TimeUnit = cooradioSeconds->isChecked() ? 0 : cooradioMinutes->isChecked() ? 1 : 2;
    m_displayFields.apply();
    m_referenceFields.apply();
    if (platform::ShownWithin(cooProductID, TabSheetTime))
        f.ProductID = cooProductID->text();
    return true;
}

// Order matters: settings are loaded, controls enabled, the tab's function shown, and then what
// its parameter shows is set.
void Tcooform::ReloadColorTimePage()
{
    LoadColorTimeSettings();
    EnableColorTimeControls();
    ShowColorTimeFunction();
    CooparamboxClick();
}

void Tcooform::setColorTimeControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cooComboBox1, cooRadioGroup1, Cooparambox, coodisplaygroup,
                                                        GroupBox1, GroupBox2, cooGroupBoxSave, SaveCOOBtn, LoadCOOBtn,
                                                        cooNodisplay, cooCreateBackup})
        w->setEnabled(enabled);
}

void Tcooform::DisableColorTimeControls()
{
    setColorTimeControlsEnabled(false);
}

void Tcooform::EnableColorTimeControls()
{
    setColorTimeControlsEnabled(true);
}

// --- visibility ----------------------------------------------------------------------------------

void Tcooform::CooparamboxClick()
{
    const int parameter = Cooparambox->itemIndex();
    // dE, dL, da, db
    const bool difference = parameter >= 3 && parameter <= 6;
    GroupBox1->setVisible(difference);
    GroupBox2->setVisible(difference);
    coorefpanel->setVisible(difference);
    cooNodisplayClick();
}

void Tcooform::cooNodisplayClick()
{
    // Copied into the global at once, so it takes effect without a save.
    global.CooTimeNoDisplay = cooNodisplay->isChecked();
    coodisplaygroup->setVisible(!cooNodisplay->isChecked() && Cooparambox->itemIndex() != kParameterNone);
}

void Tcooform::cooRadioXClick()
{
    // Item 1 is the fixed axis; any other choice hides the time span fields.
    const bool fixed = cooRadioX->itemIndex() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{lblDisplayLast, cooEditDisplayTime, cooradioSeconds,
                                                        cooradioMinutes, cooradioHours})
        w->setVisible(fixed);
}

void Tcooform::cooRadioYClick()
{
    const bool fixed = cooRadioY->itemIndex() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{lblYMin, lblYMax, cooEditymin, cooEditymax})
        w->setVisible(fixed);
}

void Tcooform::cooRadioSaveNoClick()
{
    // The global changes at once, and the controls are refreshed from it.
    global.CooTimeSave = false;
    showOutputSettings();
}

void Tcooform::cooRadioSaveYesClick()
{
    global.CooTimeSave = true;
    showOutputSettings();
}

bool Tcooform::cooEditeveryExit()
{
    // TakeSaveEvery gets the text by reference and may change it, so the edit is set back from it
    // whether the value was taken or not.
    QString text = cooEditevery->text();
    const bool taken = core::TakeSaveEvery(text, global.CooTimeSaveEvery, this);
    cooEditevery->setText(text);
    return taken;
}

bool Tcooform::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in "Save every" takes its text; a refused one is told once and goes no further.
    if (watched == cooEditevery && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true stops the key here, so a refused text keeps the Enter from going on; a
        // taken text lets it pass as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !cooEditeveryExit())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- files ---------------------------------------------------------------------------------------

void Tcooform::ChangeOutputBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter or select Color of Object Filename");
    options.filter = QStringLiteral("Color of Object Output File|*.txt");
    // Starts in the folder of the results file now set.
    options.dir = core::StartFolderOf(global.LabResultsFile);
    options.anyName = true;
    const QStringList chosen = platform::OpenFilesDialog(options);
    if (chosen.isEmpty())
        return;
    // ".txt" is added when missing. An existing file is appended to, while a new one gets the
    // results header first.
    const QString name = withExtension(chosen.front(), QStringLiteral(".txt"));
    if (kit::FileExists(name)) {
        platform::MessageDlg(QStringLiteral("Color parameters will be appended (saved) to ") + name,
                             platform::MsgDlgType::Information, platform::mbOK);
    } else {
        WriteLabResultsHeader(name);
        platform::MessageDlg(QStringLiteral("Color parameters will be saved to new file: ") + name,
                             platform::MsgDlgType::Information, platform::mbOK);
    }
    // Only the global and label change here; colchrt.ini takes the name on a later save of the
    // chart settings.
    global.LabResultsFile = name;
    Filenamelabel->setText(name);
}

void Tcooform::cooSaveHCFBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter Color of Object Output Filename");
    options.filter = QStringLiteral("Color of Object Output File|*.dat");
    options.dir = core::StartFolderOf(global.CooTimeOutputFile);
    const QString chosen = platform::SaveFileDialog(options);
    if (chosen.isEmpty())
        return;
    const QString name = withExtension(chosen, QStringLiteral(".dat"));
    // A refused overwrite leaves the output file unchanged.
    if (!kit::MayOverwrite(name, platform::MsgDlgType::Confirmation))
        return;
    global.CooTimeOutputFile = name;
    cooLabelToFile->setText(QStringLiteral("To File: ") + name);
}

void Tcooform::SaveCOOBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter Color Of Object settings Filename");
    options.filter = QStringLiteral("Color Of Object Settings Files|*.coo");
    options.dir = global.DataDir;
    options.fileName = QStringLiteral("New.coo");
    const QString chosen = platform::SaveFileDialog(options);
    if (chosen.isEmpty())
        return;
    const QString name = withExtension(chosen, QStringLiteral(".coo"));
    if (!kit::MayOverwrite(name, platform::MsgDlgType::Confirmation))
        return;
    // A .coo file is written only on this request, from CurrentColorTimeSettings.
    WriteColorTimeSettings(name, CurrentColorTimeSettings());
}

void Tcooform::LoadCOOBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Load Color Of Object settings Filename");
    options.filter = QStringLiteral("Color Of Object Settings Files|*.coo");
    options.dir = global.DataDir;
    options.anyName = true;
    const QStringList chosen = platform::OpenFilesDialog(options);
    if (chosen.isEmpty())
        return;
    const QString name = withExtension(chosen.front(), QStringLiteral(".coo"));
    // Only an existing file loads; the tab's function is then shown and what its parameter shows
    // is set.
    const QString found = kit::FindFile(name);
    if (found.isEmpty()) {
        platform::MessageDlg(name + QStringLiteral(" does not exist. Please select ") +
                                 QStringLiteral("a file from the list to Load a Color of Object File"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    loadColorTimeFile(found);
    ShowColorTimeFunction();
    CooparamboxClick();
}

} // namespace colour
