// The Color of Object form: its building, its pages, OK and Cancel, and the start of the L*a*b*
// chart; its settings and fields are in cooformsettings.cpp, its reference colour in
// cooformreference.cpp.
#include "colour/Tcooform.h"

#include "colour/TlabchartF.h"
#include "colour/formparts.h"
#include "colour/labchart.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/cie/objectcolour.h"
#include "state/global.h"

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
#include <algorithm>

namespace colour {

// Set only by the first Tcooform built, and cleared only by that instance's destructor.
Tcooform *cooform = nullptr;

using core::global;

namespace {

QLineEdit *edit(QWidget *parent, const char *name)
{
    return named(new QLineEdit(parent), name);
}

QPushButton *button(const QString &caption, QWidget *parent, const char *name)
{
    return named(new QPushButton(caption, parent), name);
}

platform::RadioGroup *radioGroup(const QString &caption, std::initializer_list<const char *> items, QWidget *parent,
                                 const char *name)
{
    auto *group = named(new platform::RadioGroup(caption, parent), name);
    for (const char *item : items)
        group->addItem(QString::fromLatin1(item));
    return group;
}

// One item per entry of cie::IlluminantNames, in two columns. Each name is a string_view, so its
// length is passed rather than relying on a terminating zero.
platform::RadioGroup *illuminantGroup(QWidget *parent, const char *name)
{
    auto *group = named(new platform::RadioGroup(QStringLiteral("Illuminant"), parent), name);
    for (std::string_view item : cie::IlluminantNames)
        group->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
    group->setColumns(2);
    return group;
}

platform::RadioGroup *observerGroup(QWidget *parent, const char *name)
{
    auto *group = named(new platform::RadioGroup(QStringLiteral("CIE Standard Observer"), parent), name);
    for (const char *item : core::ObserverNames)
        group->addItem(QString::fromLatin1(item));
    return group;
}

} // namespace

Tcooform::Tcooform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("cooform"));
    setWindowTitle(QStringLiteral("Color of Object Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl1 = named(new platform::PageControl(this), "PageControl1");
    // The chart and time-series pages get the names held in ChartPageName and TimePageName.
    TabSheetChart = named(PageControl1->addPage(QStringLiteral("LABChart")), ChartPageName);
    TabSheetTime = named(PageControl1->addPage(QStringLiteral("Time Series")), TimePageName);
    buildChartPage();
    buildTimePage();

    okbtn = button(QStringLiteral("&OK"), this, "okbtn");
    Cancelbtn = button(QStringLiteral("&Cancel"), this, "Cancelbtn");
    SaveCOOBtn = button(QStringLiteral("Save Settings"), this, "SaveCOOBtn");
    LoadCOOBtn = button(QStringLiteral("Load Settings"), this, "LoadCOOBtn");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SaveCOOBtn);
    buttons->addWidget(LoadCOOBtn);
    buttons->addStretch(1);
    buttons->addWidget(okbtn);
    buttons->addWidget(Cancelbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(okbtn, &QPushButton::clicked, this, &Tcooform::okbtnClick);
    connect(Cancelbtn, &QPushButton::clicked, this, &Tcooform::CancelbtnClick);
    connect(SaveCOOBtn, &QPushButton::clicked, this, &Tcooform::SaveCOOBtnClick);
    connect(LoadCOOBtn, &QPushButton::clicked, this, &Tcooform::LoadCOOBtnClick);
    // OnChanging can refuse a page change; OnChange runs after the change and saves and loads the
    // settings for the two pages.
    PageControl1->OnChanging = [this](int, int, bool &allow) { pageChanging(allow); };
    PageControl1->OnChange = [this] { pageChanged(); };
    PageControl1->setTabIndex(ChartPage);
    // An OK with a "Save every" text never left takes it all the same; on the time-series page
    // the function shown is checked before OK starts it.
    platform::SetOkCheck(this, [this] {
        const bool timeSeries = PageControl1->tabIndex() == TimePage && Cooparambox->isEnabled();
        return cooEditeveryExit() && (!timeSeries || StoreColorTimeFunction());
    });

    if (!cooform)
        cooform = this;

    // A damaged file is kept aside and its defaults taken, so that the form shows and writes them.
    fillChannelBoxes();
    platform::RunHandler([this] { LoadColorChartSettings(); });
    loadTableSetting();
    platform::RunHandler([this] { LoadColorTimeSettings(); });
    TabControl1->setTabIndex(0);
    ShowColorTimeFunction();
    CooparamboxClick();
}

Tcooform::~Tcooform()
{
    if (cooform == this)
        cooform = nullptr;
}

// Builds the LABChart page: channel, illuminant, observer, reference colour, display choices, the
// parameter boxes and the output file.
void Tcooform::buildChartPage()
{
    QWidget *page = TabSheetChart;
    ComboBoxchannel = named(new QComboBox(page), "ComboBoxchannel");
    Illuminant = illuminantGroup(page, "Illuminant");
    rgobserverchart = observerGroup(page, "rgobserverchart");

    auto *reference = new QGroupBox(QStringLiteral("Reference Color"), page);
    EditPID = edit(reference, "EditPID");
    EditLREF = edit(reference, "EditLREF");
    Editaref = edit(reference, "Editaref");
    Editbref = edit(reference, "Editbref");
    refpanel = colourPanel(reference, "refpanel");
    OpenDBBTN = button(QStringLiteral("Open Color Reference Table"), reference, "OpenDBBTN");
    selectrefbtn = button(QStringLiteral("&Select"), reference, "selectrefbtn");
    Addrefbtn = button(QStringLiteral("&Add"), reference, "Addrefbtn");
    Edit1 = edit(reference, "Edit1");
    Edit1->setReadOnly(true);
    CheckBoxAddRef = named(new QCheckBox(QStringLiteral("Add New Reference Colors to DB when measuring"), reference),
                           "CheckBoxAddRef");
    auto *ref = new QGridLayout(reference);
    ref->addWidget(new QLabel(QStringLiteral("ProductID"), reference), 0, 0);
    ref->addWidget(EditPID, 0, 1);
    ref->addWidget(new QLabel(QStringLiteral("L*"), reference), 1, 0);
    ref->addWidget(EditLREF, 1, 1);
    ref->addWidget(new QLabel(QStringLiteral("a*"), reference), 2, 0);
    ref->addWidget(Editaref, 2, 1);
    ref->addWidget(new QLabel(QStringLiteral("b*"), reference), 3, 0);
    ref->addWidget(Editbref, 3, 1);
    ref->addWidget(refpanel, 0, 2, 4, 1);
    auto *db = new QHBoxLayout;
    db->addWidget(OpenDBBTN);
    db->addWidget(selectrefbtn);
    db->addWidget(Addrefbtn);
    ref->addLayout(db, 4, 0, 1, 3);
    ref->addWidget(Edit1, 5, 0, 1, 3);
    ref->addWidget(CheckBoxAddRef, 6, 0, 1, 3);

    auto *display = new QGroupBox(page);
    DisplayChart = named(new QCheckBox(QStringLiteral("Display LABChart"), display), "DisplayChart");
    DisplayREF = named(new QCheckBox(QStringLiteral("Display Reference Color Panel"), display), "DisplayREF");
    DisplayMeas = named(new QCheckBox(QStringLiteral("Display Measured Color Panel"), display), "DisplayMeas");
    auto *shown = new QVBoxLayout(display);
    shown->addWidget(DisplayChart);
    shown->addWidget(DisplayREF);
    shown->addWidget(DisplayMeas);

    auto *parameters = new QGroupBox(QStringLiteral("Display following Color Parameters"), page);
    // Order matters: ParameterShown indexes ParameterBoxes by ColorParameterBox, so these names
    // must follow that order.
    static constexpr std::array<const char *, ColorParameterBoxCount> kBoxNames{"L", "a", "b", "H", "C", "X",
                                                                                 "Y", "Z", "dE", "dL", "da", "db"};
    auto *boxes = new QGridLayout(parameters);
    for (int i = 0; i < ColorParameterBoxCount; ++i) {
        ParameterBoxes[i] = named(new QCheckBox(QLatin1String(kBoxNames[i]), parameters), kBoxNames[i]);
        // Four rows by three columns, filled down each column. For example "dE" (i = 8) goes to
        // row 0, column 2.
        boxes->addWidget(ParameterBoxes[i], i % 4, i / 4);
    }

    auto *output = new QGroupBox(QStringLiteral("Output File"), page);
    Filenamelabel = named(new QLabel(output), "Filenamelabel");
    ChangeOutputBtn = button(QStringLiteral("Change Output File..."), output, "ChangeOutputBtn");
    auto *out = new QVBoxLayout(output);
    out->addWidget(Filenamelabel);
    out->addWidget(ChangeOutputBtn);

    StartChartbtn = button(QStringLiteral("Start LABChart Measurements"), page, "StartChartbtn");
    // The start button, the Y-offset group and the custom group are built hidden. pageChanged
    // hides the custom group again whenever the chart page is shown.
    StartChartbtn->hide();
    gbYoffset = named(new QGroupBox(QStringLiteral("Y offset "), page), "gbYoffset");
    gbYoffset->hide();
    gbDorvikColor = named(new QGroupBox(QStringLiteral("Dorvik custom Color Settings"), page), "gbDorvikColor");
    (new QVBoxLayout(gbDorvikColor))
        ->addWidget(new QLabel(QStringLiteral("Use only functions F5 to F8 for Color Measurements!"), gbDorvikColor));
    gbDorvikColor->hide();

    auto *channel = new QHBoxLayout;
    channel->addWidget(new QLabel(QStringLiteral("Channel"), page));
    channel->addWidget(ComboBoxchannel, 1);
    auto *grid = new QGridLayout(page);
    grid->addLayout(channel, 0, 0);
    grid->addWidget(Illuminant, 1, 0);
    grid->addWidget(rgobserverchart, 2, 0);
    grid->addWidget(display, 3, 0);
    grid->addWidget(reference, 0, 1, 3, 1);
    grid->addWidget(parameters, 3, 1);
    grid->addWidget(output, 4, 0, 1, 2);
    grid->addWidget(gbDorvikColor, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);

    for (QLineEdit *e : {EditLREF, Editaref, Editbref})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { EditLREFExit(e); });
    connect(ChangeOutputBtn, &QPushButton::clicked, this, &Tcooform::ChangeOutputBtnClick);
    connect(OpenDBBTN, &QPushButton::clicked, this, &Tcooform::OpenDBBTNClick);
    // The product table is read anew: one the system refuses is told here, not thrown through the
    // button.
    connect(selectrefbtn, &QPushButton::clicked, this,
            [this] { platform::RunHandler([this] { selectrefbtnClick(); }); });
    connect(Addrefbtn, &QPushButton::clicked, this, &Tcooform::AddrefbtnClick);
    connect(StartChartbtn, &QPushButton::clicked, this, &Tcooform::StartChartbtnClick);
}

