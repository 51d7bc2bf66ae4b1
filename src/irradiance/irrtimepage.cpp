// The page "Irradiance Time Series" of the irradiance settings: the functions F1..F8 of an
// irradiance time series, one at a time on the tab strip, and the output of the run.
#include "irradiance/TirrSettingsForm.h"

#include "core/settings/irrtimesettings.h"
#include "core/settings/outputfolder.h"
#include "core/settings/typedfields.h"
#include "irradiance/irrchartlogic.h"
#include "irradiance/irrdisplaygroup.h"
#include "irradiance/irrtimefunctions.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace irradiance {

using core::global;

namespace {

// Number of functions and tabs, F1 to F8. irrTimeTab clamps the tab index to 0..7, so every index
// into IrrTimeFunctions stays within these eight.
constexpr int kIrrTimeFunctionCount = 8;
// applyIrrTimeRadio shows the emittance group from this radiometric index on. It makes the
// steradians edit editable only from two items further on, index 10.
constexpr int kIrrTimeFirstEmittanceRadio = 8;  // "µWatt/sr": per steradian and emitted from here on
// Photometric items from this index on show the emittance group, unless the source is inside the
// sphere.
constexpr int kIrrTimePhotoEmitted = 2;         // "Lumen (e)"
// The one photometric index for which applyIrrTimePhoto makes the steradians edit read-only.
constexpr int kIrrTimeCandela = 3;

// Gives a new widget its object name and returns the same pointer with its own type. This lets
// each widget be created, named and stored in one expression.
template <typename W>
W *timeNamed(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Builds a named radio group and adds the items in order, so item index i is items[i]. The
// handlers and the stored codes rely on these indexes.
platform::RadioGroup *timeRadios(const char *name, const QString &caption, const QStringList &items, QWidget *parent)
{
    auto *group = timeNamed(new platform::RadioGroup(caption, parent), name);
    for (const QString &item : items)
        group->addItem(item);
    return group;
}

// A named line edit owned by parent; all range, emittance and save-interval edits are made this
// way.
QLineEdit *timeEdit(const char *name, QWidget *parent)
{
    return timeNamed(new QLineEdit(parent), name);
}

// Read-only edits in the button-face colour, editable ones in white.
void setTimeEditEditable(QLineEdit *edit, bool editable)
{
    edit->setReadOnly(!editable);
    QPalette palette = edit->palette();
    // The read-only colour is taken from the edit's own palette, so it follows whatever button
    // colour the style gives.
    palette.setColor(QPalette::Base, editable ? QColor(Qt::white) : edit->palette().color(QPalette::Button));
    edit->setPalette(palette);
}

// Removes every item, last first, until the count is zero, then adds the new list. The group's
// indexes then match that list, and the callers set the selection again afterwards.
void setTimeItems(platform::RadioGroup *group, const QStringList &items)
{
    while (group->count() > 0)
        group->deleteItem(group->count() - 1);
    for (const QString &item : items)
        group->addItem(item);
}

// Prefix of the output-file label; showIrrTimeOutput and btnIrrTimeChangeFilenameClick both put
// the file name after it.
const QString kIrrTimeFileToPrefix = QStringLiteral("To File: ");

} // namespace

// Builds the page in this order: the tab strip with one shared set of controls, the output
// controls below it, and the handlers. Then the field table is built and the function of the first
// tab is shown. There is one set of controls for all eight functions; a tab change only chooses
// which record of IrrTimeFunctions they show and store.
QWidget *TirrSettingsForm::makeTimeSeriesPage()
{
    auto *page = new QWidget;
    // Eight tabs named F1..F8; tab index i is the record IrrTimeFunctions[i].
    TabControl1 = timeNamed(new platform::TabControl(page), "TabControl1");
    for (int i = 1; i <= kIrrTimeFunctionCount; ++i)
        TabControl1->addTab(QStringLiteral("F%1").arg(i));
    TabControl1->setTabIndex(0);
    // Every control of a function is a child of this single area, shared by all tabs.
    QWidget *area = TabControl1->area();

    // The caption "F1" is only a start; showIrrTimeEnabled sets it to the current tab's text.
    // StoreIrrTimeFunction reads item 1, "Disable", as a disabled function.
    rgEnable = timeRadios("rgEnable", QStringLiteral("F1"), {QStringLiteral("Enable"), QStringLiteral("Disable")}, area);
    gbIrrTimeChannel = timeNamed(new QGroupBox(QStringLiteral("Channel"), area), "gbIrrTimeChannel");
    cbIrrTimeChannel = timeNamed(new QComboBox(gbIrrTimeChannel), "cbIrrTimeChannel");
    (new QVBoxLayout(gbIrrTimeChannel))->addWidget(cbIrrTimeChannel);

    grbIrrTimeHardware = timeNamed(new QGroupBox(QStringLiteral("Hardware setup"), area), "grbIrrTimeHardware");
    // Item indexes match IrrTimeHardware::detector, which GeometryForHardware and
    // HardwareForGeometry convert.
    rgIrrTimeDetectorType = timeRadios("rgIrrTimeDetectorType", QStringLiteral("Detector type"),
                                       {QStringLiteral("Diffrel or Fiber"), QStringLiteral("Orbicel")}, grbIrrTimeHardware);
    // Has no caption of its own. It is shown only while the detector is item 1, and its item 0
    // makes irrTimeSourceInside true.
    rgIrrTimeOrbicel = timeRadios("rgIrrTimeOrbicel", QString(),
                                  {QStringLiteral("Source inside Sphere"), QStringLiteral("Source outside Sphere")},
                                  grbIrrTimeHardware);
    auto *hardware = new QHBoxLayout(grbIrrTimeHardware);
    hardware->addWidget(rgIrrTimeDetectorType);
    hardware->addWidget(rgIrrTimeOrbicel);

    // The order of these items is the colour index that SelectionsForCode gives and
    // CodeForSelections takes.
    rgIrrTimeColor = timeRadios("rgIrrTimeColor", QStringLiteral("Colorimetric Parameters"),
                                {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("X"),
                                 QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("u"), QStringLiteral("v"),
                                 QStringLiteral("Color Temp."), QStringLiteral("Dominant Wav."),
                                 QStringLiteral("Comp. Dom. Wav."), QStringLiteral("Purity"), QStringLiteral("CRI")},
                                area);
    rgIrrTimeColor->setColumns(2);
    rgIrrTimeObserver = timeRadios("rgIrrTimeObserver", QStringLiteral("CIE Standard Observer"),
                                   {QStringLiteral("2  degrees"), QStringLiteral("10 degrees")}, area);
    // Starts with the full list; ShowIrrTimeFunction and setIrrTimeLists replace the items to
    // match the hardware.
    rgIrrTimeRadio = timeRadios("rgIrrTimeRadio", QStringLiteral("Radiometric Parameters"),
                                IrrTimeRadioItems(IrrTimeLists::Full), area);
    rgIrrTimeRadio->setColumns(2);
    gbRadioWavRange = timeNamed(new QGroupBox(QStringLiteral("Wavelength range [nm]"), area), "gbRadioWavRange");
    edtIrrTimeRadioFrom = timeEdit("edtIrrTimeRadioFrom", gbRadioWavRange);
    edtIrrTimeRadioTo = timeEdit("edtIrrTimeRadioTo", gbRadioWavRange);
    auto *radioRange = new QHBoxLayout(gbRadioWavRange);
    radioRange->addWidget(edtIrrTimeRadioFrom);
    radioRange->addWidget(new QLabel(QStringLiteral("to"), gbRadioWavRange));
    radioRange->addWidget(edtIrrTimeRadioTo);

    rgIrrTimePhoto = timeRadios("rgIrrTimePhoto", QStringLiteral("Photometric Param"),
                                IrrTimePhotoItems(IrrTimeLists::Full), area);
    // Seven items, indexes 0..6. showIrrTimeValues shows a stored Peak only in that range, and
    // StoreIrrTimeFunction stores the index, -1 when none.
    rgIrrTimePeak = timeRadios("rgIrrTimePeak", QStringLiteral("Peak Parameters"),
                               {QStringLiteral("Center Wavelength"), QStringLiteral("Centroid Wavelength"),
                                QStringLiteral("Peak Wavelength"), QStringLiteral("Center Intensity"),
                                QStringLiteral("Centroid Intensity"), QStringLiteral("Peak Intensity"),
                                QStringLiteral("FWHM")},
                               area);
    gbPeakwavrange = timeNamed(new QGroupBox(QStringLiteral("Peak Wavelength range [nm]"), area), "gbPeakwavrange");
    edtIrrTimePeakFrom = timeEdit("edtIrrTimePeakFrom", gbPeakwavrange);
    edtIrrTimePeakTo = timeEdit("edtIrrTimePeakTo", gbPeakwavrange);
    auto *peakRange = new QHBoxLayout(gbPeakwavrange);
    peakRange->addWidget(edtIrrTimePeakFrom);
    peakRange->addWidget(new QLabel(QStringLiteral("to"), gbPeakwavrange));
    peakRange->addWidget(edtIrrTimePeakTo);

    // Distance and solid-angle edits; whether they show and which are editable is decided by
    // applyIrrTimeRadio and applyIrrTimePhoto.
    gbradiotimeEmit = timeNamed(new QGroupBox(QStringLiteral("Emittance parameters"), area), "gbradiotimeEmit");
    edtIrrTimeDistance = timeEdit("edtIrrTimeDistance", gbradiotimeEmit);
    edtIrrTimeSteradians = timeEdit("edtIrrTimeSteradians", gbradiotimeEmit);
    auto *emittance = new QGridLayout(gbradiotimeEmit);
    emittance->addWidget(new QLabel(QStringLiteral("Distance"), gbradiotimeEmit), 0, 0);
    emittance->addWidget(edtIrrTimeDistance, 0, 1);
    emittance->addWidget(new QLabel(QStringLiteral("meter"), gbradiotimeEmit), 0, 2);
    emittance->addWidget(new QLabel(QStringLiteral("Geometry"), gbradiotimeEmit), 1, 0);
    emittance->addWidget(edtIrrTimeSteradians, 1, 1);
    emittance->addWidget(new QLabel(QStringLiteral("steradians"), gbradiotimeEmit), 1, 2);

    // Item 1, "Preset", is the fixed scale. rgIrrTimeYaxisClick and the usedWhen rules of the Y
    // edits both test itemIndex() == 1.
    rgIrrTimeYaxis = timeRadios("rgIrrTimeYaxis", QStringLiteral("Y-axis [parameter] setting"),
                                {QStringLiteral("Autoscale Y-axis during measurements"),
                                 QStringLiteral("Preset Y-axis scale to a fixed level")},
                                nullptr);
    // The display span, unit buttons and Y limits named here are created nowhere else on this
    // page. makeIrrTimeFields and showIrrTimeValues use them after this call.
    irrdisplaygroup = MakeIrrDisplayGroup(area, new QLabel(QStringLiteral("Display Last")), rgIrrTimeYaxis,
                                          {{edtXaxisDisplayTime, "edtXaxisDisplayTime"},
                                           {rbIrrSeconds, "rbIrrSeconds"},
                                           {rbIrrMinutes, "rbIrrMinutes"},
                                           {rbIrrHours, "rbIrrHours"},
                                           {edtIrrTimeYmin, "edtIrrTimeYmin"},
                                           {edtIrrTimeYMax, "edtIrrTimeYMax"}});

    // Columns: 0 holds enable, channel, hardware and observer; 1 holds colour over four rows; 2
    // holds radiometric, its range and emittance; 3 holds photometric; 4 holds peak and its range.
    // Row 4 carries the display group across all five columns.
    auto *grid = new QGridLayout(area);
    grid->addWidget(rgEnable, 0, 0);
    grid->addWidget(gbIrrTimeChannel, 1, 0);
    grid->addWidget(grbIrrTimeHardware, 2, 0);
    grid->addWidget(rgIrrTimeObserver, 3, 0);
    grid->addWidget(rgIrrTimeColor, 0, 1, 4, 1);
    grid->addWidget(rgIrrTimeRadio, 0, 2, 2, 1);
    grid->addWidget(gbRadioWavRange, 2, 2);
    grid->addWidget(gbradiotimeEmit, 3, 2);
    grid->addWidget(rgIrrTimePhoto, 0, 3);
    grid->addWidget(rgIrrTimePeak, 0, 4, 2, 1);
    grid->addWidget(gbPeakwavrange, 2, 4);
    grid->addWidget(irrdisplaygroup, 4, 0, 1, 5);
    // A disabled function's Enable group keeps its size; the rest of the area stays empty.
    grid->setRowStretch(5, 1);
    // The empty column 5 takes the spare width, so the five used columns keep their natural
    // widths.
    grid->setColumnStretch(5, 1);

    // Sits outside the tab area, so it applies to the run as a whole. Its enabled state is also
    // the test the tab handlers, showIrrTimeValues and IrrTimeOkCheck use to tell editing from a
    // run's Info.
    irrTimeNoDisplay = timeNamed(new QCheckBox(QStringLiteral("Display No Graphics To Speed Up Data Processing"), page),
                                 "irrTimeNoDisplay");
    // The save settings are global fields, not per function, so they sit outside the tab area too.
    gbIrrTimeSave = timeNamed(new QGroupBox(QStringLiteral("Save Function Output"), page), "gbIrrTimeSave");
    rbIrrTimeSaveNo = timeNamed(new QRadioButton(QStringLiteral("Do not save Function Output"), gbIrrTimeSave),
                                "rbIrrTimeSaveNo");
    rbIrrTimeSaveYes = timeNamed(new QRadioButton(QStringLiteral("Save Function Output"), gbIrrTimeSave),
                                 "rbIrrTimeSaveYes");
    lblIrrTimeSaveEvery = timeNamed(new QLabel(QStringLiteral("Save every"), gbIrrTimeSave), "lblIrrTimeSaveEvery");
    edtIrrTimeSaveEvery = timeEdit("edtIrrTimeSaveEvery", gbIrrTimeSave);
    lblIrrTimeSeconds = timeNamed(new QLabel(QStringLiteral("Seconds"), gbIrrTimeSave), "lblIrrTimeSeconds");
    lblIrrTimeSaveFileTo = timeNamed(new QLabel(gbIrrTimeSave), "lblIrrTimeSaveFileTo");
    btnIrrTimeChangeFilename = timeNamed(new QPushButton(QStringLiteral("Change Output File..."), gbIrrTimeSave),
                                         "btnIrrTimeChangeFilename");
    chkIrrTimeCreateBackup = timeNamed(new QCheckBox(QStringLiteral("Create Backup File"), gbIrrTimeSave),
                                       "chkIrrTimeCreateBackup");
    auto *save = new QGridLayout(gbIrrTimeSave);
    save->addWidget(rbIrrTimeSaveNo, 0, 0);
    save->addWidget(rbIrrTimeSaveYes, 1, 0);
    save->addWidget(lblIrrTimeSaveEvery, 0, 1);
    save->addWidget(edtIrrTimeSaveEvery, 0, 2);
    save->addWidget(lblIrrTimeSeconds, 0, 3);
    save->addWidget(btnIrrTimeChangeFilename, 1, 1, 1, 2);
    save->addWidget(chkIrrTimeCreateBackup, 1, 3);
    save->addWidget(lblIrrTimeSaveFileTo, 2, 0, 1, 4);

    auto *layout = new QVBoxLayout(page);
    // Stretch 1 gives the tab control all spare height; the check box and save group keep their
    // natural size.
    layout->addWidget(TabControl1, 1);
    layout->addWidget(irrTimeNoDisplay);
    layout->addWidget(gbIrrTimeSave);
    layout->setSpacing(2);
    // The controls a choice shows keep their room while hidden.
    platform::KeepRoomWhenHidden({gbIrrTimeChannel, grbIrrTimeHardware, rgIrrTimeOrbicel, rgIrrTimeColor, rgIrrTimeObserver,
                                  rgIrrTimeRadio, rgIrrTimePhoto, rgIrrTimePeak, gbRadioWavRange, gbPeakwavrange,
                                  gbradiotimeEmit, irrdisplaygroup, lblIrrTimeSaveEvery, edtIrrTimeSaveEvery,
                                  lblIrrTimeSeconds, lblIrrTimeSaveFileTo, btnIrrTimeChangeFilename,
                                  chkIrrTimeCreateBackup});

    // Changing stores the function being left and can refuse the change. Change then shows the new
    // tab's function. Exit stores the function when focus leaves the tab strip.
    TabControl1->OnChanging = [this](int, int, bool &allow) { TabControl1Changing(allow); };
    TabControl1->OnChange = [this] { TabControl1Change(); };
    TabControl1->OnExit = [this](bool &allow) { TabControl1Exit(allow); };
    connect(rgEnable, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgEnableClick);
    connect(rgIrrTimeDetectorType, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimeDetectorTypeClick);
    connect(rgIrrTimeOrbicel, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimeOrbicelClick);
    connect(rgIrrTimeColor, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimeColorClick);
    connect(rgIrrTimeRadio, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimeRadioClick);
    connect(rgIrrTimePhoto, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimePhotoClick);
    connect(rgIrrTimePeak, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimePeakClick);
    connect(rgIrrTimeYaxis, &platform::RadioGroup::clicked, this, &TirrSettingsForm::rgIrrTimeYaxisClick);
    connect(irrTimeNoDisplay, &QCheckBox::clicked, this, &TirrSettingsForm::irrTimeNoDisplayClick);
    // The backup choice goes straight into the global settings; nothing else is stored for it.
    connect(chkIrrTimeCreateBackup, &QCheckBox::clicked, this, [](bool checked) { global.IrrTimeCreateBackup = checked; });
    connect(rbIrrTimeSaveNo, &QRadioButton::clicked, this, &TirrSettingsForm::rbIrrTimeSaveNoClick);
    connect(rbIrrTimeSaveYes, &QRadioButton::clicked, this, &TirrSettingsForm::rbIrrTimeSaveYesClick);
    // Taken when editing finishes; IrrTimeOkCheck takes it again, for text that never lost focus.
    connect(edtIrrTimeSaveEvery, &QLineEdit::editingFinished, this,
            [this] { platform::RunHandler([this] { edtIrrTimeSaveEveryChange(); }); });
    connect(btnIrrTimeChangeFilename, &QPushButton::clicked, this, &TirrSettingsForm::btnIrrTimeChangeFilenameClick);
    connect(btnSaveIrrTimeSettings, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { btnSaveIrrTimeSettingsClick(); }); });
    connect(btnLoadIrrTimeSettings, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { btnLoadIrrTimeSettingsClick(); }); });
    // The field table must exist before the first ShowIrrTimeFunction, which calls
    // m_irrTimeFields.show() through showIrrTimeValues.
    makeIrrTimeFields();
    ShowIrrTimeFunction();
    return page;
}

