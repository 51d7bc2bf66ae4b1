/*
 * Ten output rows live in the shared IrrOutputRows array, which is loaded from "irrout.ini" into a
 * wide sheet of controls and written back from it. ShowIrrOutputSelection drives the order of
 * calls: it loads the rows, resets the setup view and runs the dialog modally; on OK it saves,
 * reloads and turns the dialog into a narrow value panel. The spectrum boxes list titles, not
 * numbers: series numbers 1..8 map to the channel series and 9..20 to the display series, and a
 * title is turned back into a number when saving. The field table binds each row's From/To edits
 * directly to that row's members in IrrOutputRows.
 */
#include "irradiance/TIrradSelectOutputForm.h"

#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/TForm1.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "platform/chart/chartseries.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace irradiance {

// The first form constructed claims this pointer and its destructor clears it; any later instance
// leaves it alone.
TIrradSelectOutputForm *IrradSelectOutputForm = nullptr;
// Read and written by both Load and Save, and the field table's From/To edits are bound straight
// to these members, so the field table's show and apply calls move values between the edits and
// this array.
std::array<IrrOutputRow, IrrOutputRowCount> IrrOutputRows{};

using core::global;

namespace {

const QString kIrrOutIni = QStringLiteral("irrout.ini");
// Series numbers run 1..20: the first kOutputLiveSeries (8) are channel series and the remaining
// 12 are display series.
constexpr int kOutputSeriesCount = 20;
constexpr int kOutputLiveSeries = 8;
constexpr int kOutputRowTop = 56;
constexpr int kOutputRowStep = 24;
constexpr int kOutputValueLeft = 560;
constexpr int kOutputValueWidth = 120;
constexpr int kOutputSetupHeight = 381;
constexpr int kOutputContentWidth = 705;

// Example: row 0 sits at 56 and row 9 at 56 + 24*9 = 272, inside Bevel1, which spans 8..298.
int outputRowTop(int row)
{
    return kOutputRowTop + kOutputRowStep * row;
}

template <typename W>
W *outputNamed(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QLabel *outputHeading(const QString &text, int left, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->move(left, 32);
    return label;
}

} // namespace

const QStringList &IrrOutputQuantities()
{
    static const QStringList list{QStringLiteral("Lux"), QStringLiteral("Lumen"), QStringLiteral("µWatt/cm²"),
                                  QStringLiteral("µJoule/cm²"), QStringLiteral("µWatt"), QStringLiteral("µJoule"),
                                  QStringLiteral("Color Temp"), QStringLiteral("X"), QStringLiteral("Y"),
                                  QStringLiteral("Z"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"),
                                  QStringLiteral("u"), QStringLiteral("v"), QStringLiteral("µMol/s/m²"),
                                  QStringLiteral("µMol/m²"), QStringLiteral("µMol/s"), QStringLiteral("µMol")};
    return list;
}

bool IrrOutputFixedRange(const QString &quantity)
{
    static const QStringList fixed{QStringLiteral("Lux"), QStringLiteral("Lumen"), QStringLiteral("Color Temp"),
                                   QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("x"),
                                   QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("u"), QStringLiteral("v")};
    return fixed.contains(quantity, Qt::CaseSensitive);
}

// Example: 3 gives ChannelSeries(2), 9 gives DisplaySeries(0) and 20 gives DisplaySeries(11); 0
// and 21 fall outside both ranges and give an empty title.
QString IrrOutputSeriesTitle(int number)
{
    platform::ChartSeries *series = nullptr;
    if (number >= 1 && number <= kOutputLiveSeries)
        series = mainwindow::ChannelSeries(number - 1);
    else if (number > kOutputLiveSeries && number <= kOutputSeriesCount)
        series = mainwindow::DisplaySeries(number - kOutputLiveSeries - 1);
    return series ? series->title() : QString();
}

// Channel ch is numbered ch+1 and slot s is numbered 9+s, so these numbers agree with
// IrrOutputSeriesTitle; only flags equal to exactly 1 count.
std::vector<IrrOutputSeries> IrrOutputSeriesList()
{
    std::vector<IrrOutputSeries> list;
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        if (global.ChannelActive[static_cast<std::size_t>(ch)] == 1)
            list.push_back({ch + 1, IrrOutputSeriesTitle(ch + 1)});
    for (int slot = 0; slot < core::SavedGraphSlots; ++slot)
        if (global.SavedGraphShown[static_cast<std::size_t>(slot)] == 1)
            list.push_back({kOutputLiveSeries + 1 + slot, IrrOutputSeriesTitle(kOutputLiveSeries + 1 + slot)});
    return list;
}

// Each ticked row overwrites the result, so the lowest ticked row sets the size. Example: rows 2
// and 5 ticked give height 150+24*4 = 246 and closeTop 80+96 = 176; with none ticked the defaults
// 381 and -1 stay.
IrrOutputPanelGeometry IrrOutputPanelSize(const std::array<bool, IrrOutputRowCount> &ticked)
{
    IrrOutputPanelGeometry g;
    for (int n = 1; n <= IrrOutputRowCount; ++n)
        if (ticked[static_cast<std::size_t>(n - 1)]) {
            g.height = 150 + kOutputRowStep * (n - 1);
            g.closeTop = 80 + kOutputRowStep * (n - 1);
        }
    return g;
}

// Example: a main window at left 100, width 800, top 50, height 600 and a 160x246 panel give x =
// 100+800-160-5 = 735 and y = 50+600-246 = 404.
QPoint IrrOutputPanelPlace(const QRect &main, const QSize &panel)
{
    return {main.left() + main.width() - panel.width() - 5, main.top() + main.height() - panel.height()};
}

TIrradSelectOutputForm::TIrradSelectOutputForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IrradSelectOutputForm"));
    setWindowTitle(QStringLiteral("Irradiance Select Output Parameters"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The controls lie on one sheet that the panel shifts to the left: only the value column shows.
    m_content = new QWidget(this);
    m_content->setFixedSize(kOutputContentWidth, kOutputSetupHeight);

    Bevel1 = outputNamed(new QFrame(m_content), QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setGeometry(8, 8, 550, 290);
    outputHeading(QStringLiteral("Enable"), 8, m_content);
    outputHeading(QStringLiteral("Spectrum"), 40, m_content);
    outputHeading(QStringLiteral("Output Parameter"), 196, m_content);
    outputHeading(QStringLiteral("Wavelength range"), 312, m_content);
    lblOutputValue = outputHeading(QStringLiteral("Output Value"), kOutputValueLeft, m_content);

    for (int k = 0; k < IrrOutputRowCount; ++k) {
        const QString n = QString::number(k + 1);
        const int top = outputRowTop(k);
        CheckBox[k] = outputNamed(new QCheckBox(m_content), QStringLiteral("CheckBox") + n);
        CheckBox[k]->setGeometry(16, top, 20, 20);
        ComboBox[k] = outputNamed(new QComboBox(m_content), QStringLiteral("ComboBox") + n);
        ComboBox[k]->setGeometry(40, top, 150, 20);
        ComboBoxOut[k] = outputNamed(new QComboBox(m_content), QStringLiteral("ComboBoxOut") + n);
        ComboBoxOut[k]->addItems(IrrOutputQuantities());
        ComboBoxOut[k]->setGeometry(196, top, 110, 20);
        (new QLabel(QStringLiteral("From"), m_content))->move(312, top);
        EditFrom[k] = outputNamed(new QLineEdit(m_content), QStringLiteral("EditFrom") + n);
        EditFrom[k]->setGeometry(344, top, 56, 20);
        (new QLabel(QStringLiteral("to"), m_content))->move(404, top);
        EditTo[k] = outputNamed(new QLineEdit(m_content), QStringLiteral("EditTo") + n);
        EditTo[k]->setGeometry(420, top, 56, 20);
        (new QLabel(QStringLiteral("nm"), m_content))->move(480, top);
        EditOut[k] = outputNamed(new QLineEdit(m_content), QStringLiteral("EditOut") + n);
        EditOut[k]->setReadOnly(true);
        EditOut[k]->setGeometry(kOutputValueLeft, top, kOutputValueWidth, 20);
        // Passing true skips the layout reset, so changing a quantity only re-fixes or releases
        // the range edits of every row.
        connect(ComboBoxOut[k], &QComboBox::activated, this, [this] { SetIrrOutputSetupView(true); });
    }
    OKbtn = outputNamed(new QPushButton(QStringLiteral("OK"), m_content), QStringLiteral("OKbtn"));
    OKbtn->setGeometry(380, 310, 80, 25);
    CancelBtn = outputNamed(new QPushButton(QStringLiteral("Cancel"), m_content), QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(470, 310, 80, 25);
    CloseBtn = outputNamed(new QPushButton(QStringLiteral("Close"), m_content), QStringLiteral("CloseBtn"));
    CloseBtn->setGeometry(kOutputValueLeft, 310, kOutputValueWidth, 25);
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        // The lambda captures this row's edit by value, so the range is checked only while its
        // edits are enabled, that is, while the quantity has no fixed range.
        const auto used = [edit = EditFrom[k]] { return edit->isEnabled(); };
        // "irrout.ini" keeps them as 4-byte floats.
        fields.add(EditFrom[k], kit::FieldRule::Single(), IrrOutputRows[k].FromWavelength)
            .usedWhen(used)
            .add(EditTo[k], kit::FieldRule::Single(), IrrOutputRows[k].ToWavelength)
            .usedWhen(used)
            .ordered(EditFrom[k], EditTo[k]);
    }
    // The field table's check is registered as the dialog's OK check.
    platform::SetOkCheck(this, [this] { return fields.check(); });
    connect(OKbtn, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);

    if (!IrradSelectOutputForm)
        IrradSelectOutputForm = this;
}

TIrradSelectOutputForm::~TIrradSelectOutputForm()
{
    if (IrradSelectOutputForm == this)
        IrradSelectOutputForm = nullptr;
}

int TIrradSelectOutputForm::scrollPosition() const
{
    // The sheet is moved left with a negative x. In the result view x is -540, so this returns
    // 540.
    return -m_content->x();
}

void TIrradSelectOutputForm::showRowSeries(int row)
{
    // findText returns -1 for a title that is not listed, and series 0 gives an empty title, so
    // such a row shows no selection.
    ComboBox[row]->setCurrentIndex(ComboBox[row]->findText(IrrOutputSeriesTitle(IrrOutputRows[row].Series), Qt::MatchExactly));
}

void TIrradSelectOutputForm::LoadIrrOutputSettings()
{
    const std::vector<IrrOutputSeries> list = IrrOutputSeriesList();
    for (QComboBox *box : ComboBox) {
        box->clear();
        for (const IrrOutputSeries &s : list)
            box->addItem(s.title);
    }
    // This is the number of the first listed spectrum, or 0 when none is listed. It is the
    // fallback for rows whose spectrum is gone.
    const int first = list.empty() ? 0 : list.front().number;
    // The match is by title, so a number counts as listed when its title equals a listed one;
    // number 0 never counts.
    auto listed = [&](int number) {
        return number != 0 && std::any_of(list.begin(), list.end(), [&](const IrrOutputSeries &s) {
                   return s.title == IrrOutputSeriesTitle(number);
               });
    };
    // The file holds ten (enabled, series) pairs, then ten (from, to, quantity) triples. Rows
    // start as a copy of the current ones, so an out-of-range series number keeps the old value.
    // The result reaches IrrOutputRows only when the returned function is called.
    auto read = [&](const QString &path) {
        kit::SettingsReader r(path);
        std::array<IrrOutputRow, IrrOutputRowCount> rows = IrrOutputRows;
        for (IrrOutputRow &row : rows) {
            row.Enabled = r.readInt() != 0;
            const int number = r.readInt();
            if (number >= 1 && number <= kOutputSeriesCount)
                row.Series = number;
        }
        for (IrrOutputRow &row : rows) {
            row.FromWavelength = r.readSingle();
            row.ToWavelength = r.readSingle();
            row.Quantity = static_cast<int16_t>(r.readInt());
        }
        // A row whose spectrum is not listed now is disabled and falls back on the first listed.
        for (IrrOutputRow &row : rows)
            if (!listed(row.Series)) {
                row.Enabled = false;
                row.Series = first;
            }
        return [rows] { IrrOutputRows = rows; };
    };
    // The range comes from the main chart's bottom axis, truncated. Example: axis 349.7..900.4
    // gives From 350 and To 900; without a chart it gives 1..0.
    auto defaults = [&] {
        platform::Chart *chart = mainwindow::MainChart();
        const double min = chart ? chart->bottomAxis().minimum() : 0;
        const double max = chart ? chart->bottomAxis().maximum() : 0;
        for (IrrOutputRow &row : IrrOutputRows)
            row = {false, first, static_cast<double>(static_cast<int64_t>(min) + 1),
                   static_cast<double>(static_cast<int64_t>(max)), 0};
    };
    // Uses the same layout that read expects, writing series 0 as 1 so that the number stays in
    // range when read back.
    auto save = [] {
        kit::SettingsWriter w(core::SettingsPath(kIrrOutIni));
        for (const IrrOutputRow &row : IrrOutputRows) {
            w.writeFlag(row.Enabled);
            w.writeInt(row.Series == 0 ? 1 : row.Series);
        }
        for (const IrrOutputRow &row : IrrOutputRows) {
            w.writeReal(row.FromWavelength);
            w.writeReal(row.ToWavelength);
            w.writeInt(row.Quantity);
        }
        w.commit();
    };
    core::LoadSettingsFile(kIrrOutIni, read, defaults, save, core::DamagedSettings::Replace);
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        const IrrOutputRow &row = IrrOutputRows[k];
        CheckBox[k]->setChecked(row.Enabled);
        showRowSeries(k);
        ComboBoxOut[k]->setCurrentIndex(row.Quantity);
    }
    // Runs after the rows are final, so the range edits show the loaded or default ranges.
    fields.show();
}

void TIrradSelectOutputForm::SaveIrrOutputSettings()
{
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        IrrOutputRow &row = IrrOutputRows[k];
        row.Enabled = CheckBox[k]->isChecked();
        // Scanning from 20 down, the highest number whose title matches wins. An empty box matches
        // nothing, so the row keeps its previous series.
        for (int number = kOutputSeriesCount; number >= 1; --number)
            if (IrrOutputSeriesTitle(number) == ComboBox[k]->currentText() && !ComboBox[k]->currentText().isEmpty()) {
                row.Series = number;
                break;
            }
        // A row without a spectrum is never in use; it is written on the first series.
        if (row.Series == 0)
            row.Enabled = false;
    }
    // The order matters: enabled flags and series go out first, then fields.apply copies the edits
    // into the rows, and only then are the ranges written, so the file matches read's layout.
    kit::SettingsWriter w(core::SettingsPath(kIrrOutIni));
    for (const IrrOutputRow &row : IrrOutputRows) {
        w.writeFlag(row.Enabled);
        w.writeInt(row.Series == 0 ? 1 : row.Series);
    }
    fields.apply();
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        IrrOutputRow &row = IrrOutputRows[k];
        row.Quantity = static_cast<int16_t>(ComboBoxOut[k]->currentIndex());
        w.writeReal(row.FromWavelength);
        w.writeReal(row.ToWavelength);
        w.writeInt(row.Quantity);
    }
    w.commit();
    // A row left without a spectrum is unticked on screen too, and every spectrum box is
    // reselected from the saved number.
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        if (IrrOutputRows[k].Series == 0)
            CheckBox[k]->setChecked(false);
        showRowSeries(k);
    }
}

