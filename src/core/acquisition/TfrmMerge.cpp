/*
 * Builds and runs the merge settings dialog. A grid has one row per channel, and its three
 * checkbox columns act as a radio choice of group; below it sit the enable, group-name and
 * scope-mode controls. Each showing lays the form out with MergeLayoutFor and refills it from the
 * global MergeSettings. After OK, ProcessChanges reads each channel's group through rowInstruments
 * and passes them to CheckMergeGroupsForSaving. Only when that check passes does
 * WriteMergeSettings store the controls and write the settings file.
 */
#include "core/acquisition/TfrmMerge.h"

#include "core/acquisition/mergesettings.h"
#include "core/device/detectorlimits.h"
#include "core/device/setupgrid.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace core {

// Set by the first dialog constructed and cleared only by that same dialog's destructor, so a
// second instance never takes it over.
TfrmMerge *frmMerge = nullptr;

namespace {

constexpr int kMergeGridLeft = 8;
constexpr int kMergeGridTop = 8;
// Maps a group index to its grid column: MergeGroup value 0 is Individual, 1 is Merge1 and 2 is
// Merge2. FormShow, the click handler and RowGroup all rely on this order.
constexpr int kGroupCols[3] = {TfrmMerge::ColIndividual, TfrmMerge::ColMerge1, TfrmMerge::ColMerge2};

} // namespace

// Every offset hangs off the grid height, so only the grid grows with the channel count. With a
// grid height of 100, the enable row is at 120, the group box at 150 and the scope box at 286 (the
// 126-high box plus 10). The buttons are at 330 and the form is 420 high.
MergeLayout MergeLayoutFor(int rows)
{
    MergeLayout l{};
    l.gridHeight = SetupGridHeight(rows);
    l.enableTop = l.gridHeight + 20;
    l.nameTop = l.gridHeight + 50;
    l.scopeTop = l.nameTop + 136;
    l.buttonTop = l.gridHeight + 230;
    l.formHeight = l.buttonTop + 90;
    return l;
}

TfrmMerge::TfrmMerge(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(QStringLiteral("Merge Spectrometer Channel Settings"));

    asgMerge = new platform::Grid(this);
    // The returned width sizes both the grid and the form. The height of 100 set below is only a
    // placeholder until FormShow sets the real one from the row count.
    const int gridWidth = SetUpGrid(*asgMerge, QStringLiteral("asgMerge"),
                                    {{"Serial Number", 90}, {"Full Range [nm]", 90}, {"Individual", 75},
                                     {"Merge1", 75}, {"Merge2 ", 75}},
                                    2);
    // Cells are never typed into; the only input is the group checkboxes, which are routed through
    // asgMergeCheckBoxClick.
    asgMerge->setEditable(false);
    asgMerge->OnCheckBoxClick = [this](int col, int row, bool state) { asgMergeCheckBoxClick(col, row, state); };
    asgMerge->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                      QColor &textColor) {
        asgMergeGetCellColor(row, col, state, brush, font, textColor);
    };
    asgMerge->setGeometry(kMergeGridLeft, kMergeGridTop, gridWidth, 100);
    const int formWidth = gridWidth + 2 * kMergeGridLeft;

    chkMergeEnable = new QCheckBox(QStringLiteral("Enable"), this);
    chkMergeEnable->setObjectName(QStringLiteral("chkMergeEnable"));
    lblSYNCwarning = new QLabel(QStringLiteral("Merging requires SYNC mode, current setting = ASYNC"), this);
    lblSYNCwarning->setObjectName(QStringLiteral("lblSYNCwarning"));
    lblSYNCwarning->setToolTip(QStringLiteral("SYNC mode can be switched ON in the Setup-Hardware menu"));
    lblSYNCwarning->hide();

    grbName = new QGroupBox(QStringLiteral("Groupname"), this);
    grbName->setObjectName(QStringLiteral("grbName"));
    // The top of 0 is provisional; FormShow moves the box below the grid.
    grbName->setGeometry(kMergeGridLeft, 0, gridWidth, 126);
    auto *label1 = new QLabel(QStringLiteral("Merge1: "), grbName);
    label1->move(12, 26);
    edtMerge1 = new QLineEdit(grbName);
    edtMerge1->setObjectName(QStringLiteral("edtMerge1"));
    auto *label2 = new QLabel(QStringLiteral("Merge2: "), grbName);
    label2->move(12, 56);
    edtMerge2 = new QLineEdit(grbName);
    edtMerge2->setObjectName(QStringLiteral("edtMerge2"));
    // Both edits are capped at MergeGroupNameLength characters and sit at tops 22 and 52, beside
    // their labels at 26 and 56.
    for (QLineEdit *edit : {edtMerge1, edtMerge2}) {
        edit->setMaxLength(MergeGroupNameLength);
        edit->setGeometry(72, edit == edtMerge1 ? 22 : 52, gridWidth - 84, 22);
    }
    // These are defaults only; FormShow overwrites them from MergeSettings on every showing.
    edtMerge1->setText(QStringLiteral("Merge1"));
    edtMerge2->setText(QStringLiteral("Merge2"));
    auto *note = new QLabel(QStringLiteral("Groupnames are used to identify merged files when saving/displaying spectra"),
                            grbName);
    note->setWordWrap(true);
    note->setGeometry(12, 82, gridWidth - 24, 36);

    chkMergeInScopeMode = new QCheckBox(
        QStringLiteral("Apply Merging also in ScopeMode, subtract saved dark option needs to be activated"), this);
    chkMergeInScopeMode->setObjectName(QStringLiteral("chkMergeInScopeMode"));

    AddOkCancel(*this, btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // The long scope-mode caption can be wider than the grid, so the form takes the wider of the
    // two. The value is kept for FitSetupGrid on each showing.
    m_laidOutWidth = std::max(formWidth, chkMergeInScopeMode->sizeHint().width() + 2 * kMergeGridLeft);
    setFixedWidth(m_laidOutWidth);

    if (!frmMerge)
        frmMerge = this;
}