// The edits of the function on the selected tab. An edit is checked and taken only while the page
// shows it; one it hides (a function switched off, no graphics, a group its parameter does not
// use) keeps the value in use. Ranges typed run upward (the ends a file gave are the file's).
void TirrSettingsForm::makeIrrTimeFields()
{
    // The record is found again at each show, check or apply, through the current tab. One table
    // therefore serves all eight functions.
    const auto of = [this](auto field) {
        return core::FieldOfRecord([this] { return &global.IrrTimeFunctions[std::size_t(irrTimeTab())]; }, field);
    };
    using F = core::IrrTimeFunction;
    // The radiometric and peak ranges share one wavelength rule; both pairs are also ordered from
    // low to high.
    const kit::FieldRule wavelength = RadioRangeRule();
    const kit::FieldRule number = kit::FieldRule::Single();
    m_irrTimeFields = core::FieldTable(TabIrrTimeSeries);
    // Each add pairs an edit with its rule and the record member it shows and takes; ordered ties
    // a from-edit to its to-edit.
    m_irrTimeFields.add(edtIrrTimeRadioFrom, wavelength, of(&F::RadioFrom))
        .add(edtIrrTimeRadioTo, wavelength, of(&F::RadioTo))
        .ordered(edtIrrTimeRadioFrom, edtIrrTimeRadioTo)
        .add(edtIrrTimePeakFrom, wavelength, of(&F::PeakFrom))
        .add(edtIrrTimePeakTo, wavelength, of(&F::PeakTo))
        .ordered(edtIrrTimePeakFrom, edtIrrTimePeakTo)
        .add(edtIrrTimeDistance, PointSourceRule(), of(&F::Distance))
        .add(edtIrrTimeSteradians, PointSourceRule(), of(&F::SolidAngle))
        // A span of no time shows nothing.
        .add(edtXaxisDisplayTime, kit::FieldRule::Whole(1, INT32_MAX), of(&F::DisplaySpan))
        // A fixed axis shows the values between its ends; the ends of an autoscaled one cannot be
        // typed.
        .add(edtIrrTimeYmin, number, of(&F::YMin))
        .usedWhen([this] { return rgIrrTimeYaxis->itemIndex() == 1; })
        .add(edtIrrTimeYMax, number, of(&F::YMax))
        .usedWhen([this] { return rgIrrTimeYaxis->itemIndex() == 1; })
        .ordered(edtIrrTimeYmin, edtIrrTimeYMax);
}

