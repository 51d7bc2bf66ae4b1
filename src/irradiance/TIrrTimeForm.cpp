/*
 * Edits the irradiance-versus-time functions held in Functions, one per tab, through a single set
 * of widgets that always show and store the selected tab's entry. ShowIrrTimeForm first rebuilds
 * the parameter list and loads irrtime.ini (or defaults) into Functions and the save settings. It
 * then shows the selected function and runs the dialog modally. On OK, StoreFunction writes the
 * widgets back, the file is saved and the time series is started. Parameters are written to the
 * file negated, and LegacyParameterFromFile decodes them.
 */
#include "irradiance/TIrrTimeForm.h"

#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "core/settings/outputfolder.h"
#include "irradiance/irrdisplaygroup.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace irradiance {

TIrrTimeForm *IrrTimeForm = nullptr;

using core::global;

namespace {

const QString kLegacyIrrTimeIni = QStringLiteral("irrtime.ini");

// Parameters 2 to 9, which are µWatt/cm² through µMol in the list ShowIrrTimeForm builds, are the
// only ones that use the From and To wavelength range.
bool legacyRadiometric(int parameter)
{
    return parameter >= 2 && parameter <= 9;
}

// Channel 0's wavelength at the pixel, or 0 when there is no wavelength data or the pixel lies
// outside it, for example a negative right edge when the skips exceed NrOfPixels.
double legacyWavelength(int pixel)
{
    const core::Global &g = global;
    if (g.WavelengthData.empty() || pixel < 0 || static_cast<std::size_t>(pixel) >= g.WavelengthData[0].size())
        return 0;
    return g.WavelengthData[0][static_cast<std::size_t>(pixel)];
}

template <typename W>
W *legacyNamed(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// Values above 5 are shifted up by 4, then the sign is dropped: -7 gives 7, 3 gives 3 and 6 gives
// 10. WriteIrrTimeIni always writes the negated parameter, so the shift only meets positive
// values. Refusing anything below -LegacyParameterNone or above LegacyParameterNone - 4 keeps the
// result within 0 to LegacyParameterNone.
std::optional<int16_t> LegacyParameterFromFile(int value)
{
    if (value < -LegacyParameterNone || value > LegacyParameterNone - 4)
        return std::nullopt;
    if (value > 5)
        value += 4;
    return static_cast<int16_t>(std::abs(value));
}

// Reads each function's ten values in the exact order WriteIrrTimeIni writes them, then the output
// settings. A parameter outside the accepted range goes to ThrowInvalidNumericInput with the
// reader's current line number.
LegacyIrrTimeSettings ReadIrrTimeIni(const QString &path)
{
    kit::SettingsReader r(path);
    LegacyIrrTimeSettings s;
    for (LegacyIrrTimeFunction &f : s.Functions) {
        const int parameter = r.readInt();
        const std::optional<int16_t> item = LegacyParameterFromFile(parameter);
        if (!item)
            kit::ThrowInvalidNumericInput(path, r.lineNumber(), QString::number(parameter));
        f.Parameter = *item;
        f.Channel = static_cast<uint8_t>(r.readInt());
        f.From = r.readReal();
        f.To = r.readReal();
        f.XAxisMode = static_cast<uint8_t>(r.readInt());
        f.YAxisMode = static_cast<uint8_t>(r.readInt());
        f.DisplayTime = r.readInt();
        f.DisplayUnit = static_cast<uint8_t>(r.readInt());
        f.YMin = r.readReal();
        f.YMax = r.readReal();
    }
    core::ReadOutputSettings(r, s);
    return s;
}

// The parameter is written negated, which LegacyParameterFromFile undoes; commit comes last, after
// the output settings.
void WriteIrrTimeIni(const QString &path, const LegacyIrrTimeSettings &s)
{
    kit::SettingsWriter w(path);
    for (const LegacyIrrTimeFunction &f : s.Functions) {
        w.writeInt(-f.Parameter);
        w.writeInt(f.Channel);
        w.writeReal(f.From);
        w.writeReal(f.To);
        w.writeInt(f.XAxisMode);
        w.writeInt(f.YAxisMode);
        w.writeInt(f.DisplayTime);
        w.writeInt(f.DisplayUnit);
        w.writeReal(f.YMin);
        w.writeReal(f.YMax);
    }
    core::WriteOutputSettings(w, s);
    w.commit();
}

TIrrTimeForm::TIrrTimeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IrrTimeForm"));
    setWindowTitle(QStringLiteral("Irradiance versus Time Function Entry "));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // All eight tabs share one page and only the index changes; selected() clamps it to 0..7, so
    // an index of -1 reads function 0.
    TabControl1 = legacyNamed(new platform::TabControl(this), "TabControl1");
    for (int i = 1; i <= 8; ++i)
        TabControl1->addTab(QStringLiteral("F%1").arg(i));
    TabControl1->setTabIndex(0);
    QWidget *area = TabControl1->area();

    GroupBoxFDef = legacyNamed(new QGroupBox(QStringLiteral("Function Definition"), area), "GroupBoxFDef");
    ComboBoxChannel = legacyNamed(new QComboBox(GroupBoxFDef), "ComboBoxChannel");
    LabelWav = legacyNamed(new QLabel(QStringLiteral("Wavelength range"), GroupBoxFDef), "LabelWav");
    LabelFrom = legacyNamed(new QLabel(QStringLiteral("From"), GroupBoxFDef), "LabelFrom");
    LabelTo = legacyNamed(new QLabel(QStringLiteral("To"), GroupBoxFDef), "LabelTo");
    EditFrom = legacyNamed(new QLineEdit(GroupBoxFDef), "EditFrom");
    EditTo = legacyNamed(new QLineEdit(GroupBoxFDef), "EditTo");
    auto *def = new QGridLayout(GroupBoxFDef);
    def->addWidget(new QLabel(QStringLiteral("Channel"), GroupBoxFDef), 0, 0);
    def->addWidget(ComboBoxChannel, 0, 1, 1, 3);
    def->addWidget(LabelWav, 1, 0);
    def->addWidget(LabelFrom, 1, 1);
    def->addWidget(EditFrom, 1, 2);
    def->addWidget(LabelTo, 1, 3);
    def->addWidget(EditTo, 1, 4);

    Irrparambox = legacyNamed(new platform::RadioGroup(QStringLiteral("Irradiance Parameters"), area), "Irrparambox");
    Irrparambox->setColumns(2);

    // Created without a parent; MakeIrrDisplayGroup receives them together with the listed members
    // and their object names.
    irrRadioX = legacyNamed(new platform::RadioGroup(QStringLiteral("X-axis [time]")), "irrRadioX");
    irrRadioY = legacyNamed(new platform::RadioGroup(QStringLiteral("Y-axis [Color parameter]")), "irrRadioY");
    for (platform::RadioGroup *g : {irrRadioX, irrRadioY}) {
        g->addItem(QStringLiteral("Auto"));
        g->addItem(QStringLiteral("Fixed"));
    }
    irrdisplaygroup = MakeIrrDisplayGroup(area, irrRadioX, irrRadioY,
                                          {{IrrEditDisplayTime, "IrrEditDisplayTime"},
                                           {irrradioSeconds, "irrradioSeconds"},
                                           {irrradioMinutes, "irrradioMinutes"},
                                           {irrradioHours, "irrradioHours"},
                                           {irrEditymin, "irrEditymin"},
                                           {irrEditymax, "irrEditymax"}});

    auto *grid = new QGridLayout(area);
    grid->addWidget(GroupBoxFDef, 0, 0);
    grid->addWidget(Irrparambox, 0, 1, 2, 1);
    grid->addWidget(irrdisplaygroup, 1, 0);

    Nodisplay = legacyNamed(new QCheckBox(QStringLiteral("Display No Graphics To Speed Up Data Processing"), this),
                            "Nodisplay");
    auto *saveGroup = new QGroupBox(QStringLiteral("Save Function Output"), this);
    RadioSaveNo = legacyNamed(new QRadioButton(QStringLiteral("Do not save Function Output"), saveGroup), "RadioSaveNo");
    RadioSaveYes = legacyNamed(new QRadioButton(QStringLiteral("Save Function Output"), saveGroup), "RadioSaveYes");
    Editevery = legacyNamed(new QLineEdit(saveGroup), "Editevery");
    LabelToFile = legacyNamed(new QLabel(saveGroup), "LabelToFile");
    CreateBackup = legacyNamed(new QCheckBox(QStringLiteral("Create Backup File"), saveGroup), "CreateBackup");
    auto *save = new QGridLayout(saveGroup);
    save->addWidget(RadioSaveNo, 0, 0);
    save->addWidget(RadioSaveYes, 1, 0);
    save->addWidget(new QLabel(QStringLiteral("Save every"), saveGroup), 0, 1);
    save->addWidget(Editevery, 0, 2);
    save->addWidget(new QLabel(QStringLiteral("Seconds"), saveGroup), 0, 3);
    save->addWidget(CreateBackup, 1, 1);
    save->addWidget(LabelToFile, 2, 0, 1, 4);

    // Each field finds its record through Functions[selected()] at the moment it is shown or
    // applied, so one table serves whichever tab is current.
    const auto of = [this](auto field) {
        return core::FieldOfRecord([this] { return &Functions[std::size_t(selected())]; }, field);
    };
    // From and To count only for radiometric parameters; all five fields are marked
    // checkedWhileHidden.
    fields.add(EditFrom, kit::FieldRule::Double(), of(&LegacyIrrTimeFunction::From))
        .checkedWhileHidden()
        .usedWhen([this] { return legacyRadiometric(Irrparambox->itemIndex()); })
        .add(EditTo, kit::FieldRule::Double(), of(&LegacyIrrTimeFunction::To))
        .checkedWhileHidden()
        .usedWhen([this] { return legacyRadiometric(Irrparambox->itemIndex()); })
        .add(IrrEditDisplayTime, kit::FieldRule::WholeOf<int32_t>(), of(&LegacyIrrTimeFunction::DisplayTime))
        .checkedWhileHidden()
        .add(irrEditymin, kit::FieldRule::Double(), of(&LegacyIrrTimeFunction::YMin))
        .checkedWhileHidden()
        .add(irrEditymax, kit::FieldRule::Double(), of(&LegacyIrrTimeFunction::YMax))
        .checkedWhileHidden();
    // OK goes through platform::OkClick, with fields.check registered as the dialog's OK test.
    platform::SetOkCheck(this, [this] { return fields.check(); });

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TabControl1, 1);
    layout->addWidget(Nodisplay);
    layout->addWidget(saveGroup);
    layout->addLayout(buttons);

