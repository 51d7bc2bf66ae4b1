#include "colour/Tcooform.h"

#include "colour/TColorExistsF.h"
#include "colour/Tcooreftableform.h"
#include "colour/TlabchartF.h"
#include "colour/formparts.h"
#include "colour/labchart.h"
#include "colour/labresults.h"
#include "colour/producttable.h"
#include "core/settings/displaysettings.h"
#include "core/settings/outputfolder.h"
#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/cie/labtorgb.h"
#include "state/cie/objectcolour.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

namespace colour {

Tcooform *cooform = nullptr;

using core::global;

namespace {

const QString kColChrtIni = QStringLiteral("colchrt.ini");
const QString kCooTimeIni = QStringLiteral("cootime.ini");
constexpr int kParameterNone = 12;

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

void setPanelColour(QLabel *p, uint32_t colour)
{
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, core::ColorFromValue(static_cast<int32_t>(colour)));
    p->setPalette(palette);
}

// The name with ext ("." and letters) unless it ends in it, whatever the case.
QString withExtension(const QString &name, const QString &ext)
{
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

} // namespace

Tcooform::Tcooform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("cooform"));
    setWindowTitle(QStringLiteral("Color of Object Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl1 = named(new platform::PageControl(this), "PageControl1");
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
    static constexpr std::array<const char *, ColorParameterBoxCount> kBoxNames{"L", "a", "b", "H", "C", "X",
                                                                                 "Y", "Z", "dE", "dL", "da", "db"};
    auto *boxes = new QGridLayout(parameters);
    for (int i = 0; i < ColorParameterBoxCount; ++i) {
        ParameterBoxes[i] = named(new QCheckBox(QLatin1String(kBoxNames[i]), parameters), kBoxNames[i]);
        boxes->addWidget(ParameterBoxes[i], i % 4, i / 4);
    }

    auto *output = new QGroupBox(QStringLiteral("Output File"), page);
    Filenamelabel = named(new QLabel(output), "Filenamelabel");
    ChangeOutputBtn = button(QStringLiteral("Change Output File..."), output, "ChangeOutputBtn");
    auto *out = new QVBoxLayout(output);
    out->addWidget(Filenamelabel);
    out->addWidget(ChangeOutputBtn);

    StartChartbtn = button(QStringLiteral("Start LABChart Measurements"), page, "StartChartbtn");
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
        connect(e, &QLineEdit::editingFinished, this, &Tcooform::EditLREFExit);
    connect(ChangeOutputBtn, &QPushButton::clicked, this, &Tcooform::ChangeOutputBtnClick);
    connect(OpenDBBTN, &QPushButton::clicked, this, &Tcooform::OpenDBBTNClick);
    connect(selectrefbtn, &QPushButton::clicked, this, &Tcooform::selectrefbtnClick);
    connect(Addrefbtn, &QPushButton::clicked, this, &Tcooform::AddrefbtnClick);
    connect(StartChartbtn, &QPushButton::clicked, this, &Tcooform::StartChartbtnClick);
}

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
    for (QLineEdit *e : {cooLRef, cooAref, coobREF})
        connect(e, &QLineEdit::editingFinished, this, &Tcooform::cooLRefExit);
}

COOTIMErecord &Tcooform::timeRecord()
{
    return global.CooTimeFunctions[static_cast<std::size_t>(std::max(TabControl1->tabIndex(), 0))];
}

template <typename T>
core::FieldValue Tcooform::inTimeRecord(T COOTIMErecord::*member)
{
    return {[this, member] { return static_cast<double>(timeRecord().*member); },
            [this, member](double v) { timeRecord().*member = static_cast<T>(v); }};
}