// A tab index outside 0..7, such as -1 when no tab is selected, becomes 0 or 7. Indexing
// IrrTimeFunctions with it therefore never leaves the array.
int TirrSettingsForm::irrTimeTab() const
{
    return std::clamp(TabControl1->tabIndex(), 0, kIrrTimeFunctionCount - 1);
}

// True only for detector item 1 with sphere item 0. The sphere group's index is read even while it
// is hidden, but it is hidden only when the detector is not item 1.
bool TirrSettingsForm::irrTimeSourceInside() const
{
    return rgIrrTimeDetectorType->itemIndex() == 1 && rgIrrTimeOrbicel->itemIndex() == 0;
}

// kind holds an IrrTimeLists value as int, and m_irrTimeLists records which lists the groups show
// now. When the kind is unchanged, nothing is touched and the selections stay.
void TirrSettingsForm::setIrrTimeLists(int kind)
{
    const auto from = static_cast<IrrTimeLists>(m_irrTimeLists);
    const auto to = static_cast<IrrTimeLists>(kind);
    if (from == to)
        return;
    // Read before the items are replaced, because setTimeItems rebuilds both groups.
    IrrTimeSelections s{rgIrrTimeColor->itemIndex(), rgIrrTimeRadio->itemIndex(), rgIrrTimePhoto->itemIndex()};
    s = CarryOverSelections(from, to, s);
    setTimeItems(rgIrrTimeRadio, IrrTimeRadioItems(to));
    setTimeItems(rgIrrTimePhoto, IrrTimePhotoItems(to));
    // Only the radiometric and photometric selections are set again; the colour group's items do
    // not change.
    rgIrrTimeRadio->setItemIndex(s.radio);
    rgIrrTimePhoto->setItemIndex(s.photo);
    // Recorded last, so the next call compares against the lists now shown.
    m_irrTimeLists = kind;
}