TfrmMerge::~TfrmMerge()
{
    if (frmMerge == this)
        frmMerge = nullptr;
}

void TfrmMerge::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every showing, so the dialog always reflects the current channel count and settings.
    FormShow();
}

void TfrmMerge::FormShow()
{
    const Global &g = global;
    const int channels = ChannelCount();
    // One extra row for the title row.
    ResetGridRows(*asgMerge, channels + 1);
    const MergeLayout l = MergeLayoutFor(asgMerge->rowCount());
    asgMerge->resize(asgMerge->width(), l.gridHeight);
    chkMergeEnable->move(kMergeGridLeft, l.enableTop);
    lblSYNCwarning->adjustSize();
    // The warning sits 100 pixels right of the Enable box on the same line; it becomes visible
    // only outside sync mode.
    lblSYNCwarning->move(kMergeGridLeft + 100, l.enableTop + 2);
    grbName->move(kMergeGridLeft, l.nameTop);
    chkMergeInScopeMode->adjustSize();
    chkMergeInScopeMode->move(kMergeGridLeft, l.scopeTop);
    PlaceOkCancel(*btnOK, *btnCancel, width(), l.buttonTop);
    setFixedHeight(l.formHeight);

    chkMergeEnable->setChecked(g.MergeSettings.MergeEnabled);
    // Taken before the rows are filled. Later lookups in RowGroup, WriteMergeSettings and the cell
    // colours map channels to rows through it.
    rowInstruments.take();
    for (int ch = 0; ch < channels; ++ch) {
        const int row = ch + 1;
        asgMerge->setCell(ColSerial, row, MergeSerial(ch));
        asgMerge->setCell(ColRange, row, FullRangeText(static_cast<uint8_t>(ch)));
        const uint8_t group = g.MergeSettings.MergeGroup[static_cast<std::size_t>(ch)];
        // Only the box matching the stored group is checked; a stored value above 2 leaves the row
        // with none checked.
        for (int k = 0; k < 3; ++k)
            asgMerge->addCheckBox(kGroupCols[k], row, group == k);
    }
    // FitSetupGrid may change the grid's width, so the group box is resized to match afterwards.
    FitSetupGrid(*this, *asgMerge, m_laidOutWidth, *btnOK, *btnCancel);
    grbName->resize(asgMerge->width(), grbName->height());
    edtMerge1->setText(g.MergeSettings.MergeGroupName[0]);
    edtMerge2->setText(g.MergeSettings.MergeGroupName[1]);
    chkMergeInScopeMode->setChecked(g.MergeSettings.MergeInScopeMode);
    lblSYNCwarning->setVisible(!g.SyncMode);
}

