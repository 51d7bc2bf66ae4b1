/*
 * Builds the "Peak Tracer" tool window. It shows the peak one channel has within the chart's
 * visible x range: its intensity, wavelength, FWHM, and a pulse width derived from the last two.
 * ShowPeakTracer (from the menu or the hook) places the window, reads the record count from the
 * peak file, and shows the channel group only when more than one channel is active.
 * UpdatePeakTracer fills the four read-only edits and skips repeats of unchanged values. "Save"
 * appends the shown texts as one record. The channel choice travels through the window model's
 * LADForm_rdgChannel text, in both directions.
 */
#include "mainwindow/tools/TLADForm.h"

#include "mainwindow/chart/mainchart.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mainwindow {

TLADForm *LADForm = nullptr;
// Reset to the number of records in the peak file at each ShowPeakTracer and raised by one on each
// save.
int PeakRecordCount = 0;

using core::global;

namespace {

constexpr int kLeft = 8;
constexpr int kEditWidth = 130;
constexpr int kEditHeight = 28;

// Creates the form without a parent on first use. The constructor already stores it in LADForm.
TLADForm &ladForm()
{
    if (!LADForm)
        LADForm = new TLADForm;
    return *LADForm;
}

QLabel *label(QWidget *parent, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    return l;
}

QLineEdit *valueEdit(QWidget *parent, const QString &name, const QString &hint, int y)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setToolTip(hint);
    QFont font = edit->font();
    font.setBold(true);
    font.setPixelSize(16);
    edit->setFont(font);
    edit->setGeometry(kLeft, y, kEditWidth, kEditHeight);
    return edit;
}

void setText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// Compares exactly, so a value that differs only in its last bit still counts as a change and
// updates the texts.
bool sameValues(const PeakTrace &a, const PeakTrace &b)
{
    return a.found == b.found && a.peak == b.peak && a.peakWavelength == b.peakWavelength && a.fwhm == b.fwhm;
}

} // namespace

TLADForm::TLADForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LADForm"));
    setWindowTitle(QStringLiteral("Peak Tracer"));
    // A tool window that stays on top, with a title and a close button only.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(FormWidth, FormHeight);

    rdgChannel = new platform::RadioGroup(QStringLiteral("Spectrometer Channel"), this);
    rdgChannel->setObjectName(QStringLiteral("rdgChannel"));
    rdgChannel->setColumns(3);
    for (const char *item : {"Master", "Slave1", "Slave2"})
        rdgChannel->addItem(QString::fromLatin1(item));
    rdgChannel->setItemIndex(0);
    // Three columns in the window's width: small type and narrow margins.
    QFont small = rdgChannel->font();
    small.setPixelSize(11);
    rdgChannel->setFont(small);
    rdgChannel->layout()->setContentsMargins(4, 2, 2, 2);
    rdgChannel->layout()->setSpacing(2);
    rdgChannel->setGeometry(4, 4, FormWidth - 8, 48);

    // The unit labels start at x 144, 6 pixels right of the 130-wide edits.
    const int right = kLeft + kEditWidth + 6;
    label(this, QStringLiteral("Intensity"), kLeft, 56);
    edtIntensity = valueEdit(this, QStringLiteral("edtIntensity"), QStringLiteral("Peak Intensity"), 72);
    lblUnit = label(this, QStringLiteral("counts"), right, 78);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    label(this, QStringLiteral("λ Peak"), kLeft, 104);
    edtPeakWav = valueEdit(this, QStringLiteral("edtPeakWav"), QStringLiteral("Wavelength at Peak"), 120);
    label(this, QStringLiteral("nm"), right, 126);
    label(this, QStringLiteral("FWHM"), kLeft, 152);
    edtFWHM = valueEdit(this, QStringLiteral("edtFWHM"), QStringLiteral("Full Width Half Max"), 168);
    label(this, QStringLiteral("nm"), right, 174);
    // ShowPeakTracer replaces "CWL" and "nm" with "Pulsewidth" and "fsec", which is what the edit
    // below shows.
    Label7 = label(this, QStringLiteral("CWL"), kLeft, 200);
    Label7->setObjectName(QStringLiteral("Label7"));
    edtCWL = valueEdit(this, QStringLiteral("edtCWL"), QStringLiteral("Center WaveLength"), 216);
    Label8 = label(this, QStringLiteral("nm"), right, 222);
    Label8->setObjectName(QStringLiteral("Label8"));

    label(this, QStringLiteral("Comments:"), kLeft, 250);
    edtComments = new QLineEdit(this);
    edtComments->setObjectName(QStringLiteral("edtComments"));
    edtComments->setGeometry(kLeft, 266, FormWidth - 2 * kLeft, 24);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setGeometry(kLeft, 302, 75, 25);
    lblRecordsSaved = label(this, QStringLiteral("Nr of records = 0 "), kLeft + 83, 307);
    lblRecordsSaved->setObjectName(QStringLiteral("lblRecordsSaved"));
    // The label starts at x 91, and this width ends it 8 pixels before the window's right edge.
    lblRecordsSaved->resize(FormWidth - kLeft - 91, lblRecordsSaved->sizeHint().height());

    connect(btnSave, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnSaveClick(); }); });
    // The group's selected item is kept in the window model, where Active Channels sets it.
    connect(rdgChannel, &platform::RadioGroup::clicked, this,
            [this] { core::MainUi().setText(ui::LADForm_rdgChannel, QString::number(rdgChannel->itemIndex())); });
    // A change of LADForm_rdgChannel, whether from a click above or from elsewhere, comes back
    // through channelSelected and sets the group.
    connect(&core::MainUi(), &core::WindowModel::changed, this, &TLADForm::channelSelected);

    if (!LADForm) {
        LADForm = this;
        // Only the first instance answers the ShowPeakTracer hook.
        m_hooks.install(&core::Hooks::ShowPeakTracer, ShowPeakTracer);
    }
}