void TirrSettingsForm::followIrrTimeHardware()
{
    // Must run before applyIrrTimeParameter, whose inside test reads this group's own hidden flag.
    rgIrrTimeOrbicel->setVisible(rgIrrTimeDetectorType->itemIndex() == 1);
    // Switches between the full and inside lists, carrying the selections over.
    // applyIrrTimeParameter then redoes the range edits and the emittance group for the new state.
    setIrrTimeLists(static_cast<int>(irrTimeSourceInside() ? IrrTimeLists::Inside : IrrTimeLists::Full));
    applyIrrTimeParameter();
}

void TirrSettingsForm::showIrrTimeEnabled(bool enabled)
{
    // The Enable group's title names the function, e.g. "F3" on the third tab.
    rgEnable->setTitle(TabControl1->tabText(irrTimeTab()));
    for (QWidget *w : std::initializer_list<QWidget *>{gbIrrTimeChannel, grbIrrTimeHardware, rgIrrTimeColor,
                                                        rgIrrTimeObserver, rgIrrTimeRadio, rgIrrTimePhoto, rgIrrTimePeak,
                                                        gbRadioWavRange, gbPeakwavrange})
        w->setVisible(enabled);
    // The display group shows only for an enabled function while "Display No Graphics" is
    // unchecked.
    irrdisplaygroup->setVisible(enabled && !irrTimeNoDisplay->isChecked());
    // The emittance group is only hidden here. When the function is enabled, applyIrrTimeColour,
    // applyIrrTimeRadio or applyIrrTimePhoto decide whether it shows.
    if (!enabled)
        gbradiotimeEmit->setVisible(false);
}