// Builds the time-series page. Eight function tabs, F1 to F8, share one set of controls in the tab
// control's area, and what the controls show is stored and reloaded at each tab switch.
void Tcooform::buildTimePage()
{
    // The page scrolls where the screen is too small for it.
    auto *page = new QWidget;
    platform::ScrollPage(TabSheetTime, QStringLiteral("TimePageScroll"), page);
    TabControl1 = named(new platform::TabControl(page), "TabControl1");
    for (int i = 1; i <= 8; ++i)
        TabControl1->addTab(QStringLiteral("F%1").arg(i));
    QWidget *area = TabControl1->area();

    cooComboBox1 = named(new QComboBox(area), "cooComboBox1");
    cooRadioGroup1 = illuminantGroup(area, "cooRadioGroup1");
    rgObserverTime = observerGroup(area, "rgObserverTime");
    // The parameter choice for the current function, in two columns, one item per
    // core::ColorParameterNames entry. While it is disabled, pages cannot change and OK stores
    // nothing.
    Cooparambox = named(new platform::RadioGroup(QStringLiteral("Function Display Settings"), area), "Cooparambox");
    for (const char *item : core::ColorParameterNames)
        Cooparambox->addItem(QString::fromLatin1(item));
    Cooparambox->setColumns(2);

    coodisplaygroup = named(new QGroupBox(area), "coodisplaygroup");
    cooRadioX = radioGroup(QStringLiteral("X-axis [time]"), {"Auto", "Fixed"}, coodisplaygroup, "cooRadioX");
    cooRadioY = radioGroup(QStringLiteral("Y-axis [Color parameter]"), {"Auto", "Fixed"}, coodisplaygroup, "cooRadioY");
    lblDisplayLast = named(new QLabel(QStringLiteral("Display Last"), coodisplaygroup), "lblDisplayLast");
    cooEditDisplayTime = edit(coodisplaygroup, "cooEditDisplayTime");
    cooradioSeconds = named(new QRadioButton(QStringLiteral("Seconds"), coodisplaygroup), "cooradioSeconds");
    cooradioMinutes = named(new QRadioButton(QStringLiteral("Minutes"), coodisplaygroup), "cooradioMinutes");
    cooradioHours = named(new QRadioButton(QStringLiteral("Hours"), coodisplaygroup), "cooradioHours");
    lblYMin = named(new QLabel(QStringLiteral("YMin"), coodisplaygroup), "lblYMin");
    lblYMax = named(new QLabel(QStringLiteral("YMax"), coodisplaygroup), "lblYMax");
    cooEditymin = edit(coodisplaygroup, "cooEditymin");
    cooEditymax = edit(coodisplaygroup, "cooEditymax");
    auto *axes = new QGridLayout(coodisplaygroup);
    axes->addWidget(cooRadioX, 0, 0, 1, 2);
    axes->addWidget(lblDisplayLast, 1, 0);
    axes->addWidget(cooEditDisplayTime, 1, 1);
    axes->addWidget(cooradioSeconds, 2, 0);
    axes->addWidget(cooradioMinutes, 2, 1);
    axes->addWidget(cooradioHours, 2, 2);
    axes->addWidget(cooRadioY, 0, 3, 1, 2);
    axes->addWidget(lblYMin, 1, 3);
    axes->addWidget(cooEditymin, 1, 4);
    axes->addWidget(lblYMax, 2, 3);
    axes->addWidget(cooEditymax, 2, 4);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Reference Color"), area), "GroupBox1");
    cooDBbtn = button(QStringLiteral("Open Color Reference Table"), GroupBox1, "cooDBbtn");
    cooSelectbtn = button(QStringLiteral("&Select"), GroupBox1, "cooSelectbtn");
    cooAddBtn = button(QStringLiteral("&Add"), GroupBox1, "cooAddBtn");
    cooEditDB = edit(GroupBox1, "cooEditDB");
    cooEditDB->setReadOnly(true);
    auto *db = new QGridLayout(GroupBox1);
    db->addWidget(cooDBbtn, 0, 0);
    db->addWidget(cooSelectbtn, 0, 1);
    db->addWidget(cooAddBtn, 0, 2);
    db->addWidget(cooEditDB, 1, 0, 1, 3);

    GroupBox2 = named(new QGroupBox(area), "GroupBox2");
    cooProductID = edit(GroupBox2, "cooProductID");
    cooLRef = edit(GroupBox2, "cooLRef");
    cooAref = edit(GroupBox2, "cooAref");
    coobREF = edit(GroupBox2, "coobREF");
    // The reference colour panel sits beside the group box, directly in the function area.
    coorefpanel = colourPanel(area, "coorefpanel");
    auto *ref = new QGridLayout(GroupBox2);
    ref->addWidget(new QLabel(QStringLiteral("ProductID"), GroupBox2), 0, 0);
    ref->addWidget(cooProductID, 0, 1);
    ref->addWidget(new QLabel(QStringLiteral("L*"), GroupBox2), 1, 0);
    ref->addWidget(cooLRef, 1, 1);
    ref->addWidget(new QLabel(QStringLiteral("a*"), GroupBox2), 2, 0);
    ref->addWidget(cooAref, 2, 1);
    ref->addWidget(new QLabel(QStringLiteral("b*"), GroupBox2), 3, 0);
    ref->addWidget(coobREF, 3, 1);

    auto *channel = new QHBoxLayout;
    channel->addWidget(new QLabel(QStringLiteral("Channel"), area));
    channel->addWidget(cooComboBox1, 1);
    auto *grid = new QGridLayout(area);
    grid->addLayout(channel, 0, 0);
    grid->addWidget(cooRadioGroup1, 1, 0);
    grid->addWidget(rgObserverTime, 2, 0);
    grid->addWidget(Cooparambox, 0, 1, 3, 1);
    grid->addWidget(coodisplaygroup, 3, 0, 1, 3);
    grid->addWidget(GroupBox1, 0, 2);
    grid->addWidget(GroupBox2, 1, 2, 2, 1);
    grid->addWidget(coorefpanel, 1, 3, 2, 1);

    cooNodisplay = named(new QCheckBox(QStringLiteral("Display No Graphics To Speed Up Data Processing"), page),
                         "cooNodisplay");
    cooGroupBoxSave = named(new QGroupBox(QStringLiteral("Save Function Output"), page), "cooGroupBoxSave");
    cooRadioSaveNo = named(new QRadioButton(QStringLiteral("Do not save Function Output"), cooGroupBoxSave),
                           "cooRadioSaveNo");
    cooRadioSaveYes = named(new QRadioButton(QStringLiteral("Save Function Output"), cooGroupBoxSave),
                            "cooRadioSaveYes");
    lblSaveEvery = named(new QLabel(QStringLiteral("Save every"), cooGroupBoxSave), "lblSaveEvery");
    cooEditevery = edit(cooGroupBoxSave, "cooEditevery");
    lblSeconds = named(new QLabel(QStringLiteral("Seconds"), cooGroupBoxSave), "lblSeconds");
    cooLabelToFile = named(new QLabel(cooGroupBoxSave), "cooLabelToFile");
    cooSaveHCFBtn = button(QStringLiteral("Change Output File..."), cooGroupBoxSave, "cooSaveHCFBtn");
    cooCreateBackup = named(new QCheckBox(QStringLiteral("Create Backup File"), cooGroupBoxSave), "cooCreateBackup");
    auto *save = new QGridLayout(cooGroupBoxSave);
    save->addWidget(cooRadioSaveNo, 0, 0, 1, 2);
    save->addWidget(cooRadioSaveYes, 1, 0, 1, 2);
    save->addWidget(lblSaveEvery, 0, 2);
    save->addWidget(cooEditevery, 0, 3);
    save->addWidget(lblSeconds, 0, 4);
    save->addWidget(cooLabelToFile, 2, 0, 1, 5);
    save->addWidget(cooSaveHCFBtn, 1, 2, 1, 2);
    save->addWidget(cooCreateBackup, 1, 4);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(TabControl1, 1);
    layout->addWidget(cooNodisplay);
    layout->addWidget(cooGroupBoxSave);
    // The controls a choice shows keep their room while hidden.
    platform::KeepRoomWhenHidden({GroupBox1, GroupBox2, coorefpanel, coodisplaygroup, lblDisplayLast, cooEditDisplayTime,
                                  cooradioSeconds, cooradioMinutes, cooradioHours, lblYMin, lblYMax, cooEditymin,
                                  cooEditymax, lblSaveEvery, cooEditevery, lblSeconds, cooLabelToFile, cooSaveHCFBtn,
                                  cooCreateBackup});

    addTimeFields();

    // In a run's Info (the controls disabled) a tab only shows the run's functions.
    TabControl1->OnChanging = [this](int, int, bool &allow) { allow = !cooComboBox1->isEnabled() || StoreColorTimeFunction(); };
    TabControl1->OnChange = [this] {
        ShowColorTimeFunction();
        CooparamboxClick();
    };
    TabControl1->OnExit = [this](bool &allow) { allow = !cooComboBox1->isEnabled() || StoreColorTimeFunction(); };
    connect(Cooparambox, &platform::RadioGroup::clicked, this, &Tcooform::CooparamboxClick);
    connect(cooNodisplay, &QCheckBox::clicked, this, &Tcooform::cooNodisplayClick);
    // The backup choice goes straight into the global settings, with no OK needed.
    connect(cooCreateBackup, &QCheckBox::clicked, this, [](bool checked) { global.CooTimeCreateBackup = checked; });
    connect(cooRadioX, &platform::RadioGroup::clicked, this, &Tcooform::cooRadioXClick);
    connect(cooRadioY, &platform::RadioGroup::clicked, this, &Tcooform::cooRadioYClick);
    connect(cooRadioSaveNo, &QRadioButton::clicked, this, &Tcooform::cooRadioSaveNoClick);
    connect(cooRadioSaveYes, &QRadioButton::clicked, this, &Tcooform::cooRadioSaveYesClick);
    // Acts when left (Enter: eventFilter), not at every key.
    connect(cooEditevery, &QLineEdit::editingFinished, this, [this] { cooEditeveryExit(); });
    cooEditevery->installEventFilter(this);
    connect(cooSaveHCFBtn, &QPushButton::clicked, this, &Tcooform::cooSaveHCFBtnClick);
    connect(cooDBbtn, &QPushButton::clicked, this, &Tcooform::OpenDBBTNClick);
    connect(cooSelectbtn, &QPushButton::clicked, this, &Tcooform::selectrefbtnClick);
    connect(cooAddBtn, &QPushButton::clicked, this, &Tcooform::AddrefbtnClick);
    // Like the chart page's edits, each time-series reference edit passes itself to cooLRefExit.
    for (QLineEdit *e : {cooLRef, cooAref, coobREF})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { cooLRefExit(e); });
}

