/*
 * Runs the L*a*b* chart window, which shows the colour computed from the spectrum of the colour
 * form's channel beside the reference colour typed in that form. The colour appears as values,
 * colour panels and a trace on the a*b* plane. StartLabChart labels the window from the form,
 * clears the plane and starts acquisition. Each UpdateLabChart then recomputes the colour, draws
 * the step from the previous a,b point, and hands the label refresh to the frame clock. The
 * toolbar saves references and darks, writes results and LCH description files, and builds an RTF
 * report from images of the window and the reference table. While any measurement or time series
 * runs, the window can only be left by Exit.
 */
#include "colour/TlabchartF.h"

#include "colour/TFileCtrls.h"
#include "colour/TLCHForm.h"
#include "colour/Tcooform.h"
#include "colour/Tcooreftableform.h"
#include "colour/Tttform.h"
#include "colour/labresults.h"
#include "colour/lchtables.h"
#include "files/commentfiles.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/startstop.h"
#include "core/settings/displaysettings.h"
#include "core/settings/outputfolder.h"
#include "files/darkreference.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/frameclock.h"
#include "platform/jpeg.h"
#include "platform/tickclock.h"
#include "platform/radiogroup.h"
#include "platform/winmsg.h"
#include "state/cie/labtorgb.h"
#include "state/cie/objectcolour.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QHBoxLayout>
#include <QToolButton>
#include <cmath>
#include <optional>

namespace colour {

// Set by the first window constructed and cleared only when that same window is destroyed.
TlabchartF *labchartF = nullptr;

using core::global;

namespace {

// Pixel layout: the plane's top-left corner, the side of each axis marker square, and the size of
// the sample and reference panels.
constexpr int kPlaneLeft = 15;
constexpr int kPlaneTop = 55;
constexpr int kMarker = 15;
constexpr int kPanelWidth = 120;
constexpr int kPanelHeight = 100;

// The paint box of the a*b* plane: shows the picture kept between paints.
class PlaneBox : public QWidget {
public:
    // Holds a reference to the plane, not a copy, so the plane must outlive the box. The chart
    // window passes its own m_plane.
    PlaneBox(const LabPlane &plane, QWidget *parent) : QWidget(parent), m_plane(plane)
    {
        setObjectName(QStringLiteral("Paintab"));
        setFixedSize(LabPlane::Size, LabPlane::Size);
    }

protected:
    // Only copies the image kept in the plane. Drawing happens in LabPlane::Draw, and update()
    // makes this repaint.
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_plane.image()); }

private:
    const LabPlane &m_plane;
};

// The 110-pixel minimum width keeps a column of the value grid from shrinking while its labels are
// cleared between updates.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(110);
    return label;
}

// The Window colour set later through the palette is painted only because auto-fill is on.
QLabel *colourPanel(const QString &caption, QWidget *parent, const char *name)
{
    auto *p = new QLabel(caption, parent);
    p->setObjectName(QLatin1String(name));
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    return p;
}

// Picks the caption colour by lightness: L of 50 or more gives black text, and anything lower
// gives white. For example, L = 49.9 gets white text on the sample colour.
void setPanel(QLabel *p, uint32_t colour, double L)
{
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, core::ColorFromValue(static_cast<int32_t>(colour)));
    palette.setColor(QPalette::WindowText, L >= 50 ? Qt::black : Qt::white);
    p->setPalette(palette);
}

// Produces the name followed by kit::FixedText's rendering of the value at the given number of
// decimals. Callers pass 2 decimals, or 3 for dE.
QString valueText(const char *name, double value, int decimals = 2)
{
    return QLatin1String(name) + kit::FixedText(value, decimals);
}

} // namespace