// Shows the global output settings; the same values appear whichever tab is current.
void TirrSettingsForm::showIrrTimeOutput()
{
    const core::Global &g = global;
    irrTimeNoDisplay->setChecked(g.IrrTimeNoDisplay);
    chkIrrTimeCreateBackup->setChecked(g.IrrTimeCreateBackup);
    (g.IrrTimeSave ? rbIrrTimeSaveYes : rbIrrTimeSaveNo)->setChecked(true);
    // The interval, file label, file button and backup check only show while saving is on.
    for (QWidget *w : std::initializer_list<QWidget *>{lblIrrTimeSaveEvery, edtIrrTimeSaveEvery, lblIrrTimeSeconds,
                                                        lblIrrTimeSaveFileTo, btnIrrTimeChangeFilename,
                                                        chkIrrTimeCreateBackup})
        w->setVisible(g.IrrTimeSave);
    edtIrrTimeSaveEvery->setText(QString::number(g.IrrTimeSaveEvery));
    lblIrrTimeSaveFileTo->setText(kIrrTimeFileToPrefix + g.IrrTimeOutputFile);
}

// Steps 3 to 8 of showing a function: channel, selections, values, hardware, output.
void TirrSettingsForm::showIrrTimeValues()
{
    // Looks up the record of the current tab; rgEnableClick also calls this, to reload the stored
    // values after the Enable choice changes.
    const core::IrrTimeFunction &r = global.IrrTimeFunctions[static_cast<std::size_t>(irrTimeTab())];
    // A channel that names no channel (a file may hold any byte) shows the first item; in a run's
    // Info (the controls disabled) a function whose instrument is absent shows none.
    int item = irrTimeNoDisplay->isEnabled() ? 0 : -1;
    // Only a channel number below ChannelCount indexes ChannelNames. The combo lists only active
    // channels, so the match is by name. A name not in the combo, e.g. an inactive channel, shows
    // the first item.
    if (r.Channel < core::ChannelCount()) {
        const int found = cbIrrTimeChannel->findText(global.ChannelNames[r.Channel], Qt::MatchExactly);
        item = found >= 0 ? found : 0;
    }
    // An empty combo gets -1 whatever item was found.
    cbIrrTimeChannel->setCurrentIndex(cbIrrTimeChannel->count() > 0 ? item : -1);

    // The lists must already match r.Geometry, as ShowIrrTimeFunction makes them, because the
    // indexes are those of that geometry's lists.
    const IrrTimeSelections s = SelectionsForCode(r.Code, r.Geometry);
    rgIrrTimeColor->setItemIndex(s.colour);
    rgIrrTimeRadio->setItemIndex(s.radio);
    rgIrrTimePhoto->setItemIndex(s.photo);
    // A stored Peak of -1, or any value past 6, shows no peak parameter.
    rgIrrTimePeak->setItemIndex(r.Peak >= 0 && r.Peak <= 6 ? r.Peak : -1);
    rgIrrTimeObserver->setItemIndex(r.Observer);

    // Writes the record's range, emittance, span and Y values into their edits.
    m_irrTimeFields.show();
    rbIrrSeconds->setChecked(r.DisplayUnit == 0);
    rbIrrMinutes->setChecked(r.DisplayUnit == 1);
    rbIrrHours->setChecked(r.DisplayUnit == 2);
    rgIrrTimeYaxis->setItemIndex(r.YAxisMode);

    // Geometries outside 0..2 show as detector 0, per HardwareForGeometry. The sphere group's
    // visibility is set directly, and the lists were already chosen from the geometry.
    const IrrTimeHardware h = HardwareForGeometry(r.Geometry);
    rgIrrTimeDetectorType->setItemIndex(h.detector);
    rgIrrTimeOrbicel->setItemIndex(h.sphere);
    rgIrrTimeOrbicel->setVisible(h.detector == 1);

    // The output settings are global but are shown again with each function.
    showIrrTimeOutput();
    // Makes the Y-limit edits editable or read-only to match the Y-axis mode just restored.
    rgIrrTimeYaxisClick();
}