    if (!IrrTimeForm)
        IrrTimeForm = this;
}

TIrrTimeForm::~TIrrTimeForm()
{
    if (IrrTimeForm == this)
        IrrTimeForm = nullptr;
}

int TIrrTimeForm::selected() const
{
    return std::clamp(TabControl1->tabIndex(), 0, 7);
}

// The read lambda parses the file as soon as LoadSettingsFile calls it and returns an applier
// holding the parsed settings, so a bad file fails before Functions or global change. The applier
// refers to take by reference, so it is only usable during this call. Damaged files are replaced,
// with SaveIrrTimeIni as the writer.
void TIrrTimeForm::LoadIrrTimeIni()
{
    auto take = [this](LegacyIrrTimeSettings s) {
        core::CheckOutputFolder(s.OutputFile, QStringLiteral("the irradiance time series output file"));
        Functions = s.Functions;
        global.IrrTimeSave = s.Save;
        global.IrrTimeSaveEvery = s.SaveEvery;
        global.IrrTimeOutputFile = s.OutputFile;
        Nodisplay->setChecked(s.NoDisplay);
        CreateBackup->setChecked(s.CreateBackup);
    };
    // The defaults span channel 0's unskipped pixels: with 2048 pixels and 10 skipped on the
    // right, To is the wavelength at pixel 2037. Saving starts off, backup on, and the file is
    // IrrTime.dat in DataDir.
    auto defaults = [this] {
        const int left = global.SkipPixelsLeft[0];
        const int right = global.NrOfPixels - global.SkipPixelsRight[0] - 1;
        for (LegacyIrrTimeFunction &f : Functions) {
            f = LegacyIrrTimeFunction{};
            f.From = legacyWavelength(left);
            f.To = legacyWavelength(right);
        }
        global.IrrTimeSave = false;
        global.IrrTimeSaveEvery = 0;
        global.IrrTimeOutputFile = global.DataDir + QStringLiteral("IrrTime.dat");
        Nodisplay->setChecked(false);
        CreateBackup->setChecked(true);
    };
    core::LoadSettingsFile(
        kLegacyIrrTimeIni,
        [&](const QString &path) { return [&take, s = ReadIrrTimeIni(path)] { take(s); }; }, defaults,
        [this] { SaveIrrTimeIni(); },
        core::DamagedSettings::Replace);
}