// Lays out a fixed 748 by 531 window by absolute geometry. The toolbar runs along the top, the
// plane sits at (15,55) with its four axis markers, the two colour panels are to its right with
// the value grid under them, and the setting labels sit below the plane.
TlabchartF::TlabchartF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("labchartF"));
    setWindowTitle(QStringLiteral("L*A*B* - chart"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Without border icons: the window is left by Exit. Set here, as flags changed on a shown
    // window hide it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setFixedSize(748, 531);

    // A row of buttons, so that a hidden one leaves no gap.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    // Buttons are added left to right in call order, so the order of the calls below is the
    // toolbar's order.
    auto tool = [bar, row](const QString &caption, const QString &hint, const char *name) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    Exitbtn = tool(QStringLiteral("&Exit"), {}, "Exitbtn");
    ToolButton3 = tool(QStringLiteral("White"), QStringLiteral("Save White Reference"), "ToolButton3");
    ToolButton4 = tool(QStringLiteral("Dark"), QStringLiteral("Save Dark"), "ToolButton4");
    ToolButton7 = tool(QStringLiteral("Ref"), QStringLiteral("Save as Reference Color"), "ToolButton7");
    btnSelectRef = tool(QStringLiteral("&Select"), QStringLiteral("Select Reference Color"), "btnSelectRef");
    savecolorbtn = tool(QStringLiteral("Save"), QStringLiteral("Save color to textfile"), "savecolorbtn");
    SpeedButton1 = tool(QStringLiteral("File"), QStringLiteral("Select File"), "SpeedButton1");
    Savebtn = tool(QStringLiteral("New"), QStringLiteral("Save Parameters to New File"), "Savebtn");
    Appendbutton = tool(QStringLiteral("Append"), QStringLiteral("Save parameters to current file"), "Appendbutton");
    openLCH = tool(QStringLiteral("Open LCH"), QStringLiteral("Open LCH description database"), "openLCH");
    NewLCH = tool(QStringLiteral("New LCH"), QStringLiteral("Create New LCH description database"), "NewLCH");
    EditLCH = tool(QStringLiteral("Edit LCH"), QStringLiteral("Edit LCH description database"), "EditLCH");
    SaveRTFbtn = tool(QStringLiteral("RTF"), {}, "SaveRTFbtn");
    // The stretch after the last button keeps the buttons packed to the left.
    row->addStretch(1);
    bar->setGeometry(0, 0, width(), 40);
    // File, New, Append and the three LCH buttons are created hidden. StartLabChart later makes
    // only Save and RTF visible.
    for (QToolButton *b : {SpeedButton1, Savebtn, Appendbutton, openLCH, NewLCH, EditLCH})
        b->setVisible(false);

    Paintab = new PlaneBox(m_plane, this);
    Paintab->move(kPlaneLeft, kPlaneTop);
    // right is the plane's right edge, 15 + LabPlane::Size. The sample panel starts 18 pixels past
    // it, and the reference panel starts 3 pixels after the sample panel.
    const int right = kPlaneLeft + LabPlane::Size;
    MeasPanel = colourPanel(QStringLiteral("Sample"), this, "MeasPanel");
    MeasPanel->setGeometry(right + 18, kPlaneTop, kPanelWidth, kPanelHeight);
    Refpanel = colourPanel(QStringLiteral("Reference"), this, "Refpanel");
    Refpanel->setGeometry(right + 18 + kPanelWidth + 3, kPlaneTop, kPanelWidth, kPanelHeight);

    // Centred on the axes outside the plane's edges.
    const int axis = LabPlane::Size / 2;
    const int half = kMarker / 2;
    struct Marker {
        const char *name, *caption;
        Qt::GlobalColor colour;
        int x, y;
    };
    // The array order fixes the indices in Markers: 0 is -b, 1 is -a, 2 is +b, 3 is +a.
    const std::array<Marker, 4> markers{{
        {"Panel1", "-b", Qt::blue, kPlaneLeft + axis - half, kPlaneTop + LabPlane::Size},
        {"Panel2", "-a", Qt::green, kPlaneLeft - kMarker, kPlaneTop + axis - half},
        {"Panel3", "+b", Qt::yellow, kPlaneLeft + axis - half, kPlaneTop - kMarker},
        {"Panel4", "+a", Qt::red, right, kPlaneTop + axis - half},
    }};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        QLabel *m = colourPanel(QLatin1String(markers[i].caption), this, markers[i].name);
        QPalette palette = m->palette();
        palette.setColor(QPalette::Window, markers[i].colour);
        m->setPalette(palette);
        m->setFrameShape(QFrame::NoFrame);
        m->setGeometry(markers[i].x, markers[i].y, kMarker, kMarker);
        QFont font = m->font();
        font.setPixelSize(9);
        m->setFont(font);
        // All four are kept so that they are shown and hidden together with the plane, following
        // the form's DisplayChart box.
        Markers[i] = m;
    }

    auto *values = new QWidget(this);
    values->setGeometry(right + 18, kPlaneTop + kPanelHeight + 10, width() - right - 30, 260);
    auto *grid = new QGridLayout(values);
    grid->setContentsMargins(0, 0, 0, 0);
    LRef = valueLabel(values, "LRef");
    aRef = valueLabel(values, "aRef");
    bRef = valueLabel(values, "bRef");
    PIDLabel = valueLabel(values, "PIDLabel");
    LSample = valueLabel(values, "LSample");
    aSample = valueLabel(values, "aSample");
    bSample = valueLabel(values, "bSample");
    CSample = valueLabel(values, "CSample");
    Hsample = valueLabel(values, "Hsample");
    dL = valueLabel(values, "dL");
    da = valueLabel(values, "da");
    db = valueLabel(values, "db");
    dE = valueLabel(values, "dE");
    Xsample = valueLabel(values, "Xsample");
    Ysample = valueLabel(values, "Ysample");
    Zsample = valueLabel(values, "Zsample");
    // The columns are sample, reference and difference. A nullptr leaves the unused fifth cell of
    // the last two columns empty. X, Y and Z follow under the sample column in rows 5 to 7.
    const std::array<std::array<QLabel *, 5>, 3> columns{{{LSample, aSample, bSample, CSample, Hsample},
                                                          {LRef, aRef, bRef, PIDLabel, nullptr},
                                                          {dL, da, db, dE, nullptr}}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            if (columns[c][r])
                grid->addWidget(columns[c][r], r, c);
    grid->addWidget(Xsample, 5, 0);
    grid->addWidget(Ysample, 6, 0);
    grid->addWidget(Zsample, 7, 0);

    Channel = valueLabel(this, "Channel");
    Illuminant = valueLabel(this, "Illuminant");
    observer = valueLabel(this, "observer");
    OutputFileName = valueLabel(this, "OutputFileName");
    Channel->setGeometry(kPlaneLeft, 300, 200, 20);
    Illuminant->setGeometry(kPlaneLeft, 322, 200, 20);
    observer->setGeometry(kPlaneLeft, 344, 200, 20);
    // The values area starts at kPlaneTop + kPanelHeight + 10 and is 260 pixels tall. Adding 270
    // puts the file name 10 pixels below it, spanning the window width less both 15-pixel margins.
    OutputFileName->setGeometry(kPlaneLeft, kPlaneTop + kPanelHeight + 10 + 270, width() - 2 * kPlaneLeft, 20);
    lblSaturated = colourPanel(QStringLiteral("Saturated"), this, "lblSaturated");
    QPalette saturated = lblSaturated->palette();
    saturated.setColor(QPalette::Window, Qt::yellow);
    lblSaturated->setPalette(saturated);
    lblSaturated->setGeometry(kPlaneLeft, 395, 80, 20);
    lblSaturated->hide();

    connect(Exitbtn, &QToolButton::clicked, this, &TlabchartF::ExitbtnClick);
    connect(ToolButton3, &QToolButton::clicked, this, &TlabchartF::ToolButton3Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TlabchartF::ToolButton4Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TlabchartF::ToolButton7Click);
    connect(savecolorbtn, &QToolButton::clicked, this, &TlabchartF::savecolorbtnClick);
    connect(Savebtn, &QToolButton::clicked, this, &TlabchartF::SavebtnClick);
    connect(Appendbutton, &QToolButton::clicked, this, &TlabchartF::AppendbuttonClick);
    connect(btnSelectRef, &QToolButton::clicked, this, &TlabchartF::btnSelectRefClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TlabchartF::SpeedButton1Click);
    connect(SaveRTFbtn, &QToolButton::clicked, this, &TlabchartF::SaveRTFbtnClick);
    connect(openLCH, &QToolButton::clicked, this, &TlabchartF::openLCHClick);
    connect(NewLCH, &QToolButton::clicked, this, &TlabchartF::NewLCHClick);
    connect(EditLCH, &QToolButton::clicked, this, &TlabchartF::EditLCHClick);

    // Only the first window registers itself, so a second instance leaves labchartF pointing at
    // the first.
    if (!labchartF)
        labchartF = this;
}

TlabchartF::~TlabchartF()
{
    if (labchartF == this)
        labchartF = nullptr;
}

// Order matters here. Active channels are stopped and the start/stop controls set idle before
// acquisition restarts on the last line. LabChartVisible is read before it is set, so
// RunLabChartAcquisition is told true only when the chart was not already running.
void TlabchartF::StartLabChart()
{
    Tcooform &form = *cooform;
    const int ch = form.ColourChannel();
    core::StopActiveChannels();
    core::ShowStartStopIdle();

    // Only the caption follows the Tile1 option; the click saves a reference file either way.
    ToolButton3->setText(core::MainUi().checked(ui::Tile1) ? QStringLiteral("Tile") : QStringLiteral("White"));

    const QString results = global.LabResultsFile;
    Channel->setText(QStringLiteral("Channel: ") + form.ComboBoxchannel->currentText());
    Illuminant->setText(QStringLiteral("Illuminant: ") + form.Illuminant->item(form.IlluminantIndex()));
    observer->setText(QStringLiteral("Observer: ") + form.rgobserverchart->item(form.ObserverIndex()));
    OutputFileName->setText(QStringLiteral("Filename: ") + results);
    savecolorbtn->setToolTip(QStringLiteral("Save color to textfile: ") + results);
    // The tooltip mirrors ToolButton7Click, which copies the new reference into the product table
    // only while CheckBoxAddRef is ticked.
    ToolButton7->setToolTip(form.CheckBoxAddRef->isChecked()
                                ? QStringLiteral("Save Reference Color to DB: ") + global.ProductTableFile
                                : QStringLiteral("Save Reference Color (no copy to DB)"));
    btnSelectRef->setToolTip(QStringLiteral("Select Reference Color from DB: ") + global.ProductTableFile);
    savecolorbtn->setVisible(true);
    SaveRTFbtn->setVisible(true);

    double L = 0, a = 0, b = 0;
    // Only L is used here, to choose the reference panel's text colour by the same 50 threshold
    // the sample panel uses.
    form.ChartReference(L, a, b);
    showReferenceTextColour(L);
    const bool running = global.LabChartVisible;
    global.LabChartChannel = static_cast<int16_t>(ch);
    global.LabChartVisible = true;
    if (!isVisible())
        show();
    const bool plane = form.DisplayChart->isChecked();
    Paintab->setVisible(plane);
    for (QLabel *m : Markers)
        m->setVisible(plane);
    // After a restart the trace begins afresh. The first Draw runs from a = 0, b = 0 to the first
    // measured point.
    m_plane.Clear();
    m_aPrevious = 0;
    m_bPrevious = 0;
    RunLabChartAcquisition(ch, !running);
}

void TlabchartF::UpdateLabChart()
{
    PaintLabChart();
}

// The plane is drawn at once. The labels and panels are refreshed later, when the frame clock runs
// the showColour request.
void TlabchartF::PaintLabChart()
{
    Tcooform &form = *cooform;
    m_colour = ComputeColorFromSpectrum(form.ColourChannel(), form.IlluminantIndex(), form.ObserverIndex());
    // SavebtnClick reads these L, C and H values to write its LCH line and look up the
    // descriptions.
    LastColorLCH = {m_colour.L, m_colour.C, m_colour.H};
    // The previous point advances even while the plane is hidden. Turning the plane on later
    // therefore draws from the latest point, not a stale one.
    if (form.DisplayChart->isChecked())
        m_plane.Draw(m_aPrevious, m_bPrevious, m_colour.a, m_colour.b);
    m_aPrevious = m_colour.a;
    m_bPrevious = m_colour.b;
    platform::FrameClock::instance().request(this, [this] { showColour(); });
}

// The labels, panels and plane of the colour last computed.
void TlabchartF::showColour()
{
    // Every value label is cleared first, so a parameter switched off in the form loses its old
    // text instead of freezing at it.
    Tcooform &form = *cooform;
    for (QLabel *label : {LRef, aRef, bRef, PIDLabel, LSample, aSample, bSample, CSample, Hsample, dL, da, db, dE,
                          Xsample, Ysample, Zsample})
        label->clear();
    const bool plane = form.DisplayChart->isChecked();
    Paintab->setVisible(plane);
    for (QLabel *m : Markers)
        m->setVisible(plane);
    MeasPanel->setVisible(form.DisplayMeas->isChecked());
    Refpanel->setVisible(form.DisplayREF->isChecked());

    const LabColour &c = m_colour;
    // isVisibleTo(this) tests the panel's own visibility relative to this window, so it holds even
    // when the window itself is not on screen.
    if (MeasPanel->isVisibleTo(this))
        setPanel(MeasPanel, cie::LabToColor({c.L, c.a, c.b}), c.L);
    double L = 0, a = 0, b = 0;
    form.ChartReference(L, a, b);
    // Only the reference panel's background is set here. Its text colour comes from
    // showReferenceTextColour, which runs when the chart starts and when a new reference is
    // stored.
    if (Refpanel->isVisibleTo(this)) {
        LRef->setText(valueText("LRef = ", L));
        aRef->setText(valueText("aRef = ", a));
        bRef->setText(valueText("bRef = ", b));
        PIDLabel->setText(QStringLiteral("PID  = ") + form.EditPID->text());
        QPalette palette = Refpanel->palette();
        palette.setColor(QPalette::Window, core::ColorFromValue(static_cast<int32_t>(cie::LabToColor({L, a, b}))));
        Refpanel->setPalette(palette);
    }
    // Differences are sample minus reference, and dE is their Euclidean length. For example, dL =
    // 3, da = 4, db = 0 gives dE = 5.000, shown with 3 decimals.
    const double dLValue = c.L - L;
    const double daValue = c.a - a;
    const double dbValue = c.b - b;
    const struct {
        ColorParameterBox box;
        QLabel *label;
        const char *name;
        double value;
        int decimals;
    } shown[] = {
        {BoxL, LSample, "L = ", c.L, 2},      {BoxC, CSample, "C = ", c.C, 2},
        {BoxH, Hsample, "H = ", c.H, 2},      {Boxa, aSample, "a = ", c.a, 2},
        {Boxb, bSample, "b = ", c.b, 2},      {BoxdL, dL, "dL = ", dLValue, 2},
        {Boxda, da, "da = ", daValue, 2},     {Boxdb, db, "db = ", dbValue, 2},
        {BoxdE, dE, "dE = ", std::sqrt(dLValue * dLValue + daValue * daValue + dbValue * dbValue), 3},
        {BoxX, Xsample, "X = ", c.X, 2},      {BoxY, Ysample, "Y = ", c.Y, 2},
        {BoxZ, Zsample, "Z = ", c.Z, 2},
    };
    // A value is written only when the form's parameter box for it is ticked; the other labels
    // stay cleared.
    for (const auto &s : shown)
        if (form.ParameterShown(s.box))
            s.label->setText(valueText(s.name, s.value, s.decimals));
    Paintab->update();
}

void TlabchartF::showReferenceTextColour(double L)
{
    QPalette palette = Refpanel->palette();
    palette.setColor(QPalette::WindowText, L >= 50 ? Qt::black : Qt::white);
    Refpanel->setPalette(palette);
}

// The settings are saved before hiding. hide() runs hideEvent, which clears LabChartVisible, and
// then acquisition is ended.
void TlabchartF::ExitbtnClick()
{
    cooform->SaveColorChartSettings();
    hide();
    EndLabChartAcquisition();
}

// Saves the current scan of the colour form's channel as a reference file, whether the button
// reads White or Tile.
void TlabchartF::ToolButton3Click()
{
    core::SaveCurrentScansTelling(files::KindReference, {cooform->ColourChannel()});
}

void TlabchartF::ToolButton4Click()
{
    core::SaveCurrentScansTelling(files::KindDark, {cooform->ColourChannel()});
}

// Takes the colour computed from the spectrum now as the new reference. It fills the form's three
// reference edits at 2 decimals and runs the form's exit handler for them before asking for a
// product ID.
void TlabchartF::ToolButton7Click()
{
    Tcooform &form = *cooform;
    const LabColour c = ComputeColorFromSpectrum(form.ColourChannel(), form.IlluminantIndex(), form.ObserverIndex());
    form.EditLREF->setText(kit::FixedText(c.L, 2));
    form.Editaref->setText(kit::FixedText(c.a, 2));
    form.Editbref->setText(kit::FixedText(c.b, 2));
    form.EditLREFExit();
    showReferenceTextColour(c.L);
    // With "Add New Reference Colors to DB when measuring" the name is asked again until the
    // colour is in the table, or the add ends for a reason another name would not change.
    QString productId = form.EditPID->text();
    // Cancelling keeps the old PID. Any status other than EmptyProductId or Declined, or an
    // unticked CheckBoxAddRef, stores the typed ID and leaves the loop.
    while (platform::InputQuery(QStringLiteral("ProductID"), QStringLiteral("Enter ProductID for new reference color:"),
                                productId)) {
        if (form.CheckBoxAddRef->isChecked()) {
            const AddStatus status = form.AddReferenceToTable({c.L, c.a, c.b}, productId);
            if (status == AddStatus::EmptyProductId || status == AddStatus::Declined)
                continue;
        }
        form.EditPID->setText(productId);
        break;
    }
    PIDLabel->setText(QStringLiteral("PID  = ") + form.EditPID->text());
    const core::UserSave userSave;
    form.SaveColorChartSettings();
    // The plane is redrawn only when it is shown, so the new reference appears without waiting for
    // the next update.
    if (Paintab->isVisibleTo(this))
        PaintLabChart();
}

// Closing is allowed only when no measurement, time series, colour time series or irradiance time
// series is active. Otherwise the user is sent to Exit, which also ends acquisition.
bool TlabchartF::mayClose()
{
    const core::Global &g = global;
    if (!g.Measuring && !g.TimeSeriesRunning && !g.ColorTimeSeriesActive && !g.IrrTimeSeriesActive)
        return true;
    platform::MessageDlg(QStringLiteral("Please close the form by\rselecting Exit!"), platform::MsgDlgType::Information,
                         platform::mbOK, this);
    return false;
}

bool TlabchartF::event(QEvent *e)
{
    // A WM_CLOSE message is consumed whether or not it hides the window, so QDialog never handles
    // it.
    if (const auto *m = platform::AsWindowMessage(e)) {
        if (m->message == platform::WM_CLOSE && mayClose())
            hide();
        return true;
    }
    return QDialog::event(e);
}

void TlabchartF::closeEvent(QCloseEvent *e)
{
    if (mayClose())
        e->accept();
    else
        e->ignore();
}

// Escape arrives here, and it is refused under the same conditions as a close.
void TlabchartF::reject()
{
    if (mayClose())
        QDialog::reject();
}

void TlabchartF::hideEvent(QHideEvent *e)
{
    // Every way of hiding clears the flag: Exit, an allowed close or Escape. StartLabChart reads
    // this flag to tell a first start from a restart.
    global.LabChartVisible = false;
    QDialog::hideEvent(e);
}

// --- results and reports ---

namespace {

const char *const kCommentsCaption = "Comments";
const char *const kCommentsPrompt = "Comments to save with this measurement:";

// The comment typed; nothing when the box is cancelled.
std::optional<QString> askComment()
{
    QString comment;
    if (!platform::InputQuery(QLatin1String(kCommentsCaption), QLatin1String(kCommentsPrompt), comment))
        return std::nullopt;
    return comment;
}

// Gives the folder of the file when the file exists, otherwise the data directory. It serves as
// the starting folder for the file dialogs.
QString folderOrData(const QString &file)
{
    return kit::FileExists(file) ? kit::FolderOf(file) : global.DataDir;
}

// The name-file dialog until a usable name is typed: the full name with extension (".txt",
// ".lch"), empty when cancelled.
QString askNewFileName(const QString &prompt, const QString &proposed, const QString &directory,
                       const QString &extension)
{
    // Returns no name when the file-controls dialog has not been created.
    TFileCtrls *dialog = FileCtrls;
    if (!dialog)
        return {};
    dialog->SetUpAsFileNameDialog(prompt, proposed, directory);
    // again is false on the first pass and true on every repeat after a refused name.
    for (bool again = false;; again = true) {
        // After a refusal the dialog comes again with the keyboard in the name.
        if (again)
            dialog->FocusFileName();
        if (platform::ShowModal(dialog, prompt) != platform::mrOk)
            return {};
        const QString typed = dialog->FileEdit->text();
        // The wildcard and empty checks apply to the name before the last dot. The given extension
        // is appended to that name, not to the text as typed.
        const QString name = NameBeforeLastDot(typed);
        if (name.contains(u'*')) {
            platform::MessageDlg(QStringLiteral("No wildcards allowed in filename"), platform::MsgDlgType::Warning,
                                 platform::mbOK);
            continue;
        }
        // The name is one in the directory chosen: a path in it would leave that directory.
        if (typed.contains(u'/') || typed.contains(u'\\') || typed == QLatin1String("..")) {
            platform::MessageDlg(QStringLiteral("No path allowed in filename"), platform::MsgDlgType::Warning,
                                 platform::mbOK);
            continue;
        }
        if (name.isEmpty()) {
            platform::MessageDlg(QStringLiteral("Empty string is not a valid filename"),
                                 platform::MsgDlgType::Warning, platform::mbOK);
            continue;
        }
        // The question names the file that would be replaced, in the directory chosen.
        const QString path = dialog->Directory() + name + extension;
        // Answering No to the overwrite question asks for a name again. Cancelling the dialog is
        // the only way out without a name.
        if (kit::FileExists(path) &&
            platform::MessageDlg(QStringLiteral("File ") + path + QStringLiteral(" already exists. Overwrite?"),
                                 platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo) != platform::mrYes)
            continue;
        return path;
    }
}

// An open dialog until an existing file is chosen; empty when cancelled.
QString askExistingFile(const QString &filter, const QString &current)
{
    // Repeats until an existing file is picked or the dialog is cancelled. anyName lets a name
    // that does not exist be typed, which is then refused with a message. Of several files chosen,
    // only the first is used.
    for (;;) {
        platform::FileDialogOptions options;
        options.filter = filter;
        options.dir = folderOrData(current);
        if (kit::FileExists(current))
            options.fileName = QFileInfo(current).fileName();
        options.anyName = true;
        const QStringList chosen = platform::OpenFilesDialog(options);
        if (chosen.isEmpty())
            return {};
        if (kit::FileExists(chosen.front()))
            return kit::FindFile(chosen.front());
        platform::ShowMessage(chosen.front() + QStringLiteral(" does not exist. Please select an existing file"));
    }
}

// The text after the first "=" of a line, or nothing when it has none.
bool valueAfterEquals(const QStringList &lines, int index, QString &value)
{
    const QString line = lines.value(index);
    const qsizetype at = line.indexOf(u'=');
    if (at < 0)
        return false;
    value = line.mid(at + 1);
    return true;
}

} // namespace

// Appends one results line for the colour computed now. The differences use the reference as
// TypedChartReference reads it from the form. The LRef, aRef and bRef columns keep the edits' text
// exactly as typed.
void TlabchartF::savecolorbtnClick()
{
    core::Global &g = global;
    Tcooform &form = *cooform;
    const int ch = form.ColourChannel();
    const LabColour c = ComputeColorFromSpectrum(ch, form.IlluminantIndex(), form.ObserverIndex());
    const cie::Triple reference = TypedChartReference(form);
    LabResultsValues v;
    v.L = c.L;
    v.a = c.a;
    v.b = c.b;
    v.H = c.H;
    v.C = c.C;
    v.X = c.X;
    v.Y = c.Y;
    v.Z = c.Z;
    v.productId = form.EditPID->text();
    v.LRef = form.EditLREF->text();
    v.aRef = form.Editaref->text();
    v.bRef = form.Editbref->text();
    v.dL = c.L - reference[0];
    v.da = c.a - reference[1];
    v.db = c.b - reference[2];
    v.channel = form.ComboBoxchannel->currentText();
    v.illuminant = form.Illuminant->item(form.IlluminantIndex());
    v.observer = form.rgobserverchart->item(form.ObserverIndex());

    // A saturation line is logged only when all of these hold: the results file exists, logging is
    // on, the saturation setting is positive, the channel indexes ChannelSaturated, and that
    // channel is flagged. The log gets a two-line header the first time.
    if (kit::FileExists(g.LabResultsFile) && g.SatLogToFile && g.SaturationSetting > 0 && ch >= 0 &&
        ch < static_cast<int>(g.ChannelSaturated.size()) && g.ChannelSaturated[ch]) {
        const QString log = SaturationLogName(g.LabResultsFile);
        if (!kit::FileExists(log))
            kit::WriteTextLines(log, {QStringLiteral("Saturation detection file "), QString()});
        files::AddSaturationLogLine(log, static_cast<uint8_t>(ch));
    }

    // A cancelled comment box still saves the line, with an empty comment.
    v.comment = askComment().value_or(QString());
    v.when = kit::Now();

    // When the results file is gone and FolderGone reports its folder gone too, the same file name
    // is moved to the data directory. A header is then written if no file is there yet.
    if (!kit::FileExists(g.LabResultsFile)) {
        const QString name = QFileInfo(g.LabResultsFile).fileName();
        if (core::FolderGone(kit::FolderOf(g.LabResultsFile),
                             QStringLiteral("the color chart results file \"") + name + u'"',
                             QStringLiteral("Directory to which files were saved before does no longer exist. "
                                            "Pathname has been changed to: ") +
                                 g.DataDir)) {
            g.LabResultsFile = g.DataDir + name;
            OutputFileName->setText(QStringLiteral("Filename: ") + g.LabResultsFile);
        }
        if (!kit::FileExists(g.LabResultsFile))
            WriteLabResultsHeader(g.LabResultsFile);
    }
    AppendResultsLine(g.LabResultsFile, LabResultsLine(v));
    Paintab->update();
}

// Starts a new results file. Vexhal.ini in the program directory supplies the copy directory after
// '=' on its second line and the name prefix on its third. A copy directory that does not exist
// falls back to the data directory.
void TlabchartF::SavebtnClick()
{
    core::Global &g = global;
    QString prefix;
    bool iniRead = false;
    const QString ini = kit::FindFile(g.ProgramDir + QStringLiteral("Vexhal.ini"));
    if (!ini.isEmpty()) {
        const QStringList lines = kit::ReadTextLines(ini);
        iniRead = true;
        if (valueAfterEquals(lines, 1, ResultsCopyDir) && !kit::DirectoryExists(ResultsCopyDir)) {
            platform::MessageDlg(QStringLiteral("Directory ") + ResultsCopyDir +
                                     QStringLiteral(" as specified in Vexhal.ini does not exist"),
                                 platform::MsgDlgType::Warning, platform::mbOK);
            ResultsCopyDir = g.DataDir;
        }
        valueAfterEquals(lines, 2, prefix);
    } else {
        platform::MessageDlg(QStringLiteral("File VEXHAL.INI not found"), platform::MsgDlgType::Warning,
                             platform::mbOK);
    }

    // Without the ini file of this run there is no copy directory to trust: no copy.
    const QString results = kit::FindFile(g.LabResultsFile);
    const QString name = QFileInfo(g.LabResultsFile).fileName();
    // The current results file is copied only when its name starts with the prefix. An empty
    // prefix matches every name.
    if (iniRead && !ResultsCopyDir.isEmpty() && !results.isEmpty() && name.startsWith(prefix))
        kit::WriteFileBytes(kit::JoinPath(ResultsCopyDir, name), kit::ReadFileBytes(results));

    // The proposed name is the prefix followed by a time stamp of now, in the results file's
    // folder or the data directory.
    const QString path = askNewFileName(QStringLiteral("New Output Filename:"), prefix + TimeStampName(kit::Now()),
                                        folderOrData(g.LabResultsFile), QStringLiteral(".txt"));
    if (path.isEmpty())
        return;
    g.LabResultsFile = path;
    // The new name is stored before painting. PaintLabChart refreshes LastColorLCH, which the LCH
    // line below needs.
    SaveChartIni();
    PaintLabChart();
    const QString comment = askComment().value_or(QString());
    const std::array<QString, 3> texts = LookupLchDescriptions(LastColorLCH[0], LastColorLCH[1], LastColorLCH[2]);
    // Writes the LCH header, a blank line and one line for the latest colour with its three
    // looked-up descriptions. This replaces any file of that name, whose overwrite askNewFileName
    // already confirmed.
    kit::WriteTextLines(path, {LchResultsHeader(), QString(),
                               LchResultsLine(kit::Now(), comment, LastColorLCH[0], LastColorLCH[1],
                                              LastColorLCH[2], texts[0], texts[1], texts[2])});
    // Painted again because the comment box may have stayed open while the colour changed. Note
    // that the line above already holds the earlier values.
    PaintLabChart();
    Paintab->update();
    OutputFileName->setText(QStringLiteral("Filename: ") + g.LabResultsFile);
}

// Arms a pending comment: it clears and focuses the comments form's edit, notes the start tick,
// and disables the button until EndPendingComment. The deadline is StabilityTimeout seconds in
// milliseconds; for example, a timeout of 5 gives start + 5000, and the unsigned sum wraps like
// the tick counter.
void TlabchartF::AppendbuttonClick()
{
    if (Tttform *comments = ttform) {
        comments->Edit1->clear();
        comments->Edit1->setFocus();
    }
    m_commentPending = true;
    m_commentStart = platform::GetTickCount();
    m_commentDeadline = m_commentStart + static_cast<uint32_t>(global.StabilityTimeout) * 1000u;
    Appendbutton->setEnabled(false);
}

void TlabchartF::EndPendingComment()
{
    m_commentPending = false;
    Appendbutton->setEnabled(true);
}

void TlabchartF::FormKeyPress(QChar key)
{
    if (key == u'A' || key == u'a')
        AppendbuttonClick();
    if (key == u'N' || key == u'n')
        SavebtnClick();
}

void TlabchartF::keyPressEvent(QKeyEvent *e)
{
    const QString text = e->text();
    // A single A or N, in either case, is run through platform::RunHandler as FormKeyPress instead
    // of reaching the dialog. Every other key, Escape included, keeps QDialog's handling.
    if (text.size() == 1 && QStringLiteral("AaNn").contains(text[0])) {
        platform::RunHandler([this, key = text[0]] { FormKeyPress(key); });
        return;
    }
    QDialog::keyPressEvent(e);
}

// The form's settings are saved before the table opens. On Cancel they are reloaded from that
// save, and on OK they are saved again with the selection made.
void TlabchartF::btnSelectRefClick()
{
    Tcooform &form = *cooform;
    Tcooreftableform *table = cooreftableform;
    if (!table)
        return;
    form.SaveColorChartSettings();
    table->LoadProductColorTable();
    table->NumberRowsAndSizeColumns();
    if (platform::ShowModal(table) == platform::mrCancel) {
        form.LoadColorChartSettings();
        return;
    }
    const core::UserSave userSave;
    form.SaveColorChartSettings();
}

void TlabchartF::SpeedButton1Click()
{
    const QString chosen = askExistingFile(QStringLiteral("Textfiles (*.txt)|*.txt"), global.LabResultsFile);
    if (chosen.isEmpty())
        return;
    global.LabResultsFile = chosen;
    SaveChartIni();
    Paintab->update();
}

// Encodes the window as it renders now into a JPEG at quality 100.
QByteArray TlabchartF::SaveLabChartImage()
{
    return platform::EncodeJpeg(grab().toImage(), 100);
}

QByteArray TlabchartF::SaveRefTableImage()
{
    Tcooreftableform *table = cooreftableform;
    if (!table)
        return {};
    // The table in use, as "Select" would show it now: the window may hold an older one.
    table->LoadProductColorTable();
    table->NumberRowsAndSizeColumns();
    return platform::EncodeJpeg(table->grab().toImage(), 100);
}

// The report is built from the chart image, the table image and the comment. The table image is
// empty when no reference table form exists.
void TlabchartF::SaveRTFbtnClick()
{
    // The report's comment box cancelled (Escape) ends the command.
    const std::optional<QString> comment = askComment();
    if (!comment)
        return;
    platform::FileDialogOptions options;
    options.dir = global.DataDir;
    options.filter = QStringLiteral("Rich Text Format files (*.rtf)|*.RTF");
    options.overwritePrompt = true;
    options.requiredExt = QStringLiteral("RTF");
    const QString path = platform::SaveFileDialog(options);
    if (path.isEmpty())
        return;
    Paintab->update();
    const QByteArray chart = SaveLabChartImage();
    const QByteArray table = SaveRefTableImage();
    kit::WriteFileBytes(path, LabReportBytes(chart, table, *comment));
}

void TlabchartF::openLCHClick()
{
    const QString chosen = askExistingFile(QStringLiteral("LCH description file|*.lch"), LchDatabaseFile);
    if (chosen.isEmpty())
        return;
    LchDatabaseFile = chosen;
    SaveChartIni();
    LoadLchDescriptionTables();
    Paintab->update();
}

// chopped(4) removes ".lch" to give the base name. The four files base.lch, .l, .c and .h are then
// written empty; where FindFile locates an existing file of a name, that file is emptied in place.
void TlabchartF::NewLCHClick()
{
    const QString path = askNewFileName(QStringLiteral("New Database File:"), QString(),
                                        folderOrData(LchDatabaseFile), QStringLiteral(".lch"));
    if (path.isEmpty())
        return;
    LchDatabaseFile = path;
    const QString base = path.chopped(4);
    for (const char *extension : {".lch", ".l", ".c", ".h"}) {
        const QString file = base + QLatin1String(extension);
        const QString found = kit::FindFile(file);
        kit::WriteFileBytes(found.isEmpty() ? file : found, {});
    }
    LoadLchDescriptionTables();
    Paintab->update();
}

// An itemIndex below 0, meaning nothing is selected, is raised to 0.
void TlabchartF::EditLCHClick()
{
    if (TLCHForm *editor = LCHForm)
        editor->StartEditing(std::max(editor->RadioGroup1->itemIndex(), 0));
}

} // namespace colour