// Refills both channel lists from global.ChannelNames, one item per core::ChannelCount() channel.
void Tcooform::fillChannelBoxes(bool followInstruments)
{
    // Followed, each list keeps its instrument chosen as the lists were filled, wherever it sits
    // now; none when it went.
    for (QComboBox *box : {ComboBoxchannel, cooComboBox1}) {
        const int index = box->currentIndex();
        // channelNow is asked with the 1-based position. Without following, the old index is kept,
        // and -1 (nothing chosen) stays -1.
        const int now = followInstruments && index >= 0 ? channelItems.channelNow(index + 1) : index;
        box->clear();
        for (int ch = 0; ch < core::ChannelCount(); ++ch)
            box->addItem(global.ChannelNames[ch]);
        box->setCurrentIndex(now);
    }
    // Called after every fill, so later channelNow calls compare against the lists as they were
    // just made.
    channelItems.take();
}

void Tcooform::showEvent(QShowEvent *event)
{
    // Each show refills the channel lists and reloads the chart settings. The height is set to 575
    // and the width kept.
    fillChannelBoxes();
    platform::RunHandler([this] { LoadColorChartSettings(); });
    loadTableSetting();
    resize(width(), 575);
    QDialog::showEvent(event);
}

// --- pages, OK and Cancel ------------------------------------------------------------------------