// With changed false the dialog returns to setup: a 605-pixel window over the 705-pixel sheet,
// centred on the primary screen, with the value column hidden and every editable control enabled.
void TIrradSelectOutputForm::SetIrrOutputSetupView(bool changed)
{
    if (!changed) {
        setFixedSize(605, kOutputSetupHeight);
        m_content->setFixedSize(kOutputContentWidth, kOutputSetupHeight);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - QPoint(605 / 2, kOutputSetupHeight / 2));
        Bevel1->resize(550, Bevel1->height());
        for (QLineEdit *e : EditOut)
            e->setVisible(false);
        CloseBtn->setVisible(false);
        lblOutputValue->setVisible(false);
        OKbtn->setEnabled(true);
        CancelBtn->setEnabled(true);
        OKbtn->setFocus();
        for (int k = 0; k < IrrOutputRowCount; ++k)
            for (QWidget *w : std::initializer_list<QWidget *>{CheckBox[k], ComboBox[k], ComboBoxOut[k]})
                w->setEnabled(true);
        m_content->move(0, 0);
    }
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        const bool fixed = IrrOutputFixedRange(ComboBoxOut[k]->currentText());
        // A fixed quantity forces 380..780 nm into both the row and its edits. Disabling the edits
        // also drops them from the field table's check through the usedWhen lambda.
        if (fixed) {
            IrrOutputRows[k].FromWavelength = 380;
            IrrOutputRows[k].ToWavelength = 780;
            EditFrom[k]->setText(kit::FormatValue(380));
            EditTo[k]->setText(kit::FormatValue(780));
        }
        EditFrom[k]->setEnabled(!fixed);
        EditTo[k]->setEnabled(!fixed);
    }
}