void TIrrTimeForm::SaveIrrTimeIni()
{
    LegacyIrrTimeSettings s;
    s.Functions = Functions;
    s.Save = global.IrrTimeSave;
    s.SaveEvery = global.IrrTimeSaveEvery;
    s.OutputFile = global.IrrTimeOutputFile;
    s.NoDisplay = Nodisplay->isChecked();
    s.CreateBackup = CreateBackup->isChecked();
    WriteIrrTimeIni(core::SettingsPath(kLegacyIrrTimeIni), s);
}

void TIrrTimeForm::ShowFunction()
{
    const LegacyIrrTimeFunction &f = Functions[static_cast<std::size_t>(selected())];
    // The channel list is rebuilt from ChannelNames on every call; a stored channel past the list
    // leaves no selection, which StoreFunction then refuses.
    ComboBoxChannel->clear();
    for (const QString &name : global.ChannelNames)
        ComboBoxChannel->addItem(name);
    ComboBoxChannel->setCurrentIndex(f.Channel < ComboBoxChannel->count() ? f.Channel : -1);
    Irrparambox->setItemIndex(f.Parameter);
    irrRadioX->setItemIndex(f.XAxisMode);
    irrRadioY->setItemIndex(f.YAxisMode);
    irrradioSeconds->setChecked(f.DisplayUnit == 0);
    irrradioMinutes->setChecked(f.DisplayUnit == 1);
    irrradioHours->setChecked(f.DisplayUnit == 2);
    fields.show();
    (global.IrrTimeSave ? RadioSaveYes : RadioSaveNo)->setChecked(true);
    Editevery->setText(QString::number(global.IrrTimeSaveEvery));
    LabelToFile->setText(QStringLiteral("To File: ") + global.IrrTimeOutputFile);
    // The display group hides when no graphics are wanted or the parameter is None.
    irrdisplaygroup->setVisible(!Nodisplay->isChecked() && f.Parameter != LegacyParameterNone);
}