void Tcooform::pageChanging(bool &allow)
{
    // While the time-series controls are disabled (information mode) the page cannot change.
    allow = Cooparambox->isEnabled();
}

void Tcooform::pageChanged()
{
    // Moving to the time-series page saves the chart settings and reloads that page. Moving back
    // saves the time-series settings. The save and load buttons show only on the time-series page.
    if (PageControl1->tabIndex() == TimePage) {
        SaveCOOBtn->show();
        LoadCOOBtn->show();
        SaveColorChartSettings();
        ReloadColorTimePage();
        return;
    }
    SaveCOOBtn->hide();
    LoadCOOBtn->hide();
    SaveColorTimeSettings();
    gbDorvikColor->hide();
}

// Shown as information during a run, the form goes back to normal; the time-series controls are
// enabled again either way.
void Tcooform::closeWith(int result)
{
    // Information mode is recognised by the disabled Cooparambox. The form is hidden before its
    // stay-on-top flag is cleared.
    if (!Cooparambox->isEnabled()) {
        hide();
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
    }
    EnableColorTimeControls();
    done(result);
}

void Tcooform::okbtnClick()
{
    // A failed check leaves the form open with the controls as they are.
    if (platform::OkCheckPasses(this))
        closeWith(platform::mrOk);
}

void Tcooform::CancelbtnClick()
{
    closeWith(platform::mrCancel);
}