// Shows the current tab's record in full. The lists are set straight from the stored geometry,
// with no carry-over, because the selections come from the stored code right after.
void TirrSettingsForm::ShowIrrTimeFunction()
{
    const core::IrrTimeFunction &r = global.IrrTimeFunctions[static_cast<std::size_t>(irrTimeTab())];
    const IrrTimeLists lists = ListsForGeometry(r.Geometry);
    setTimeItems(rgIrrTimeRadio, IrrTimeRadioItems(lists));
    setTimeItems(rgIrrTimePhoto, IrrTimePhotoItems(lists));
    // Recorded so a later hardware click carries selections over from these lists.
    m_irrTimeLists = static_cast<int>(lists);
    // A negative code is a disabled function; CodeForSelections stores -1 for a disabled one.
    const bool enabled = r.Code >= 0;
    rgEnable->setItemIndex(enabled ? 0 : 1);
    showIrrTimeEnabled(enabled);
    showIrrTimeValues();
    // applyIrrTimeParameter runs only for an enabled function, since showIrrTimeEnabled has hidden
    // the groups it would set.
    if (enabled)
        applyIrrTimeParameter();
}

bool TirrSettingsForm::StoreIrrTimeFunction()
{
    // Nothing of the function is stored until every edit shown passed.
    if (!m_irrTimeFields.check())
        return false;
    // Only after the check does the record of the current tab receive any value.
    core::IrrTimeFunction &r = global.IrrTimeFunctions[static_cast<std::size_t>(irrTimeTab())];
    const IrrTimeSelections s{rgIrrTimeColor->itemIndex(), rgIrrTimeRadio->itemIndex(), rgIrrTimePhoto->itemIndex()};
    // The old code is passed so that a function with nothing selected keeps its previous code.
    r.Code = CodeForSelections(rgEnable->itemIndex() == 1, s, irrTimeSourceInside(), r.Code);
    // Stores -1 when no peak parameter is selected.
    r.Peak = static_cast<int16_t>(rgIrrTimePeak->itemIndex());
    // Stays NrOfChannels when the combo's text matches no channel name, e.g. when the combo is
    // empty. Otherwise the first channel whose name matches wins.
    r.Channel = static_cast<uint8_t>(global.NrOfChannels);
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.ChannelNames[static_cast<std::size_t>(ch)] == cbIrrTimeChannel->currentText()) {
            r.Channel = static_cast<uint8_t>(ch);
            break;
        }
    // An observer index of -1, nothing selected, is stored as 0; the Y-axis mode below is handled
    // the same way.
    r.Observer = static_cast<uint8_t>(std::max(rgIrrTimeObserver->itemIndex(), 0));
    // The sphere index counts even while its group is hidden.
    r.Geometry = GeometryForHardware({rgIrrTimeDetectorType->itemIndex(), rgIrrTimeOrbicel->itemIndex()});
    // Copies the shown edits into the record; hidden edits keep their stored values.
    m_irrTimeFields.apply();
    // The display's unit goes with its span, while the page shows them.
    if (platform::ShownWithin(edtXaxisDisplayTime, TabIrrTimeSeries)) {
        // With no unit button checked, the stored unit stays as it was.
        if (rbIrrSeconds->isChecked())
            r.DisplayUnit = 0;
        else if (rbIrrMinutes->isChecked())
            r.DisplayUnit = 1;
        else if (rbIrrHours->isChecked())
            r.DisplayUnit = 2;
    }
    r.YAxisMode = static_cast<uint8_t>(std::max(rgIrrTimeYaxis->itemIndex(), 0));
    return true;
}

// Refills the channel combo with the names of active channels only. Combo indexes therefore differ
// from channel numbers, and showing and storing both match by name.
void TirrSettingsForm::fillIrrTimeChannels()
{
    cbIrrTimeChannel->clear();
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch))
            cbIrrTimeChannel->addItem(global.ChannelNames[static_cast<std::size_t>(ch)]);
    // The first channel is selected, or none when no channel is active.
    cbIrrTimeChannel->setCurrentIndex(cbIrrTimeChannel->count() > 0 ? 0 : -1);
}

// The list includes irrTimeNoDisplay on purpose: its enabled state is the flag other handlers read
// to tell editing from a run's Info.
void TirrSettingsForm::setIrrTimeControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             irrTimeNoDisplay, grbIrrTimeHardware, rgEnable, rgIrrTimeColor, gbIrrTimeChannel, rgIrrTimeObserver,
             rgIrrTimeRadio, rgIrrTimePhoto, rgIrrTimePeak, gbRadioWavRange, gbPeakwavrange, irrdisplaygroup,
             gbIrrTimeSave, gbradiotimeEmit, btnSaveIrrTimeSettings, btnLoadIrrTimeSettings})
        w->setEnabled(on);
}

void TirrSettingsForm::EnableIrrTimeControls()
{
    setIrrTimeControlsEnabled(true);
}

void TirrSettingsForm::DisableIrrTimeControls()
{
    setIrrTimeControlsEnabled(false);
}

// Channels are filled and the controls disabled before the function is shown. showIrrTimeValues
// then sees the disabled state and shows no channel for a function whose channel is not listed.
void TirrSettingsForm::ShowIrrTimeInfo()
{
    fillIrrTimeChannels();
    DisableIrrTimeControls();
    ShowIrrTimeFunction();
    ShowPage(TabIrrTimeSeries->objectName());
    show();
    raise();
}

