/*
 * Edits the history channel functions, one tab per record in core::Global::HcfFunctions, together
 * with the save options that all functions share. ShowFunctionTab copies the current tab's record
 * into the controls. ValidateHistoryFunctionTab checks the controls and writes them back only once
 * every check has passed. It runs when the tab changes, when the tab control is left, and on OK.
 * The FieldTable built in addFields binds the numeric edits to record members through record(), so
 * it always works on the current tab. Each function also remembers the serial and name of its
 * channel's instrument: its channel follows that instrument, and OK is refused while the
 * instrument is away.
 */
#include "history/THisFuncForm.h"

#include "core/settings/outputfolder.h"
#include "core/settings/typedfields.h"
#include "history/expressioncompiler.h"
#include "history/historydefinitions.h"
#include "history/scriptfunctions.h"
#include "history/seriesinstruments.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace history {

// Set only while empty, so the first form built keeps it; that form's destructor clears it.
THisFuncForm *HisFuncForm = nullptr;

namespace {

// The function types as the group's items; item 5 ("Oxygen" or "Chem") is there only while one
// of the two applications is on.
enum FunctionItem { ItemNone, ItemIntegral, ItemUserDefined, ItemViewSpectrum, ItemPeak, ItemOxygenOrChem };
// The stored type of a user-defined function run as a script. Both this type and type 2 show as
// ItemUserDefined, and ScriptRadioButton tells them apart.
constexpr uint8_t kScriptType = 6;
// Upper bound of the "Nr of peaks" field. Zero is allowed and shows no peaks.
constexpr int kMaxPeaks = 100;
// Minimum height; the constructor uses the larger of this and the layout's size hint.
constexpr int kFormHeight = 627;

// Returns the widget it was given, so creating, naming and assigning a control fit one expression.
template <typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLineEdit *edit(const QString &name)
{
    return named(new QLineEdit, name);
}

// A channel box the user may also type into, as the original's drop-down boxes.
QComboBox *channelBox(const QString &name)
{
    auto *box = named(new QComboBox, name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// The entry the box's text names (ignoring case), -1 for a text that names none.
int channelIndex(const QComboBox *box)
{
    // The current item counts only while the edit text still equals it exactly. Otherwise the
    // typed text is looked up; MatchFixedString compares without case, so "abc" finds an item
    // "ABC".
    const int current = box->currentIndex();
    if (current >= 0 && box->itemText(current) == box->currentText())
        return current;
    return box->findText(box->currentText(), Qt::MatchFixedString);
}

// None selected (and no text) for a channel the list does not hold, or -1.
void selectChannel(QComboBox *box, int channel)
{
    // A negative or out-of-range channel clears both the selection and the editable text, so no
    // stale typed name is left showing.
    const bool listed = channel >= 0 && channel < box->count();
    box->setCurrentIndex(listed ? channel : -1);
    if (!listed)
        box->setEditText(QString());
}

// The name with ".hcf" unless its extension is ".HCF" in any case.
QString withHcfExtension(const QString &path)
{
    // "set.HCF" and "set.hcf" are kept as they are. "set" becomes "set.hcf", and "set.txt" becomes
    // "set.txt.hcf".
    return QFileInfo(path).suffix().compare(QLatin1String("hcf"), Qt::CaseInsensitive) == 0 ? path
                                                                                           : path + QStringLiteral(".hcf");
}

// The types computed from one channel: integral, spectrum view, peak, oxygen or chemometry.
bool usesChannel(uint8_t type)
{
    // Only these types keep an instrument in takeFunctionInstruments; every other type gets an
    // empty serial and name.
    return type == 1 || type == 3 || type == 4 || type == 5 || type == 7 || type == 8;
}

// The instrument at the channel now; empty when none is, or when it cannot be told apart from
// another (the function then keeps its channel).
QString serialAt(int ch)
{
    return core::InstrumentSerial(ch);
}

// Type 5 is shown as its own item only while the main window has Oxygen or Chem enabled. Otherwise
// ShowFunctionTab shows it as None.
bool applicationForType5()
{
    return core::MainUi().checked(ui::OxygenEnabled1) || core::MainUi().checked(ui::ChemEnabled1);
}

} // namespace

// Builds the tab row and stacks the type group, the mode group, the definition pages and the
// display group in the tab area. The no-graphics box, the save group and the buttons go below the
// tabs. bindHandlers and addFields come after every control exists, because they connect and bind
// those controls.
THisFuncForm::THisFuncForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HisFuncForm"));
    setWindowTitle(QStringLiteral("History Channel Function Entry"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    TabControl1 = named(new platform::TabControl, "TabControl1");
    // Tabs are named F1 up to the function count, and tab i edits HcfFunctions[i].
    for (int f = 1; f <= core::Global::HistoryFunctionCount; ++f)
        TabControl1->addTab(QStringLiteral("F%1").arg(f));

    RadioGroupFType = named(new platform::RadioGroup(QStringLiteral("Function Type")), "RadioGroupFType");
    for (const char *item : {"None", "Integral", "User Defined", "View Spectrum", "Peak"})
        RadioGroupFType->addItem(QLatin1String(item));
    RadioGroupFType->setColumns(5);
    RadioGroupMmode = named(new platform::RadioGroup(QStringLiteral("Measure Mode")), "RadioGroupMmode");
    for (const char *item : {"Scope", "Absorbance", "Transmittance", "Irradiance"})
        RadioGroupMmode->addItem(QLatin1String(item));
    RadioGroupMmode->setColumns(4);

    buildDefinitionPages();
    buildDisplayGroup();

    auto *area = new QVBoxLayout(TabControl1->area());
    area->addWidget(RadioGroupFType);
    area->addWidget(RadioGroupMmode);
    area->addWidget(GroupBoxFDef);
    area->addWidget(GroupBoxDisplay);
    area->addStretch(1);

    Nodisplay = named(new QCheckBox(QStringLiteral("Display No Graphics To Speed Up Data Processing")), "Nodisplay");
    buildSaveGroup();

    okbtn = named(new QPushButton(QStringLiteral("OK")), "okbtn");
    cancelbtn = named(new QPushButton(QStringLiteral("Cancel")), "cancelbtn");
    HCFSaveSetbtn = named(new QPushButton(QStringLiteral("Save HCF...")), "HCFSaveSetbtn");
    HCFSaveSetbtn->setToolTip(QStringLiteral("Save Function Definition"));
    HCFLoadSetbtn = named(new QPushButton(QStringLiteral("Load HCF...")), "HCFLoadSetbtn");
    HCFLoadSetbtn->setToolTip(QStringLiteral("Load Function Definition"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HCFSaveSetbtn);
    buttons->addWidget(HCFLoadSetbtn);
    buttons->addStretch(1);
    buttons->addWidget(okbtn);
    buttons->addWidget(cancelbtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TabControl1, 1);
    layout->addWidget(Nodisplay);
    layout->addWidget(GroupBoxSave);
    layout->addLayout(buttons);

    bindHandlers();
    addFields();
    // The size with every group shown, so that the form keeps it whatever a type hides.
    resize(sizeHint().width(), std::max(kFormHeight, sizeHint().height()));
    // An OK that did not come through leaving the tabs (the Enter key, a script) checks the tab
    // all the same.
    platform::SetOkCheck(this, [this] {
        bool passed = false;
        platform::RunHandler([&] {
            // In read-only mode OK passes unchecked. Otherwise, in order, the save interval, the
            // current tab, and every function's instrument are checked. Short-circuiting stops at
            // the first failure, so only one complaint is shown.
            passed = ViewOnly || (EditeveryExit() && ValidateHistoryFunctionTab() && functionsOnTheirInstruments());
        });
        return passed;
    });
    if (!HisFuncForm)
        HisFuncForm = this;
}

THisFuncForm::~THisFuncForm()
{
    if (HisFuncForm == this)
        HisFuncForm = nullptr;
}

core::Global::HCFrecord &THisFuncForm::record()
{
    // Uses the current tab's record. With no tab selected, the index -1 is raised to 0, giving the
    // first function.
    return core::global.HcfFunctions[std::size_t(std::max(TabControl1->tabIndex(), 0))];
}

void THisFuncForm::addFields()
{
    using HCFrecord = core::Global::HCFrecord;
    // Wavelengths, factors and axis ends go into 4-byte fields; a span of no time shows nothing,
    // and a spectrum view marks up to 100 peaks, or none. A range whose ends are reversed or equal
    // holds no pixel (the function would give 0), and a fixed axis shows the values between its
    // ends: a range shown as the record holds it (an older file's) is refused as a typed one is.
    const kit::FieldRule number = kit::FieldRule::Single();
    // The getter calls record() each time the field is used, so one table serves whichever tab is
    // current.
    const auto inRecord = [this](auto member) { return core::FieldOfRecord([this] { return &record(); }, member); };
    // Adds one page's from/to pair and their order check. It returns the table so the caller can
    // chain that page's extra fields.
    const auto range = [&](QLineEdit *from, QLineEdit *to) -> core::FieldTable & {
        return fields.add(from, number, inRecord(&HCFrecord::FromWavelength))
            .add(to, number, inRecord(&HCFrecord::ToWavelength))
            .ordered(from, to, core::RangeInUse::Refused);
    };
    range(EditFrom1, EditTo1).add(EditMF, number, inRecord(&HCFrecord::MultiplyFactor));
    // A spectrum view marks from 0 to 100 peaks.
    range(EditFrom2, EditTo2).add(EditNrPeak, kit::FieldRule::Whole(0, kMaxPeaks), inRecord(&HCFrecord::NrOfPeaks));
    // The display span and Y limits sit on the third chain only to join the same table. They
    // belong to the shared display group, not to the peak page.
    range(EditFrom3, EditTo3)
        .add(EditDisplayTime, kit::FieldRule::Whole(1, INT32_MAX), inRecord(&HCFrecord::DisplayTime))
        .add(Editymin, number, inRecord(&HCFrecord::YMin))
        .add(Editymax, number, inRecord(&HCFrecord::YMax))
        .ordered(Editymin, Editymax, core::RangeInUse::Refused);
}

// Builds one QStackedWidget page per function type, and RadioGroupFTypeClick chooses among them.
// The integral, view-spectrum and peak pages share the rangePage layout and differ only in their
// third row. The user-defined page holds the input/script choice and the expression edit; the last
// page has only a channel box.
void THisFuncForm::buildDefinitionPages()
{
    GroupBoxFDef = named(new QGroupBox(QStringLiteral("Function Definition")), "GroupBoxFDef");
    FunctionPages = named(new QStackedWidget, "FunctionPages");
    auto *groupLayout = new QVBoxLayout(GroupBoxFDef);
    groupLayout->addWidget(FunctionPages);

    const auto page = [this](const char *name) {
        auto *p = named(new QWidget, name);
        FunctionPages->addWidget(p);
        return p;
    };
    // A page of a type over a wavelength range of one channel (n: 1 integral, 2 view spectrum,
    // 3 peak), with the type's own row below; its controls named with n.
    const auto rangePage = [&page](const char *name, int n, QComboBox *&channel, QLineEdit *&from, QLineEdit *&to,
                                   const QString &label, QWidget *last) {
        QWidget *p = page(name);
        channel = channelBox(QStringLiteral("ComboBoxChannel%1").arg(n));
        from = edit(QStringLiteral("EditFrom%1").arg(n));
        to = edit(QStringLiteral("EditTo%1").arg(n));
        auto *grid = new QGridLayout(p);
        grid->addWidget(new QLabel(QStringLiteral("Spectrometer Channel:")), 0, 0);
        grid->addWidget(channel, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Wavelength range [nm]:")), 1, 0);
        auto *range = new QHBoxLayout;
        range->addWidget(new QLabel(QStringLiteral("From")));
        range->addWidget(from);
        range->addWidget(new QLabel(QStringLiteral("To")));
        range->addWidget(to);
        grid->addLayout(range, 1, 1);
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label), 2, 0);
        // Without a label, the last control spans both columns of row 2, as the peak output group
        // does.
        grid->addWidget(last, 2, label.isEmpty() ? 0 : 1, 1, label.isEmpty() ? 2 : 1);
        grid->setRowStretch(3, 1);
        return p;
    };

    EditMF = edit("EditMF");
    IntegralPage = rangePage("IntegralPage", 1, ComboBoxChannel1, EditFrom1, EditTo1, QStringLiteral("Multiply with:"), EditMF);

    UserDefinedPage = page("UserDefinedPage");
    GroupBoxUDType = named(new QGroupBox(QStringLiteral("Select UD Function Type")), "GroupBoxUDType");
    InputFRadioButton = named(new QRadioButton(QStringLiteral("Input Function")), "InputFRadioButton");
    ScriptRadioButton = named(new QRadioButton(QStringLiteral("Script")), "ScriptRadioButton");
    auto *udType = new QHBoxLayout(GroupBoxUDType);
    udType->addWidget(InputFRadioButton);
    udType->addWidget(ScriptRadioButton);
    EditScriptButton = named(new QPushButton(QStringLiteral("Edit Script")), "EditScriptButton");
    btnLegend = named(new QPushButton(QStringLiteral("Legend")), "btnLegend");
    // Hidden until showLegendButton finds more than one channel.
    btnLegend->hide();
    LabelUD = named(new QLabel(QStringLiteral("Example: log10(m(456)+m(765)/s1(321))+0.234*s2(345)")), "LabelUD");
    Edituserdefined = edit("Edituserdefined");
    auto *udButtons = new QVBoxLayout;
    udButtons->addWidget(EditScriptButton);
    udButtons->addWidget(btnLegend);
    udButtons->addStretch(1);
    auto *udTop = new QHBoxLayout;
    udTop->addWidget(GroupBoxUDType, 1);
    udTop->addLayout(udButtons);
    auto *userDefined = new QVBoxLayout(UserDefinedPage);
    userDefined->addLayout(udTop);
    userDefined->addWidget(LabelUD);
    userDefined->addWidget(Edituserdefined);
    userDefined->addStretch(1);

    EditNrPeak = edit("EditNrPeak");
    ViewSpectrumPage = rangePage("ViewSpectrumPage", 2, ComboBoxChannel2, EditFrom2, EditTo2,
                                 QStringLiteral("Nr of peaks to display:"), EditNrPeak);

    peakdef = named(new platform::RadioGroup(QStringLiteral("Peak Output")), "peakdef");
    peakdef->addItem(QStringLiteral("Wavelength"));
    peakdef->addItem(QStringLiteral("Intensity"));
    peakdef->setColumns(2);
    PeakPage = rangePage("PeakPage", 3, ComboBoxChannel3, EditFrom3, EditTo3, {}, peakdef);

    // Serves the oxygen and chemometry item, which needs only a channel.
    OxygenPage = page("OxygenPage");
    ComboBoxChannel4 = channelBox("ComboBoxChannel4");
    auto *oxygen = new QGridLayout(OxygenPage);
    oxygen->addWidget(new QLabel(QStringLiteral("Spectrometer Channel:")), 0, 0);
    oxygen->addWidget(ComboBoxChannel4, 0, 1);
    oxygen->setColumnStretch(1, 1);
    oxygen->setRowStretch(1, 1);
}

void THisFuncForm::buildDisplayGroup()
{
    GroupBoxDisplay = named(new QGroupBox(QStringLiteral("Function Display Settings")), "GroupBoxDisplay");
    RadioX = named(new platform::RadioGroup(QStringLiteral("X-axis [time]")), "RadioX");
    RadioY = named(new platform::RadioGroup(QStringLiteral("Y-axis [Function Value]")), "RadioY");
    for (platform::RadioGroup *axis : {RadioX, RadioY}) {
        axis->addItem(QStringLiteral("Auto"));
        axis->addItem(QStringLiteral("Fixed"));
        axis->setColumns(2);
    }
    LabelDisplayLast = named(new QLabel(QStringLiteral("Display Last")), "LabelDisplayLast");
    EditDisplayTime = edit("EditDisplayTime");
    RadioSeconds = named(new QRadioButton(QStringLiteral("Seconds")), "RadioSeconds");
    RadioMinutes = named(new QRadioButton(QStringLiteral("Minutes")), "RadioMinutes");
    RadioHours = named(new QRadioButton(QStringLiteral("Hours")), "RadioHours");
    // Their own button group makes the three unit buttons exclude only one another.
    auto *units = new QButtonGroup(GroupBoxDisplay);
    for (QRadioButton *b : {RadioSeconds, RadioMinutes, RadioHours})
        units->addButton(b);
    LabelYMin = named(new QLabel(QStringLiteral("YMin")), "LabelYMin");
    Editymin = edit("Editymin");
    LabelYMax = named(new QLabel(QStringLiteral("YMax")), "LabelYMax");
    Editymax = edit("Editymax");

    // The time axis and its span at the left, the value axis and its limits at the right.
    auto *span = new QHBoxLayout;
    span->addWidget(LabelDisplayLast);
    span->addWidget(EditDisplayTime);
    for (QRadioButton *b : {RadioSeconds, RadioMinutes, RadioHours})
        span->addWidget(b);
    span->addStretch(1);
    auto *limits = new QHBoxLayout;
    limits->addWidget(LabelYMin);
    limits->addWidget(Editymin);
    limits->addWidget(LabelYMax);
    limits->addWidget(Editymax);
    limits->addStretch(1);
    auto *grid = new QGridLayout(GroupBoxDisplay);
    grid->addWidget(RadioX, 0, 0);
    grid->addLayout(span, 1, 0);
    grid->addWidget(RadioY, 0, 1);
    grid->addLayout(limits, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    // The width of nine zeros in the edit's font caps the span and limit edits, keeping them
    // compact whatever font is in use.
    const int editWidth = EditDisplayTime->fontMetrics().horizontalAdvance(QStringLiteral("000000000"));
    for (QLineEdit *e : {EditDisplayTime, Editymin, Editymax})
        e->setMaximumWidth(editWidth);
}

void THisFuncForm::buildSaveGroup()
{
    GroupBoxSave = named(new QGroupBox(QStringLiteral("Save Function Output")), "GroupBoxSave");
    RadioSaveNo = named(new QRadioButton(QStringLiteral("Do not save Function Output")), "RadioSaveNo");
    RadioSaveYes = named(new QRadioButton(QStringLiteral("Save Function Output")), "RadioSaveYes");
    // The starting state; ShowFunctionTab then sets it from HistorySave.
    RadioSaveNo->setChecked(true);
    LabelSaveEvery = named(new QLabel(QStringLiteral("Save every")), "LabelSaveEvery");
    Editevery = edit("Editevery");
    LabelEverySeconds = named(new QLabel(QStringLiteral("Seconds")), "LabelEverySeconds");
    LabelToFile = named(new QLabel(QStringLiteral("To File: ")), "LabelToFile");
    SaveHCFBtn = named(new QPushButton(QStringLiteral("Change Output File...")), "SaveHCFBtn");
    CreateBackup = named(new QCheckBox(QStringLiteral("Create Backup File")), "CreateBackup");

    auto *grid = new QGridLayout(GroupBoxSave);
    grid->addWidget(RadioSaveNo, 0, 0, 1, 2);
    grid->addWidget(RadioSaveYes, 1, 0, 1, 2);
    grid->addWidget(LabelSaveEvery, 0, 2);
    grid->addWidget(Editevery, 0, 3);
    grid->addWidget(LabelEverySeconds, 0, 4);
    grid->addWidget(CreateBackup, 0, 5);
    grid->addWidget(LabelToFile, 1, 2, 1, 3);
    grid->addWidget(SaveHCFBtn, 1, 5);
    grid->setColumnStretch(4, 1);
    // The controls a choice shows keep their room while hidden.
    platform::KeepRoomWhenHidden({LabelSaveEvery, Editevery, LabelEverySeconds, LabelToFile, SaveHCFBtn, CreateBackup});
    // Called here so the save controls start hidden, matching RadioSaveNo.
    updateSaveControls();
}

void THisFuncForm::bindHandlers()
{
    // The tab control's callbacks set the flag that allows or forbids changing or leaving the tab;
    // each runs ValidateHistoryFunctionTab unless read-only.
    TabControl1->OnChanging = [this](int, int, bool &allowChange) { TabControl1Changing(allowChange); };
    TabControl1->OnChange = [this] { TabControl1Change(); };
    TabControl1->OnExit = [this](bool &allowExit) { TabControl1Exit(allowExit); };
    // Wraps each handler so it runs through platform::RunHandler.
    const auto handler = [](auto fn) {
        return [fn] { platform::RunHandler(fn); };
    };
    connect(RadioGroupFType, &platform::RadioGroup::clicked, this, handler([this] { RadioGroupFTypeClick(); }));
    connect(RadioX, &platform::RadioGroup::clicked, this, handler([this] { RadioXClick(); }));
    connect(RadioY, &platform::RadioGroup::clicked, this, handler([this] { RadioYClick(); }));
    connect(RadioSaveNo, &QRadioButton::clicked, this, handler([this] { RadioSaveNoClick(); }));
    connect(RadioSaveYes, &QRadioButton::clicked, this, handler([this] { RadioSaveYesClick(); }));
    // Acts when left (Enter: eventFilter), not at every key.
    connect(Editevery, &QLineEdit::editingFinished, this, handler([this] { EditeveryExit(); }));
    // The filter sees Enter before the dialog's default OK button does; see eventFilter.
    Editevery->installEventFilter(this);
    connect(SaveHCFBtn, &QPushButton::clicked, this, handler([this] { SaveHCFBtnClick(); }));
    connect(HCFSaveSetbtn, &QPushButton::clicked, this, handler([this] { HCFSaveSetbtnClick(); }));
    connect(HCFLoadSetbtn, &QPushButton::clicked, this, handler([this] { HCFLoadSetbtnClick(); }));
    connect(InputFRadioButton, &QRadioButton::clicked, this, handler([this] { InputFRadioButtonClick(); }));
    connect(ScriptRadioButton, &QRadioButton::clicked, this, handler([this] { ScriptRadioButtonClick(); }));
    connect(Nodisplay, &QCheckBox::clicked, this, handler([this] { NodisplayClick(); }));
    // Connected to toggled rather than clicked, so the setChecked in ShowFunctionTab also writes
    // HistoryCreateBackup, with the value it was just read from.
    connect(CreateBackup, &QCheckBox::toggled, this, [](bool on) { core::global.HistoryCreateBackup = on; });
    connect(okbtn, &QPushButton::clicked, this, handler([this] { okbtnClick(); }));
    connect(cancelbtn, &QPushButton::clicked, this, handler([this] { cancelbtnClick(); }));
    connect(btnLegend, &QPushButton::clicked, this, handler([this] { btnLegendClick(); }));
    connect(EditScriptButton, &QPushButton::clicked, this, handler([this] { EditScriptButtonClick(); }));
}

// --- opening ------------------------------------------------------------------------------------

void THisFuncForm::ShowHistoryFunctionEntry()
{
    // Loads the settings and records each function's instrument before showing the form modally.
    // Only OK saves the settings.
    LoadHistorySettings();
    takeFunctionInstruments();
    // Editable first, so that the tab shown enables only what its type uses.
    SetFunctionEntryEditable();
    ShowFunctionTab();
    RadioGroupFTypeClick();
    if (platform::ShowModal(this, QStringLiteral("History Channel Function Entry")) == platform::mrOk) {
        const core::UserSave userSave;
        SaveHistorySettings();
    }
    // A run keeps the definitions it started with, at its instruments' channels.
    ApplySeriesInstruments();
}

// Non-modal: the form is shown and raised, and the method returns at once.
void THisFuncForm::ShowFunctionEntryReadOnly()
{
    LoadHistorySettings();
    // The run's definitions are shown, each function on its own instrument's channel.
    ApplySeriesInstruments();
    // Runs after ApplySeriesInstruments, so the instruments are taken from the run's channels.
    takeFunctionInstruments();
    SetFunctionEntryReadOnly();
    ShowFunctionTab();
    RadioGroupFTypeClick();
    show();
    raise();
}

QList<QWidget *> THisFuncForm::editingControls() const
{
    // The tab control and OK and Cancel are not listed, so a read-only form can still change tabs
    // and close.
    return {RadioGroupFType, RadioGroupMmode, ComboBoxChannel1, ComboBoxChannel2, ComboBoxChannel3,
            ComboBoxChannel4, EditFrom1, EditFrom2, EditFrom3, EditTo1, EditTo2, EditTo3, EditMF,
            Edituserdefined, GroupBoxUDType, EditScriptButton, GroupBoxDisplay, peakdef, EditNrPeak,
            GroupBoxSave, HCFSaveSetbtn, HCFLoadSetbtn, Nodisplay, CreateBackup};
}

void THisFuncForm::SetFunctionEntryReadOnly()
{
    for (QWidget *w : editingControls())
        w->setEnabled(false);
    // Read by the tab handlers, the OK check and the radio-button handlers, which skip validation
    // and keep edits disabled while it is set.
    ViewOnly = true;
}

void THisFuncForm::SetFunctionEntryEditable()
{
    for (QWidget *w : editingControls())
        w->setEnabled(true);
    ViewOnly = false;
}

// --- one tab ------------------------------------------------------------------------------------

void THisFuncForm::ShowFunctionTab()
{
    const core::Global &g = core::global;
    const int tab = std::max(TabControl1->tabIndex(), 0);
    const core::Global::HCFrecord &r = g.HcfFunctions[std::size_t(tab)];
    // The function's instrument, wherever it sits now; none chosen while it is away.
    const int channel = channelOfFunction(tab);
    // Holds the remembered instrument only when channelOfFunction found no channel for it. When
    // the instrument is present, an empty FunctionInstrument is passed to each box's choice.
    const FunctionInstrument away = channel < 0 ? functionInstruments[std::size_t(tab)] : FunctionInstrument{};

    LabelUD->setText(QStringLiteral("Example: log10(m(456)+m(765)/s1(321))+0.234*s2(345)"));
    for (QComboBox *box : channelBoxes()) {
        core::ListChannelNames(*box);
        choiceOf(box).take(away.serial, away.name);
    }

    // Types 2 and 6 both select User Defined and differ in which radio button is checked. Type 5
    // shows as None while neither application is on. Any other type is used directly as the item
    // index.
    switch (r.FunctionType) {
    case 2:
        RadioGroupFType->setItemIndex(ItemUserDefined);
        InputFRadioButton->setChecked(true);
        InputFRadioButtonClick();
        break;
    case 5:
        RadioGroupFType->setItemIndex(applicationForType5() ? ItemOxygenOrChem : ItemNone);
        break;
    case kScriptType:
        RadioGroupFType->setItemIndex(ItemUserDefined);
        ScriptRadioButton->setChecked(true);
        LabelUD->setEnabled(false);
        Edituserdefined->setEnabled(false);
        Edituserdefined->setText(QStringLiteral("Script"));
        break;
    default:
        RadioGroupFType->setItemIndex(r.FunctionType);
        break;
    }
    // Shows the page and groups that match the item before the values are filled in.
    RadioGroupFTypeClick();

    RadioGroupMmode->setItemIndex(r.MeasureMode);
    for (QComboBox *box : channelBoxes())
        selectChannel(box, channel);

    peakdef->setItemIndex(r.PeakOutput);

    RadioX->setItemIndex(r.XAxisFixed);
    // The span edits follow the X item, so they show only with a fixed time axis.
    updateDisplayLast();
    RadioY->setItemIndex(r.YAxisFixed);
    RadioYClick();

    RadioSeconds->setChecked(r.DisplayTimeUnit == 0);
    RadioMinutes->setChecked(r.DisplayTimeUnit == 1);
    RadioHours->setChecked(r.DisplayTimeUnit == 2);
    fields.show();

    (g.HistorySave == 1 ? RadioSaveYes : RadioSaveNo)->setChecked(true);
    Editevery->setText(QString::number(g.HistorySaveEvery));
    updateSaveControls();
    // The two check boxes hold the options themselves.
    Nodisplay->setChecked(g.HistoryNoDisplay);
    CreateBackup->setChecked(g.HistoryCreateBackup);
    // Run after Nodisplay is set, since it decides whether the display group shows.
    updateDisplayGroup();
}

// Checks the channel first (for types with a channel box), then the expression (for input
// functions), then the bound fields. Any failure reports and returns false before the record is
// touched.
bool THisFuncForm::ValidateHistoryFunctionTab()
{
    core::Global &g = core::global;
    const int tab = std::max(TabControl1->tabIndex(), 0);
    const auto error = [this](const QString &text) {
        platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK, this);
        return false;
    };

    const int item = std::max(RadioGroupFType->itemIndex(), 0);
    // The item index becomes the type. For example, Peak (item 4) stores 4 and uses
    // ComboBoxChannel3, while User Defined with Script checked stores 6.
    const auto type = uint8_t(item == ItemUserDefined && ScriptRadioButton->isChecked() ? kScriptType : item);
    QComboBox *channel = nullptr;
    switch (type) {
    case 1:
        channel = ComboBoxChannel1;
        break;
    case 3:
        channel = ComboBoxChannel2;
        break;
    case 4:
        channel = ComboBoxChannel3;
        break;
    case 5:
        channel = ComboBoxChannel4;
        break;
    default:
        break;
    }
    // A typed name that matches no channel is no channel either; an item names the channel its
    // instrument has now (none while an instrument it named is away, which is told by its name).
    int index = -1;
    if (channel) {
        // channelIndex gives -1 for an unmatched text, so the value passed is 0 for no channel and
        // 1-based otherwise. A negative result stops validation.
        index = choiceOf(channel).channelForCommand(channelIndex(channel) + 1, this);
        if (index < 0)
            return false;
        // A channel at or beyond NrOfChannels is refused even if the box lists it.
        if (index >= g.NrOfChannels) {
            core::TellChannelNotAvailable(this);
            return false;
        }
    }

    if (item == ItemUserDefined && InputFRadioButton->isChecked()) {
        // Lowered, normalized and written back to the edit before compiling, so the user sees
        // exactly the text that was compiled.
        QString text = Edituserdefined->text().toLower();
        if (text.isEmpty())
            return error(QStringLiteral("Empty function definition string not allowed"));
        kit::NormalizeExpressionText(text);
        Edituserdefined->setText(text);
        // One box, with the first fault the compile found.
        bool ok = true;
        QStringList faults;
        // Functions are numbered from 1, so the first tab compiles as function 1.
        CompileHistoryExpression(text, tab + 1, ok, &faults);
        if (!ok)
            return error(QStringLiteral("Error in function definition string") +
                         (faults.isEmpty() ? QString() : u'\r' + faults.front()));
    }

    // The display's edits are checked and taken only while the form shows them; one it hides (no
    // graphics, an automatic axis, a spectrum view) keeps the value in use.
    if (!fields.check())
        return false;

    // Taken whole: nothing of the tab before it all passed.
    core::Global::HCFrecord &r = record();
    r.FunctionType = type;
    r.MeasureMode = uint8_t(std::max(RadioGroupMmode->itemIndex(), 0));
    r.PeakOutput = uint8_t(std::max(peakdef->itemIndex(), 0));
    // Types without a channel box keep their previous Channel.
    if (channel)
        r.Channel = uint8_t(index);
    // The instrument at the chosen channel is remembered for this function; a type without a
    // channel remembers none.
    functionInstruments[std::size_t(tab)] =
        channel ? FunctionInstrument{serialAt(index), g.ChannelNames[std::size_t(index)]} : FunctionInstrument{};
    // A definition of another type keeps the expression it had.
    if (item == ItemUserDefined)
        r.Expression = Edituserdefined->text();
    r.XAxisFixed = uint8_t(std::max(RadioX->itemIndex(), 0));
    r.YAxisFixed = uint8_t(std::max(RadioY->itemIndex(), 0));
    // The unit is taken only while the span edits are shown, which means a shown, fixed X axis.
    if (platform::ShownWithin(EditDisplayTime, this))
        r.DisplayTimeUnit = RadioSeconds->isChecked() ? 0 : (RadioMinutes->isChecked() ? 1 : 2);
    fields.apply();
    return true;
}

std::array<QComboBox *, 4> THisFuncForm::channelBoxes() const
{
    return {ComboBoxChannel1, ComboBoxChannel2, ComboBoxChannel3, ComboBoxChannel4};
}

core::ChosenInstrument &THisFuncForm::choiceOf(const QComboBox *box)
{
    const std::array<QComboBox *, 4> boxes = channelBoxes();
    // Looks up the box's position among the four channel boxes to pick the matching channelChoices
    // entry; only those four boxes are passed in.
    return channelChoices[std::size_t(std::find(boxes.begin(), boxes.end(), box) - boxes.begin())];
}

void THisFuncForm::ShowDevicesAnew()
{
    // Does nothing while the form is hidden.
    if (!isVisible())
        return;
    for (QComboBox *box : channelBoxes()) {
        // follow maps the current selection (1-based, 0 for none) to the channel its instrument
        // holds now. The list is then rebuilt and that channel selected, or none.
        const int now = choiceOf(box).follow(channelIndex(box) + 1);
        core::ListChannelNames(*box);
        selectChannel(box, now);
    }
}

// Takes a snapshot of each function's instrument from its stored channel. Types without a channel,
// and channels whose instrument cannot be told apart, get an empty serial and name.
void THisFuncForm::takeFunctionInstruments()
{
    const core::Global &g = core::global;
    for (std::size_t f = 0; f < functionInstruments.size(); ++f) {
        const core::Global::HCFrecord &r = g.HcfFunctions[f];
        const QString serial = usesChannel(r.FunctionType) ? serialAt(r.Channel) : QString();
        functionInstruments[f] = {serial, serial.isEmpty() ? QString() : g.ChannelNames[r.Channel]};
    }
}

int THisFuncForm::channelOfFunction(int f) const
{
    // With no remembered serial, the stored channel stands. Otherwise the result is wherever
    // ChannelOfSerial finds that serial now; callers treat a negative value as the instrument
    // being away.
    const QString &serial = functionInstruments[std::size_t(f)].serial;
    if (serial.isEmpty())
        return core::global.HcfFunctions[std::size_t(f)].Channel;
    return core::ChannelOfSerial(serial);
}

// Stops at the first function whose instrument is away, shows its tab and tells the user. Only
// when none is away are all stored channels moved to their instruments' current channels, so a
// refused OK changes no channel.
bool THisFuncForm::functionsOnTheirInstruments()
{
    core::Global &g = core::global;
    for (int f = 0; f < int(functionInstruments.size()); ++f) {
        if (channelOfFunction(f) >= 0)
            continue;
        // Shown with no channel chosen, to be given another or none.
        TabControl1->setTabIndex(f);
        ShowFunctionTab();
        core::TellInstrumentWent(functionInstruments[std::size_t(f)].name, functionInstruments[std::size_t(f)].serial,
                                 this);
        return false;
    }
    for (int f = 0; f < int(functionInstruments.size()); ++f)
        g.HcfFunctions[std::size_t(f)].Channel = uint8_t(channelOfFunction(f));
    return true;
}

// --- handlers -----------------------------------------------------------------------------------

// Read-only, a tab only shows the run's definitions: nothing is taken back into them.
void THisFuncForm::TabControl1Changing(bool &allowChange)
{
    allowChange = ViewOnly || ValidateHistoryFunctionTab();
}

void THisFuncForm::TabControl1Change()
{
    ShowFunctionTab();
}

void THisFuncForm::TabControl1Exit(bool &allowExit)
{
    // The same check runs when focus leaves the tab control.
    allowExit = ViewOnly || ValidateHistoryFunctionTab();
}

void THisFuncForm::setXAxisShown(bool shown)
{
    RadioX->setVisible(shown);
    updateDisplayLast();
}

void THisFuncForm::updateDisplayLast()
{
    // Uses isHidden rather than isVisible, so the X group counts as shown even while the display
    // group or the dialog itself is hidden.
    const bool shown = !RadioX->isHidden() && RadioX->itemIndex() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{LabelDisplayLast, EditDisplayTime, RadioSeconds, RadioMinutes, RadioHours})
        w->setVisible(shown);
}

void THisFuncForm::updateDisplayGroup()
{
    // Hidden when no graphics are wanted, and for type None or no item (index 0 or -1).
    GroupBoxDisplay->setVisible(!Nodisplay->isChecked() && RadioGroupFType->itemIndex() > ItemNone);
}

void THisFuncForm::RadioGroupFTypeClick()
{
    const int item = RadioGroupFType->itemIndex();
    GroupBoxFDef->setVisible(item > ItemNone);
    // Measure mode shows for Integral through Peak only, not for None or the oxygen/chem item.
    RadioGroupMmode->setVisible(item > ItemNone && item < ItemOxygenOrChem);
    updateDisplayGroup();
    GroupBoxSave->setVisible(true);
    switch (item) {
    case ItemIntegral:
        FunctionPages->setCurrentWidget(IntegralPage);
        setXAxisShown(true);
        break;
    case ItemUserDefined: {
        FunctionPages->setCurrentWidget(UserDefinedPage);
        const int tab = std::max(TabControl1->tabIndex(), 0);
        // Reads the stored type rather than the radio buttons, so choosing User Defined on a
        // stored script function opens it as a script.
        if (core::global.HcfFunctions[std::size_t(tab)].FunctionType == kScriptType) {
            ScriptRadioButton->setChecked(true);
            ScriptRadioButtonClick();
        } else {
            InputFRadioButton->setChecked(true);
            InputFRadioButtonClick();
        }
        setXAxisShown(true);
        break;
    }
    case ItemViewSpectrum:
        FunctionPages->setCurrentWidget(ViewSpectrumPage);
        // A spectrum view has no time axis, so the X group and the span edits are hidden.
        setXAxisShown(false);
        break;
    case ItemPeak:
        FunctionPages->setCurrentWidget(PeakPage);
        setXAxisShown(true);
        break;
    case ItemOxygenOrChem:
        FunctionPages->setCurrentWidget(OxygenPage);
        break;
    default:
        break;
    }
}

void THisFuncForm::RadioXClick()
{
    updateDisplayLast();
}

void THisFuncForm::RadioYClick()
{
    const bool fixed = RadioY->itemIndex() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{LabelYMin, Editymin, LabelYMax, Editymax})
        w->setVisible(fixed);
}

void THisFuncForm::updateSaveControls()
{
    const bool save = RadioSaveYes->isChecked();
    // The controls keep their room while hidden (see buildSaveGroup), so switching the choice does
    // not reflow the group.
    for (QWidget *w : std::initializer_list<QWidget *>{LabelSaveEvery, Editevery, LabelEverySeconds, LabelToFile, SaveHCFBtn,
                                                      CreateBackup})
        w->setVisible(save);
    LabelToFile->setText(QStringLiteral("To File: ") + core::global.HistoryOutputFile);
}

void THisFuncForm::RadioSaveNoClick()
{
    updateSaveControls();
    // Written to the global at the click, like the other save options on this form.
    core::global.HistorySave = 0;
}

void THisFuncForm::RadioSaveYesClick()
{
    updateSaveControls();
    core::global.HistorySave = 1;
}

bool THisFuncForm::EditeveryExit()
{
    core::Global &g = core::global;
    const QString text = Editevery->text();
    // Hidden with "Do not save", it is not used: it shows the value in use again.
    if (text == QString::number(g.HistorySaveEvery) || !platform::ShownWithin(Editevery, this)) {
        Editevery->setText(QString::number(g.HistorySaveEvery));
        return true;
    }
    QString shown = text;
    // TakeSaveEvery decides whether the text is accepted and may correct it in place; the text it
    // leaves is shown back either way.
    const bool taken = core::TakeSaveEvery(shown, g.HistorySaveEvery, this);
    Editevery->setText(shown);
    return taken;
}

bool THisFuncForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in "Save every" takes its text; a refused one is told once and goes no further.
    if (watched == Editevery && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bool taken = false;
            platform::RunHandler([&] { taken = EditeveryExit(); });
            // Consuming the key keeps Enter from reaching the dialog's default OK button after a
            // refusal.
            if (!taken)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void THisFuncForm::SaveHCFBtnClick()
{
    core::Global &g = core::global;
    const QFileInfo current(g.HistoryOutputFile);
    QString dir = kit::FolderOf(g.HistoryOutputFile);
    // A vanished folder is reported, and the dialog opens in the data folder instead.
    if (!kit::DirectoryExists(dir)) {
        platform::MessageDlg(QStringLiteral("Directory to which files were saved before does no longer exist. "
                                            "Default Pathname has been changed to: ") +
                                 g.DataDir,
                             platform::MsgDlgType::Information, platform::mbOK, this);
        dir = g.DataDir;
    }
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter History Channel Function Output Filename");
    options.dir = dir;
    options.fileName = current.fileName();
    options.filter = QStringLiteral("History Channel Output File|*.dat");
    options.requiredExt = QStringLiteral("dat");
    const QString name = platform::SaveFileDialog(options);
    // The output file changes only when a name came back and overwriting it is allowed. The label
    // is refreshed either way.
    if (!name.isEmpty() && kit::MayOverwrite(name, platform::MsgDlgType::Warning, this))
        g.HistoryOutputFile = name;
    LabelToFile->setText(QStringLiteral("To File: ") + g.HistoryOutputFile);
}

void THisFuncForm::HCFSaveSetbtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter History Channel Function Definition Filename");
    // Always starts in the data folder with the name "New.hcf".
    options.dir = core::global.DataDir;
    options.fileName = QStringLiteral("New.hcf");
    options.filter = QStringLiteral("Function Definition Files|*.HCF");
    options.requiredExt = QStringLiteral("hcf");
    const QString name = platform::SaveFileDialog(options);
    if (!name.isEmpty() && kit::MayOverwrite(name, platform::MsgDlgType::Warning, this))
        SaveHcfFile(name);
}

void THisFuncForm::HCFLoadSetbtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Load History Channel Function Definition Filename");
    options.dir = core::global.DataDir;
    options.filter = QStringLiteral("Function Definition Files|*.HCF");
    // anyName lets a typed name through, so the extension is added and the file's existence
    // checked below.
    options.anyName = true;
    const QStringList chosen = platform::OpenFilesDialog(options);
    if (chosen.isEmpty())
        return;
    const QString name = withHcfExtension(chosen.first());
    if (!kit::FileExists(name)) {
        platform::MessageDlg(name + QStringLiteral(" does not exist. Please select ") +
                                 QStringLiteral("a file from the list to Load a Function Definition File"),
                             platform::MsgDlgType::Warning, platform::mbOK, this);
        return;
    }
    LoadHcfFile(name);
    // After loading, instruments are taken from the loaded channels, and the current tab is
    // redrawn from its record.
    takeFunctionInstruments();
    ShowFunctionTab();
}