void Tcooform::addTimeFields()
{
    // A span of no time shows nothing; the axis ends and the reference go into 4-byte fields of
    // "cootime.ini".
    const kit::FieldRule number = kit::FieldRule::Single();
    const auto twoDecimals = [](double v) { return kit::FixedText(v, 2); };
    m_displayFields = core::FieldTable(TabSheetTime);
    m_displayFields.add(cooEditDisplayTime, kit::FieldRule::Whole(1, INT32_MAX), inTimeRecord(&COOTIMErecord::DisplayTime))
        .add(cooEditymin, number, inTimeRecord(&COOTIMErecord::YMin))
        .add(cooEditymax, number, inTimeRecord(&COOTIMErecord::YMax))
        .ordered(cooEditymin, cooEditymax);
    m_referenceFields = core::FieldTable(TabSheetTime);
    m_referenceFields.add(cooLRef, number, inTimeRecord(&COOTIMErecord::LRef))
        .shownAs(twoDecimals)
        .add(cooAref, number, inTimeRecord(&COOTIMErecord::aRef))
        .shownAs(twoDecimals)
        .add(coobREF, number, inTimeRecord(&COOTIMErecord::bRef))
        .shownAs(twoDecimals);
}

void Tcooform::fillChannelBoxes()
{
    for (QComboBox *box : {ComboBoxchannel, cooComboBox1}) {
        const int index = box->currentIndex();
        box->clear();
        for (int ch = 0; ch < core::ChannelCount(); ++ch)
            box->addItem(global.ChannelNames[ch]);
        box->setCurrentIndex(index);
    }
    channelItems.take();
}

void Tcooform::showEvent(QShowEvent *event)
{
    fillChannelBoxes();
    platform::RunHandler([this] { LoadColorChartSettings(); });
    loadTableSetting();
    resize(width(), 575);
    QDialog::showEvent(event);
}

// --- colchrt.ini ---------------------------------------------------------------------------------

void Tcooform::takeChartSettings(const ColorChartSettings &s)
{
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
    s.Observer = std::max(rgobserverchart->itemIndex(), 0);
    return s;
}

void Tcooform::LoadColorChartSettings()
{
    core::LoadSettingsFile(
        kColChrtIni, [this](const QString &path) { takeChartSettings(ReadColorChartSettings(path)); },
        [this] {
            takeChartSettings(DefaultColorChartSettings());
            // An existing results file holds measurements: it is kept.
            if (!kit::FileExists(global.LabResultsFile))
                WriteLabResultsHeader(global.LabResultsFile);
        },
        [this] { SaveColorChartSettings(); }, core::DamagedSettings::Replace);
    colourReferencePanel(refpanel, EditLREF, Editaref, Editbref);
    Filenamelabel->setText(global.LabResultsFile);
}

void Tcooform::SaveColorChartSettings()
{
    WriteColorChartSettings(core::SettingsPath(kColChrtIni), chartSettings());
}

// --- cootime.ini and ".coo" ----------------------------------------------------------------------

void Tcooform::loadColorTimeFile(const QString &path)
{
    ColorTimeSettings s = ReadColorTimeSettings(path);
    core::CheckOutputFolder(s.OutputFile);
    TakeColorTimeSettings(s);
}

void Tcooform::LoadColorTimeSettings()
{
    core::LoadSettingsFile(
        kCooTimeIni, [this](const QString &path) { loadColorTimeFile(path); },
        [] { TakeColorTimeSettings(DefaultColorTimeSettings()); }, [this] { SaveColorTimeSettings(); },
        core::DamagedSettings::Replace);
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
    const int tab = std::max(TabControl1->tabIndex(), 0);
    const COOTIMErecord &f = global.CooTimeFunctions[tab];
    cooComboBox1->setCurrentIndex(f.Channel < cooComboBox1->count() ? f.Channel : -1);
    cooRadioGroup1->setItemIndex(f.Illuminant);
    rgObserverTime->setItemIndex(f.Observer);
    Cooparambox->setItemIndex(f.Parameter);
    cooRadioX->setItemIndex(f.XAxisMode);
    cooRadioY->setItemIndex(f.YAxisMode);
    cooRadioXClick();
    cooRadioYClick();
    (f.TimeUnit == 0 ? cooradioSeconds : f.TimeUnit == 1 ? cooradioMinutes : cooradioHours)->setChecked(true);
    m_displayFields.show();
    cooProductID->setText(f.ProductID);
    m_referenceFields.show();
    cooEditDB->setText(QStringLiteral("File: ") + global.ProductTableFile);
    showOutputSettings();
    coodisplaygroup->setVisible(!cooNodisplay->isChecked() && f.Parameter != kParameterNone);
    cooLRefExit();
}