TLADForm::~TLADForm()
{
    if (LADForm == this)
        LADForm = nullptr;
}

// Ignores other names, non-numbers and indexes outside the group. With three items, "2" selects
// Slave2, while "3" changes nothing.
void TLADForm::channelSelected(const QString &name)
{
    if (name != ui::LADForm_rdgChannel)
        return;
    bool number = false;
    const int item = core::MainUi().text(name).toInt(&number);
    // Only the channels the group offers can be selected.
    if (number && item >= 0 && item < rdgChannel->count())
        rdgChannel->setItemIndex(item);
}

int TLADForm::TracerChannel() const
{
    // Hidden group: the highest-numbered active channel is traced; with none active the result is
    // -1.
    if (!rdgChannel->isHidden())
        return rdgChannel->itemIndex();
    for (int ch = core::MaxChannels - 1; ch >= 0; --ch)
        if (core::ChannelIsActive(ch))
            return ch;
    return -1;
}

void TLADForm::setValueColor(const QColor &color)
{
    // Skips repainting the palettes when the channel colour is unchanged, since this runs on each
    // update.
    if (color == m_valueColor)
        return;
    m_valueColor = color;
    for (QLineEdit *edit : {edtIntensity, edtPeakWav, edtFWHM, edtCWL}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, color);
        edit->setPalette(palette);
    }
}