// The form opens non-modally on the time-series page, above other windows, with its controls
// disabled. OK or Cancel goes through closeWith, which undoes all three.
void Tcooform::ShowAsInformation()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    PageControl1->setTabIndex(TimePage);
    DisableColorTimeControls();
    show();
}

// --- the chart -----------------------------------------------------------------------------------

int Tcooform::ColourChannel() const
{
    // -1 when no channel is chosen.
    return ComboBoxchannel->currentIndex();
}

int Tcooform::IlluminantIndex() const
{
    return Illuminant->itemIndex();
}

int Tcooform::ObserverIndex() const
{
    return rgobserverchart->itemIndex();
}

bool Tcooform::ParameterShown(ColorParameterBox box) const
{
    return ParameterBoxes[box]->isChecked();
}

void Tcooform::StartChartbtnClick()
{
    // The chart takes its channel from the list: when the chosen instrument moved while the form
    // was open, the list is made anew on its channel now (one that went is refused).
    const int index = ComboBoxchannel->currentIndex();
    // For example, with list entry 2 chosen and its instrument now on channel 3, ch is 3. The
    // lists are refilled following the instrument, so currentText names channel 3 for the check.
    const int ch = channelItems.channelNow(index + 1);
    if (ch >= 0 && ch != index)
        fillChannelBoxes(true);
    if (!CheckLabChartStart(ch, ComboBoxchannel->currentText()))
        return;
    // ch is stored as a channel number only after CheckLabChartStart accepts it. The form hides
    // before the chart starts.
    global.RunChannel = static_cast<uint8_t>(ch);
    hide();
    if (labchartF)
        labchartF->StartLabChart();
}

} // namespace colour