bool Tcooform::StoreColorTimeFunction()
{
    core::Global &g = global;
    // The item names the channel its instrument has now (none when it went while the form was open).
    const int channel = channelItems.channelNow(cooComboBox1->currentIndex() + 1);
    if (channel < 0 || channel >= g.NrOfChannels) {
        platform::MessageDlg(
            QStringLiteral("Selected spectrometer channel not available, please select\rexisting spectrometer channel (e.g. ") +
                g.ChannelNames[0] + QStringLiteral(")"),
            platform::MsgDlgType::Error, platform::mbOK);
        return false;
    }
    // An edit is checked and taken only while the page shows it; one it hides (no graphics, an
    // automatic axis, a parameter without a reference) keeps the value in use. A fixed axis shows
    // the values between its ends, also when they came reversed from a file.
    if (!m_displayFields.check() || !m_referenceFields.check())
        return false;
    if (platform::ShownWithin(cooEditymin, TabSheetTime) &&
        !core::TakeRangeInOrder(cooEditymin, cooEditymax, m_displayFields.value(cooEditymin), m_displayFields.value(cooEditymax)))
        return false;
    // Taken whole: nothing of the function before it all passed.
    COOTIMErecord &f = timeRecord();
    f.Channel = static_cast<uint8_t>(channel);
    f.Illuminant = static_cast<uint8_t>(std::max(cooRadioGroup1->itemIndex(), 0));
    f.Observer = static_cast<uint8_t>(std::max(rgObserverTime->itemIndex(), 0));
    f.Parameter = static_cast<uint8_t>(std::max(Cooparambox->itemIndex(), 0));
    f.XAxisMode = static_cast<uint8_t>(std::max(cooRadioX->itemIndex(), 0));
    f.YAxisMode = static_cast<uint8_t>(std::max(cooRadioY->itemIndex(), 0));
    if (platform::ShownWithin(cooEditDisplayTime, TabSheetTime))
        f.TimeUnit = cooradioSeconds->isChecked() ? 0 : cooradioMinutes->isChecked() ? 1 : 2;
    m_displayFields.apply();
    m_referenceFields.apply();
    if (platform::ShownWithin(cooProductID, TabSheetTime))
        f.ProductID = cooProductID->text();
    return true;
}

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
    global.CooTimeNoDisplay = cooNodisplay->isChecked();
    coodisplaygroup->setVisible(!cooNodisplay->isChecked() && Cooparambox->itemIndex() != kParameterNone);
}

void Tcooform::cooRadioXClick()
{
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
    const QString text = cooEditevery->text();
    if (text == QString::number(global.CooTimeSaveEvery))
        return true;
    const std::optional<int32_t> seconds = core::TakeSaveEvery(text, this);
    if (seconds)
        global.CooTimeSaveEvery = *seconds;
    cooEditevery->setText(QString::number(global.CooTimeSaveEvery));
    return seconds.has_value();
}

bool Tcooform::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in "Save every" takes its text; a refused one is told once and goes no further.
    if (watched == cooEditevery && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !cooEditeveryExit())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- reference colours ---------------------------------------------------------------------------