void TfrmMerge::asgMergeCheckBoxClick(int col, int row, bool state)
{
    // Only the three group columns act; clicks in any other column are ignored.
    if (col < ColIndividual || col > ColMerge2)
        return;
    // Unchecking is undone, so clicking can never leave a row without a group; the group changes
    // only by checking another box.
    if (!state) {
        asgMerge->setCheckBoxState(col, row, true);
        return;
    }
    // Checking one box clears the other two. For example, checking Merge1 on an Individual row
    // leaves only Merge1 set.
    for (const int other : kGroupCols)
        if (other != col)
            asgMerge->setCheckBoxState(other, row, false);
}

void TfrmMerge::asgMergeGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                     QColor &textColor) const
{
    SetupGridCellColor(row, col, ColIndividual, brush, textColor, &rowInstruments);
}

uint8_t TfrmMerge::RowGroup(int ch) const
{
    // A channel whose instrument has no row in the grid keeps its stored group. Otherwise the
    // first checked column in group order wins, with 0 (individual) when none is checked.
    const int row = rowInstruments.rowOf(ch);
    if (row < 1 || row >= asgMerge->rowCount())
        return global.MergeSettings.MergeGroup[static_cast<std::size_t>(ch)];
    for (const int group : {0, 1, 2})
        if (CellChecked(*asgMerge, kGroupCols[group], row))
            return static_cast<uint8_t>(group);
    return 0;
}

void TfrmMerge::ProcessChanges()
{
    // Entries past ChannelCount stay 0.
    std::array<uint8_t, MaxChannels> groups{};
    for (int ch = 0; ch < ChannelCount(); ++ch)
        groups[static_cast<std::size_t>(ch)] = RowGroup(ch);
    // When the check fails, neither MergeSettings nor the file changes.
    if (CheckMergeGroupsForSaving(groups))
        WriteMergeSettings();
}

void TfrmMerge::WriteMergeSettings()
{
    Global::TMergeSettings &s = global.MergeSettings;
    s.MergeEnabled = chkMergeEnable->isChecked();
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        // A channel with no row counts as checked. For a row with no group box checked, the user
        // is told, and RowGroup then stores 0 for that channel.
        const bool any = row < 1 || std::any_of(std::begin(kGroupCols), std::end(kGroupCols),
                                                [&](int col) { return CellChecked(*asgMerge, col, row); });
        if (!any)
            platform::ShowMessage(QStringLiteral("Channel ") + MergeSerial(ch) + QStringLiteral(" not checked"));
        s.MergeGroup[static_cast<std::size_t>(ch)] = RowGroup(ch);
    }
    s.MergeGroupName = {edtMerge1->text(), edtMerge2->text()};
    s.MergeInScopeMode = chkMergeInScopeMode->isChecked();
    // Held across the file write below.
    const UserSave userSave;
    WriteMergeSettingsFile();
}

void MergeChannelSettings1Click()
{
    // Reading first makes FormShow display the file's current contents rather than whatever the
    // globals held before.
    ReadMergeSettings();
    TfrmMerge *form = ShowSetupDialog(frmMerge);
    // Without a form from ShowSetupDialog, nothing is applied.
    if (!form)
        return;
    form->ProcessChanges();
    // File names depend on the merge settings, so they are rebuilt and shown after the changes.
    PrepareExperimentFileNames();
    ShowFileNamesInStatusBars();
}

} // namespace core