// True without storing while the controls are disabled or another settings page is current.
bool TirrSettingsForm::IrrTimeOkCheck()
{
    if (!irrTimeNoDisplay->isEnabled() || PageControl1->page(PageControl1->tabIndex()) != TabIrrTimeSeries)
        return true;
    // A "Save every" text never left is taken all the same.
    bool stored = false;
    // The && stores the function only when the "Save every" text was taken. The result is false if
    // either step fails.
    platform::RunHandler([this, &stored] { stored = edtIrrTimeSaveEveryChange() && StoreIrrTimeFunction(); });
    return stored;
}

// In a run's Info (the controls disabled) a tab only shows the run's functions.
void TirrSettingsForm::TabControl1Changing(bool &allowChange)
{
    // In a run's Info the change is always allowed and nothing is stored. Otherwise a function
    // whose edits fail the check keeps its tab.
    allowChange = !irrTimeNoDisplay->isEnabled() || StoreIrrTimeFunction();
}

void TirrSettingsForm::TabControl1Change()
{
    ShowIrrTimeFunction();
}

void TirrSettingsForm::TabControl1Exit(bool &allowExit)
{
    // Same rule as TabControl1Changing, for focus leaving the tab strip.
    allowExit = !irrTimeNoDisplay->isEnabled() || StoreIrrTimeFunction();
}

void TirrSettingsForm::rgEnableClick()
{
    // Item 0 is "Enable".
    const bool enabled = rgEnable->itemIndex() == 0;
    showIrrTimeEnabled(enabled);
    // Reloads the stored record, so choices made on the page since the last store are shown again
    // as stored.
    showIrrTimeValues();
    if (!enabled)
        return;
    // A function whose stored code is still negative has no parameter yet. The first colour item
    // is selected, so enabling gives it a parameter to store.
    if (global.IrrTimeFunctions[static_cast<std::size_t>(irrTimeTab())].Code < 0) {
        rgIrrTimeColor->setItemIndex(0);
        rgIrrTimeColorClick();
    } else {
        applyIrrTimeParameter();
    }
}

void TirrSettingsForm::rgIrrTimeDetectorTypeClick()
{
    followIrrTimeHardware();
}

void TirrSettingsForm::rgIrrTimeOrbicelClick()
{
    followIrrTimeHardware();
}

// The range edits and the emittance group as the selected parameter asks.
void TirrSettingsForm::applyIrrTimeParameter()
{
    // The first group with a selection decides, colour before radiometric before photometric. With
    // nothing selected, the edits and the emittance group stay as they are.
    if (rgIrrTimeColor->itemIndex() >= 0)
        applyIrrTimeColour();
    else if (rgIrrTimeRadio->itemIndex() >= 0)
        applyIrrTimeRadio();
    else if (rgIrrTimePhoto->itemIndex() >= 0)
        applyIrrTimePhoto();
}

// A colour parameter uses neither wavelength range nor emittance, so all four range edits turn
// read-only and the emittance group hides.
void TirrSettingsForm::applyIrrTimeColour()
{
    for (QLineEdit *e : {edtIrrTimeRadioFrom, edtIrrTimeRadioTo, edtIrrTimePeakFrom, edtIrrTimePeakTo})
        setTimeEditEditable(e, false);
    gbradiotimeEmit->setVisible(false);
}

void TirrSettingsForm::applyIrrTimeRadio()
{
    // With a peak parameter the peak range is typed and the radiometric range is read-only;
    // without one it is the other way round.
    const bool peak = rgIrrTimePeak->itemIndex() >= 0;
    setTimeEditEditable(edtIrrTimeRadioFrom, !peak);
    setTimeEditEditable(edtIrrTimeRadioTo, !peak);
    setTimeEditEditable(edtIrrTimePeakFrom, peak);
    setTimeEditEditable(edtIrrTimePeakTo, peak);
    const int item = rgIrrTimeRadio->itemIndex();
    // The inside test reads the sphere group's own hidden flag, set by followIrrTimeHardware or
    // showIrrTimeValues. It does not depend on whether the whole page is showing.
    const bool inside = !rgIrrTimeOrbicel->isHidden() && rgIrrTimeOrbicel->itemIndex() == 0;
    // E.g. item 8 with the source outside shows the group, while item 7 hides it.
    gbradiotimeEmit->setVisible(!inside && item >= kIrrTimeFirstEmittanceRadio);
    setTimeEditEditable(edtIrrTimeDistance, true);
    // Distance is always editable; steradians only from item 10 on, so items 8 and 9 show it
    // read-only.
    setTimeEditEditable(edtIrrTimeSteradians, item >= kIrrTimeFirstEmittanceRadio + 2);
}

void TirrSettingsForm::applyIrrTimePhoto()
{
    for (QLineEdit *e : {edtIrrTimeRadioFrom, edtIrrTimeRadioTo, edtIrrTimePeakFrom, edtIrrTimePeakTo})
        setTimeEditEditable(e, false);
    const int item = rgIrrTimePhoto->itemIndex();
    const bool inside = !rgIrrTimeOrbicel->isHidden() && rgIrrTimeOrbicel->itemIndex() == 0;
    // Photometric items 0 and 1 never show emittance; items 2 and up show it unless the source is
    // inside the sphere.
    gbradiotimeEmit->setVisible(!inside && item >= kIrrTimePhotoEmitted);
    setTimeEditEditable(edtIrrTimeDistance, true);
    // Steradians is read-only only for item 3.
    setTimeEditEditable(edtIrrTimeSteradians, item != kIrrTimeCandela);
}

// The click handlers keep one parameter group selected. Colour and photometric clear every other
// group, peak included; radiometric keeps a peak, which works with it.
void TirrSettingsForm::rgIrrTimeColorClick()
{
    // A click that leaves no item selected changes nothing.
    if (rgIrrTimeColor->itemIndex() < 0)
        return;
    rgIrrTimeRadio->setItemIndex(-1);
    rgIrrTimePhoto->setItemIndex(-1);
    rgIrrTimePeak->setItemIndex(-1);
    applyIrrTimeColour();
}