namespace {

// The reference of three edits by their rule, 0 for an edit refused; a refusal told when asked,
// the keyboard left where the user put it.
cie::Triple typedReference(const std::array<QLineEdit *, 3> &edits, const kit::FieldRule &rule, bool tell)
{
    cie::Triple lab{};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const kit::TypedValue typed = kit::ReadTyped(edits[i]->text(), rule);
        if (typed.taken())
            lab[i] = typed.value;
        else if (tell)
            core::TellTyped(typed, edits[i], false);
    }
    return lab;
}

} // namespace

cie::Triple TypedChartReference(const Tcooform &form)
{
    return typedReference({form.EditLREF, form.Editaref, form.Editbref}, ReferenceNumberRule(), true);
}

void Tcooform::colourReferencePanel(QLabel *p, QLineEdit *L, QLineEdit *a, QLineEdit *b)
{
    setPanelColour(p, cie::LabToColor(typedReference({L, a, b}, ReferenceNumberRule(), false)));
}

void Tcooform::EditLREFExit()
{
    setPanelColour(refpanel, cie::LabToColor(TypedChartReference(*this)));
}

void Tcooform::cooLRefExit()
{
    // A reference the page hides is not told about; its panel follows what the edits hold.
    const bool shown = platform::ShownWithin(GroupBox2, TabSheetTime);
    setPanelColour(coorefpanel,
                   cie::LabToColor(typedReference({cooLRef, cooAref, coobREF}, kit::FieldRule::Single(), shown)));
}

void Tcooform::ChartReference(double &L, double &a, double &b)
{
    const std::array<QLineEdit *, 3> edits{EditLREF, Editaref, Editbref};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const QString &text = edits[i]->text();
        if (m_referenceParsed && text == m_parsedReference[i])
            continue;
        m_parsedReference[i] = text;
        const kit::TypedValue typed = kit::ReadTyped(text, ReferenceNumberRule());
        if (typed.taken())
            m_reference[i] = typed.value;
        else
            core::TellTyped(typed, edits[i], false);
    }
    m_referenceParsed = true;
    L = m_reference[0];
    a = m_reference[1];
    b = m_reference[2];
}

// --- pages, OK and Cancel ------------------------------------------------------------------------

void Tcooform::pageChanging(bool &allow)
{
    allow = Cooparambox->isEnabled();
}

void Tcooform::pageChanged()
{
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
    if (!Cooparambox->isEnabled()) {
        hide();
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
    }
    EnableColorTimeControls();
    done(result);
}

void Tcooform::okbtnClick()
{
    if (platform::OkCheckPasses(this))
        closeWith(platform::mrOk);
}

void Tcooform::CancelbtnClick()
{
    closeWith(platform::mrCancel);
}

void Tcooform::ShowAsInformation()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    PageControl1->setTabIndex(TimePage);
    DisableColorTimeControls();
    show();
}

// --- files ---------------------------------------------------------------------------------------

void Tcooform::ChangeOutputBtnClick()
{
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Enter or select Color of Object Filename");
    options.filter = QStringLiteral("Color of Object Output File|*.txt");
    options.dir = core::StartFolderOf(global.LabResultsFile);
    options.anyName = true;
    const QStringList chosen = platform::OpenFilesDialog(options);
    if (chosen.isEmpty())
        return;
    const QString name = withExtension(chosen.front(), QStringLiteral(".txt"));
    if (kit::FileExists(name)) {
        platform::MessageDlg(QStringLiteral("Color parameters will be appended (saved) to ") + name,
                             platform::MsgDlgType::Information, platform::mbOK);
    } else {
        WriteLabResultsHeader(name);
        platform::MessageDlg(QStringLiteral("Color parameters will be saved to new file: ") + name,
                             platform::MsgDlgType::Information, platform::mbOK);
    }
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

// --- the product table ---------------------------------------------------------------------------

void Tcooform::loadTableSetting()
{
    platform::RunHandler([] { LoadColorTableSetting(); });
    Edit1->setText(QStringLiteral("File: ") + global.ProductTableFile);
    cooEditDB->setText(QStringLiteral("File: ") + global.ProductTableFile);
}

namespace {

// The name with its extension changed to ".pct" (added when it has none).
QString withPctExtension(const QString &name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("pct"), Qt::CaseInsensitive) == 0)
        return name;
    const QString base = suffix.isEmpty() && !info.fileName().endsWith(u'.') ? name
                                                                              : name.left(name.size() - suffix.size() - 1);
    return base + QStringLiteral(".pct");
}

} // namespace