void TLADForm::UpdatePeakTracer()
{
    const platform::Chart *chart = MainChart();
    if (!chart)
        return;
    const int ch = TracerChannel();
    // The value colour follows the channel's chart series only when the channel is active;
    // otherwise the last colour stays.
    if (core::ChannelIsActive(ch))
        setValueColor(ChannelSeries(ch)->color());
    const platform::ChartAxis &axis = chart->bottomAxis();
    // The search covers the bottom axis's current range, so zooming or panning the chart changes
    // which peak is found.
    const PeakTrace t = FindPeakAndFwhm(ch, axis.minimum(), axis.maximum(), m_buffers);
    // Repaints without a change of values leave the texts as they are.
    if (m_anyShown && sameValues(t, m_shown))
        return;
    m_shown = t;
    m_anyShown = true;
    // With no peak found, all four edits are emptied together, so the texts never mix old and new
    // values.
    if (!t.found) {
        for (QLineEdit *edit : {edtIntensity, edtPeakWav, edtFWHM, edtCWL})
            setText(edit, QString());
        return;
    }
    setText(edtIntensity, kit::FormatValue(t.peak));
    setText(edtPeakWav, kit::FixedText(t.peakWavelength, 2));
    setText(edtFWHM, kit::FormatValue(t.fwhm));
    // No pulse width of a width that is not positive.
    setText(edtCWL, t.fwhm > 0 ? kit::FixedText(PulseWidth(t.peakWavelength, t.fwhm), 2) : QString());
}

void TLADForm::btnSaveClick()
{
    const QString path = PeakFilePath();
    // The file is created only on the first save to a path that does not exist yet; later saves
    // append.
    if (!kit::FileExists(path))
        CreatePeakFile(path);
    const int ch = TracerChannel();
    // With no traced channel (-1), the record gets an empty channel name.
    const QString channel = ch >= 0 && ch < core::MaxChannels ? global.ChannelNames[ch] : QString();
    kit::AppendTextLines(path, {PeakRecordLine({edtIntensity->text(), edtPeakWav->text(), edtFWHM->text(),
                                                edtCWL->text(), edtComments->text(), channel, lblUnit->text()})});
    ++PeakRecordCount;
    lblRecordsSaved->setText(QStringLiteral("Nr of records = %1").arg(PeakRecordCount));
}

void TLADForm::closeEvent(QCloseEvent *event)
{
    // Unchecks the menu item and only hides the window, so LADForm keeps pointing at it and the
    // next show reuses it.
    core::MainUi().setChecked(ui::PeakTracer1, false);
    hide();
    event->accept();
}

// Escape ends up in closeEvent too, so the menu item is unchecked the same way.
void TLADForm::reject()
{
    close();
}

void ShowPeakTracer()
{
    TLADForm &f = ladForm();
    const core::Global &g = global;
    // Counts only entries that equal 1.
    const int active = static_cast<int>(std::count(g.ChannelActive.begin(), g.ChannelActive.end(), 1));

    // Placed relative to the main window's frame each time it is shown.
    if (const auto *window = qobject_cast<const QWidget *>(core::MainWindowHandle()))
        f.move(PeakTracerPlacement(window->frameGeometry(), f.width()));
    const QString path = PeakFilePath();
    // Counts the file's records again, so records saved by earlier runs are included.
    PeakRecordCount = CountPeakRecords(path);
    f.lblRecordsSaved->setText(QStringLiteral("Nr of records = %1").arg(PeakRecordCount));
    f.lblRecordsSaved->setToolTip(QStringLiteral("Nr of records saved to: ") + path);
    f.rdgChannel->setVisible(active > 1);
    f.lblUnit->setText(PeakTracerUnit(g.MeasMode));
    f.Label7->setText(QStringLiteral("Pulsewidth"));
    f.Label7->setToolTip(QStringLiteral("Pulsewidth femtosecond lasers"));
    f.Label7->adjustSize();
    f.Label8->setText(QStringLiteral("fsec"));
    f.Label8->setToolTip(QStringLiteral("femtoseconds"));
    f.Label8->adjustSize();
    f.btnSave->setToolTip(QStringLiteral("Save record to: ") + path);
    f.show();
}

void PeakTracer1Click()
{
    core::WindowModel &model = core::MainUi();
    if (model.checked(ui::PeakTracer1)) {
        model.setChecked(ui::PeakTracer1, false);
        if (LADForm)
            LADForm->hide();
        return;
    }
    model.setChecked(ui::PeakTracer1, true);
    // Checks the item before showing, so a close from the window unchecks it again.
    ShowPeakTracer();
}

} // namespace mainwindow