void TIrradSelectOutputForm::SetIrrOutputResultView()
{
    // The sheet is shifted left by 540, so a window 120+40 = 160 wide shows x 540..700. The value
    // column at 560 and the Close button therefore appear 20 pixels in.
    m_content->setFixedSize(kOutputContentWidth, kOutputSetupHeight);
    Bevel1->resize(650, Bevel1->height());
    CloseBtn->setVisible(true);
    std::array<bool, IrrOutputRowCount> ticked{};
    for (int k = 0; k < IrrOutputRowCount; ++k) {
        ticked[k] = CheckBox[k]->isChecked();
        if (ticked[k]) {
            EditOut[k]->setVisible(true);
            EditOut[k]->clear();
        }
    }
    const IrrOutputPanelGeometry g = IrrOutputPanelSize(ticked);
    // With nothing ticked, closeTop is -1 and Close keeps its setup position at y 310.
    if (g.closeTop >= 0)
        CloseBtn->move(CloseBtn->x(), g.closeTop);
    CloseBtn->setFocus();
    lblOutputValue->setVisible(true);
    OKbtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    // Every input control is disabled, so the panel only shows values and can only be closed.
    for (int k = 0; k < IrrOutputRowCount; ++k)
        for (QWidget *w : std::initializer_list<QWidget *>{CheckBox[k], ComboBox[k], ComboBoxOut[k], EditFrom[k], EditTo[k]})
            w->setEnabled(false);
    setFixedSize(kOutputValueWidth + 40, g.height);
    m_content->move(-(kOutputValueLeft - 20), 0);
    if (mainwindow::Form1)
        move(IrrOutputPanelPlace(mainwindow::Form1->frameGeometry(), size()));
}

void TIrradSelectOutputForm::ShowIrrOutputSelection()
{
    // Stays-on-top is cleared while the modal setup runs and set again only for the result panel.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    LoadIrrOutputSettings();
    SetIrrOutputSetupView(false);
    // Anything but OK returns here without saving.
    if (platform::ShowModal(this) != platform::mrOk)
        return;
    {
        // The UserSave object lives only for the duration of the save.
        const core::UserSave userSave;
        SaveIrrOutputSettings();
    }
    // Reloading after saving makes the spectrum boxes and rows reflect what the file now holds.
    LoadIrrOutputSettings();
    SetIrrOutputResultView();
    // Changing window flags hides a Qt window, so show() has to follow.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    mainwindow::RepaintMainChart();
}

} // namespace irradiance