void Tcooform::OpenDBBTNClick()
{
    core::Global &g = global;
    const QString old = g.ProductTableFile;
    LoadColorTableSetting();
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("Reference Color Table|*.pct");
    options.dir = kit::FolderOf(g.ProductTableFile);
    options.fileName = QFileInfo(g.ProductTableFile).fileName();
    options.anyName = true;
    for (;;) {
        const QStringList chosen = platform::OpenFilesDialog(options);
        if (chosen.isEmpty())
            break;
        const QString found = kit::FindFile(chosen.front());
        if (!found.isEmpty()) {
            g.ProductTableFile = found;
            if (cooreftableform)
                cooreftableform->LoadProductColorTable();
            break;
        }
        const QString pct = withPctExtension(chosen.front());
        if (kit::FileExists(pct)) {
            platform::MessageDlg(QStringLiteral("Filename needs extension *.pct. ") + pct +
                                     QStringLiteral(" already exists. ") +
                                     QStringLiteral("Please select another filename."),
                                 platform::MsgDlgType::Information, platform::mbOK);
            continue;
        }
        if (pct != chosen.front())
            platform::MessageDlg(QStringLiteral("File extension has been changed to pct"),
                                 platform::MsgDlgType::Information, platform::mbOK);
        kit::WriteFileBytes(pct, {});
        g.ProductTableFile = pct;
        break;
    }
    if (g.ProductTableFile != old) {
        const QString coofunc = kit::FindFile(core::SettingsPath(QStringLiteral("coofunc.ini")));
        if (!coofunc.isEmpty())
            QFile::remove(coofunc);
        Edit1->setText(QStringLiteral("File: ") + g.ProductTableFile);
        cooEditDB->setText(QStringLiteral("File: ") + g.ProductTableFile);
    }
    SaveColorTableSetting();
}

void Tcooform::selectrefbtnClick()
{
    Tcooreftableform *table = cooreftableform;
    if (!table)
        return;
    const bool chart = PageControl1->tabIndex() != TimePage;
    if (chart)
        SaveColorChartSettings();
    else
        SaveColorTimeSettings();
    table->LoadProductColorTable();
    table->NumberRowsAndSizeColumns();
    const bool cancelled = platform::ShowModal(table) == platform::mrCancel;
    if (chart) {
        if (cancelled)
            LoadColorChartSettings();
        else
            SaveColorChartSettings();
    } else if (cancelled) {
        LoadColorTimeSettings();
    } else if (StoreColorTimeFunction()) {
        SaveColorTimeSettings();
    }
}