// Hides the whole definition group for None and the wavelength range for non-radiometric
// parameters, then enables every child widget.
void TIrrTimeForm::updateControls()
{
    const int parameter = Irrparambox->itemIndex();
    GroupBoxFDef->setVisible(parameter != LegacyParameterNone);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelWav, LabelFrom, LabelTo, EditFrom, EditTo})
        w->setVisible(legacyRadiometric(parameter));
    for (QWidget *w : findChildren<QWidget *>())
        w->setEnabled(true);
}

// Parameter is written before the channel check, so it stays in Functions even when false is
// returned. Non-radiometric functions get 380 to 780, overwriting what fields.apply stored. A
// radio group with no choice (-1) is stored as 0, and any unit other than seconds or minutes is
// stored as 2, hours.
bool TIrrTimeForm::StoreFunction()
{
    LegacyIrrTimeFunction &f = Functions[static_cast<std::size_t>(selected())];
    f.Parameter = static_cast<int16_t>(Irrparambox->itemIndex());
    const int channel = ComboBoxChannel->currentIndex();
    // The index must also be below NrOfChannels, not just a valid entry of the name list.
    if (channel < 0 || channel >= global.NrOfChannels) {
        core::TellChannelNotAvailable(nullptr);
        return false;
    }
    f.Channel = static_cast<uint8_t>(channel);
    fields.apply();
    if (!legacyRadiometric(f.Parameter)) {
        f.From = 380;
        f.To = 780;
    }
    f.XAxisMode = static_cast<uint8_t>(std::max(irrRadioX->itemIndex(), 0));
    f.YAxisMode = static_cast<uint8_t>(std::max(irrRadioY->itemIndex(), 0));
    f.DisplayUnit = irrradioSeconds->isChecked() ? 0 : irrradioMinutes->isChecked() ? 1 : 2;
    return true;
}

// The parameter list is rebuilt and the file reloaded on every call, so edits from an earlier
// cancelled showing are discarded.
void TIrrTimeForm::ShowIrrTimeForm()
{
    while (Irrparambox->count() > 0)
        Irrparambox->deleteItem(Irrparambox->count() - 1);
    // List position is the stored parameter number: Lux is 0 and None, the twentieth entry, is 19.
    for (const char16_t *item : {u"Lux", u"Lumen", u"µWatt/cm²", u"µJoule/cm²", u"µWatt", u"µJoule", u"µMol/s/m²",
                                 u"µMol/m²", u"µMol/s", u"µMol", u"Color Temp", u"X", u"Y", u"Z", u"x", u"y", u"z",
                                 u"u", u"v", u"None"})
        Irrparambox->addItem(QString::fromUtf16(item));
    LoadIrrTimeIni();
    ShowFunction();
    updateControls();
    if (platform::ShowModal(this) != platform::mrOk)
        return;
    // A function that cannot be stored starts nothing.
    if (!StoreFunction())
        return;
    {
        // UserSave is held only while the file is written.
        const core::UserSave userSave;
        SaveIrrTimeIni();
    }
    // The main window's measurement is stopped and the window hidden before the time series starts
    // with argument 2.
    core::StopAndHideMainWindow();
    core::CallHook(core::hooks.StartTimeSeries, uint8_t{2});
}

} // namespace irradiance