void TirrSettingsForm::rgIrrTimeRadioClick()
{
    if (rgIrrTimeRadio->itemIndex() < 0)
        return;
    rgIrrTimeColor->setItemIndex(-1);
    rgIrrTimePhoto->setItemIndex(-1);
    applyIrrTimeRadio();
}

void TirrSettingsForm::rgIrrTimePhotoClick()
{
    if (rgIrrTimePhoto->itemIndex() < 0)
        return;
    rgIrrTimeRadio->setItemIndex(-1);
    rgIrrTimeColor->setItemIndex(-1);
    rgIrrTimePeak->setItemIndex(-1);
    applyIrrTimePhoto();
}

void TirrSettingsForm::rgIrrTimePeakClick()
{
    // Nothing changes when the click leaves no peak selected.
    if (rgIrrTimePeak->itemIndex() < 0)
        return;
    // A peak parameter needs a radiometric one; when none is selected, the first item is chosen.
    if (rgIrrTimeRadio->itemIndex() < 0)
        rgIrrTimeRadio->setItemIndex(0);
    rgIrrTimeColor->setItemIndex(-1);
    rgIrrTimePhoto->setItemIndex(-1);
    // Applies the radiometric rules, which make the peak range editable because a peak is now
    // selected.
    rgIrrTimeRadioClick();
}

void TirrSettingsForm::rgIrrTimeYaxisClick()
{
    // Item 1 is the fixed scale; only then can the Y limits be typed, matching their usedWhen
    // rules.
    const bool fixed = rgIrrTimeYaxis->itemIndex() == 1;
    setTimeEditEditable(edtIrrTimeYmin, fixed);
    setTimeEditEditable(edtIrrTimeYMax, fixed);
}

void TirrSettingsForm::irrTimeNoDisplayClick()
{
    // Stored globally at once, for all functions.
    global.IrrTimeNoDisplay = irrTimeNoDisplay->isChecked();
    // The display group shows only while Enable is selected and graphics are wanted.
    irrdisplaygroup->setVisible(rgEnable->itemIndex() == 0 && !irrTimeNoDisplay->isChecked());
}

void TirrSettingsForm::rbIrrTimeSaveNoClick()
{
    // Stored at once, then showIrrTimeOutput hides the file and interval controls.
    global.IrrTimeSave = false;
    showIrrTimeOutput();
}

void TirrSettingsForm::rbIrrTimeSaveYesClick()
{
    // Stored at once, then showIrrTimeOutput shows the file and interval controls.
    global.IrrTimeSave = true;
    showIrrTimeOutput();
}

bool TirrSettingsForm::edtIrrTimeSaveEveryChange()
{
    QString text = edtIrrTimeSaveEvery->text();
    // TakeSaveEvery gets the text by reference and may change it as well as the global interval.
    const bool taken = core::TakeSaveEvery(text, global.IrrTimeSaveEvery);
    // The edit is rewritten only when TakeSaveEvery changed the text.
    if (text != edtIrrTimeSaveEvery->text())
        edtIrrTimeSaveEvery->setText(text);
    return taken;
}

void TirrSettingsForm::btnIrrTimeChangeFilenameClick()
{
    // The dialog sets IrrTimeOutputFile; the label is refreshed from it afterwards.
    ChangeIrrTimeOutputFile();
    lblIrrTimeSaveFileTo->setText(kIrrTimeFileToPrefix + global.IrrTimeOutputFile);
}

void TirrSettingsForm::btnSaveIrrTimeSettingsClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter Irradiance Function Definition Filename");
    options.filter = QStringLiteral("Function Definition Files|*.ICF");
    options.requiredExt = QStringLiteral("icf");
    options.dir = global.DataDir;
    options.fileName = QStringLiteral("New.icf");
    // An empty name means the dialog was cancelled.
    const QString name = platform::SaveFileDialog(options);
    if (name.isEmpty())
        return;
    // Stops here when MayOverwrite returns false.
    if (!kit::MayOverwrite(name))
        return;
    // The current tab's edits are stored first, so the file holds them. When their check fails, no
    // file is written.
    if (StoreIrrTimeFunction())
        core::SaveIrrTimeDefinitionFile(name);
}

void TirrSettingsForm::btnLoadIrrTimeSettingsClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Load Irradiance Function Definition Filename");
    options.filter = QStringLiteral("Function Definition Files|*.ICF");
    options.dir = global.DataDir;
    options.anyName = true;
    // Only the first chosen file is loaded.
    QStringList chosen = platform::OpenFilesDialog(options);
    if (chosen.isEmpty())
        return;
    QString name = chosen.first();
    // A name without the extension, e.g. "run", becomes "run.icf". "run.Icf" is kept, since the
    // test ignores case.
    if (!name.endsWith(QStringLiteral(".ICF"), Qt::CaseInsensitive))
        name += QStringLiteral(".icf");
    // An empty result means FindFile found no file; the user is warned and nothing is loaded.
    const QString found = kit::FindFile(name);
    if (found.isEmpty()) {
        platform::MessageDlg(name + QStringLiteral(" does not exist. Please select ") +
                                 QStringLiteral("a file from the list to Load a Function Definition File"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    // When loading throws, a message is shown and LoadIrrTimeSettings is called instead.
    try {
        core::LoadIrrTimeDefinitionFile(found);
    } catch (const std::exception &) {
        platform::ShowMessage(QStringLiteral("ICF file not in Quintelle 6.2 or higher format"));
        core::LoadIrrTimeSettings();
    }
    // Shows the current tab's function either way, so the page matches the settings now held.
    ShowIrrTimeFunction();
}

} // namespace irradiance