AddStatus Tcooform::addReference(const QString &productId, const std::array<QLineEdit *, 3> &edits,
                                 const cie::Triple *shownColour, const QString &emptyMessage)
{
    if (productId.isEmpty()) {
        platform::MessageDlg(emptyMessage, platform::MsgDlgType::Warning, platform::mbOK);
        return AddStatus::EmptyProductId;
    }
    // The texts go into the table as typed: each a number its reader takes back.
    cie::Triple typed{};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const QString text = edits[i]->text();
        const kit::TypedValue number = kit::ReadTyped(text, ReferenceNumberRule());
        if (!number.taken()) {
            core::TellTyped(number, edits[i]);
            return AddStatus::InvalidColour;
        }
        if (!FitsProductLine(text)) {
            core::RefuseTyped(edits[i], text, {});
            return AddStatus::InvalidColour;
        }
        typed[i] = number.value;
    }
    const QString path = global.ProductTableFile;
    const QString found = kit::FindFile(path);
    const auto warn = [&](const QString &before, const QString &after) {
        platform::MessageDlg(before + QStringLiteral("Product Color Table file ") + path + after,
                             platform::MsgDlgType::Warning, platform::mbOK);
    };
    if (found.isEmpty()) {
        warn({}, QStringLiteral(" not found"));
        return AddStatus::TableMissing;
    }
    const TableBytes table(kit::ReadFileBytes(found));
    const AddWalk walk = WalkForAdd(table, productId);
    const QString line = AddLayoutLine(edits[0]->text(), edits[1]->text(), edits[2]->text(), productId);
    switch (walk.kind) {
    case AddWalk::MissingMarker:
        warn(QStringLiteral("Missing reference character (X) to identify ProductID in line %1 of ").arg(walk.index + 1),
             {});
        return AddStatus::MissingMarker;
    case AddWalk::FaultyLine:
        warn(QStringLiteral("Error in line %1 of ").arg(walk.index + 1), {});
        return AddStatus::FaultyLine;
    case AddWalk::Match: {
        std::unique_ptr<TColorExistsF> own;
        TColorExistsF *dialog = ColorExistsF;
        if (!dialog) {
            own = std::make_unique<TColorExistsF>(this);
            dialog = own.get();
        }
        const cie::Triple stored{walk.stored[0], walk.stored[1], walk.stored[2]};
        dialog->Edit1->setText(productId);
        setPanelColour(dialog->PanelInDB, cie::LabToColor(stored));
        dialog->EditLdb->setText(kit::FixedText(stored[0], 2));
        dialog->Editadb->setText(kit::FixedText(stored[1], 2));
        dialog->Editbdb->setText(kit::FixedText(stored[2], 2));
        setPanelColour(dialog->PanelToAdd, cie::LabToColor(shownColour ? *shownColour : typed));
        dialog->EditLnew->setText(edits[0]->text());
        dialog->Editanew->setText(edits[1]->text());
        dialog->Editbnew->setText(edits[2]->text());
        if (platform::ShowModal(dialog, productId) != platform::mrYes)
            return AddStatus::Declined;
        // The new table is complete beside the old one before it takes its name.
        kit::WriteFileBytes(found, table.replaced(walk.index, line));
        return AddStatus::Added;
    }
    case AddWalk::Append:
        break;
    }
    kit::WriteFileBytes(found, table.appended(line));
    platform::MessageDlg(QStringLiteral("ProductID: ") + productId +
                             QStringLiteral(" has been added to Product Color Table: ") + path,
                         platform::MsgDlgType::Information, platform::mbOK);
    return AddStatus::Added;
}

void Tcooform::AddrefbtnClick()
{
    const bool chart = PageControl1->tabIndex() != TimePage;
    addReference((chart ? EditPID : cooProductID)->text(),
                 chart ? std::array{EditLREF, Editaref, Editbref} : std::array{cooLRef, cooAref, coobREF}, nullptr,
                 QStringLiteral("Product cannot be added to table, missing ProductID"));
}

AddStatus Tcooform::AddReferenceToTable(const cie::Triple &lab, const QString &productId)
{
    return addReference(productId, {EditLREF, Editaref, Editbref}, &lab,
                        QStringLiteral("Product cannot be added to table, please enter ProductID"));
}

// --- the chart -----------------------------------------------------------------------------------

int Tcooform::ColourChannel() const
{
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
    const int ch = channelItems.channelNow(index + 1);
    if (ch >= 0 && ch != index) {
        fillChannelBoxes();
        ComboBoxchannel->setCurrentIndex(ch);
    }
    if (!CheckLabChartStart(ch, ComboBoxchannel->currentText()))
        return;
    global.RunChannel = static_cast<uint8_t>(ch);
    hide();
    if (labchartF)
        labchartF->StartLabChart();
}

} // namespace colour