void THisFuncForm::showLegendButton()
{
    // Shown only with more than one channel; nothing here hides it again.
    if (core::global.NrOfChannels > 1)
        btnLegend->show();
}

void THisFuncForm::InputFRadioButtonClick()
{
    showLegendButton();
    // Read-only, the expression edit stays disabled.
    if (!ViewOnly) {
        LabelUD->setEnabled(true);
        Edituserdefined->setEnabled(true);
    }
    // Always shows the stored expression, so switching back from Script brings it back into the
    // edit.
    Edituserdefined->setText(core::global.HcfFunctions[std::size_t(std::max(TabControl1->tabIndex(), 0))].Expression);
    EditScriptButton->setEnabled(false);
}

void THisFuncForm::ScriptRadioButtonClick()
{
    LabelUD->setEnabled(false);
    Edituserdefined->setEnabled(false);
    // The edit holds "Script", which ValidateHistoryFunctionTab then stores as the expression of a
    // script function.
    Edituserdefined->setText(QStringLiteral("Script"));
    if (!ViewOnly)
        EditScriptButton->setEnabled(true);
}

void THisFuncForm::NodisplayClick()
{
    core::global.HistoryNoDisplay = Nodisplay->isChecked();
    updateDisplayGroup();
}

void THisFuncForm::okbtnClick()
{
    // A disabled type group means read-only mode, in which the non-modal form is only hidden.
    // Otherwise the platform's OK handling runs, with the check set in the constructor.
    if (!RadioGroupFType->isEnabled())
        hide();
    else
        platform::OkClick(this);
}

void THisFuncForm::cancelbtnClick()
{
    // In read-only mode Cancel only hides the form. Otherwise the modal dialog ends with mrCancel
    // and nothing is saved.
    if (!RadioGroupFType->isEnabled())
        hide();
    else
        done(platform::mrCancel);
}

void THisFuncForm::btnLegendClick()
{
    const core::Global &g = core::global;
    // Explains the expression's channel symbols: m names channel 0, and s1, s2 and so on name the
    // channels after it, as in the example text.
    QStringList lines{QStringLiteral("m  = ") + g.ChannelNames[0]};
    for (int ch = 1; ch < core::ChannelCount(); ++ch)
        lines << QStringLiteral("s%1 = ").arg(ch) + g.ChannelNames[std::size_t(ch)];
    platform::ShowMessage(lines.join(u'\r'));
}

void THisFuncForm::EditScriptButtonClick()
{
    // The script belongs to the current function, numbered from 1.
    EditScriptFile(TabControl1->tabIndex() + 1);
}

} // namespace history
