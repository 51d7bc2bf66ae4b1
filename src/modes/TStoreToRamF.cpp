/*
 * Records a block of scans into a spectrometer's own memory, shows the block as a surface with
 * spectrum and time-trace charts, and saves chosen scans as files and the charts as an RTF report.
 * Start refuses simulation mode, old firmware and invalid count or time fields. It then allocates
 * buffers, ends any time series or measurement, saves the channel's time and averages in m_before,
 * and arms the device. The finished block arrives as a WM_STORETORAM window message, which
 * OnStoreToRam turns into a view. Stop, closing the window and device changes end or re-arm the
 * recording and put back the saved settings. m_recording marks a run under way.
 */
#include "modes/TStoreToRamF.h"

#include "modes/scanfiles.h"
#include "modes/serieslayout.h"

#include "core/acquisition/inttime.h"
#include "core/acquisition/scanready.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "files/rtfwriter.h"
#include "platform/dialogs.h"
#include "platform/jpeg.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/winmsg.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>

namespace modes {

// Points to the first window built while none is registered; only that instance clears it.
TStoreToRamF *StoreToRamF = nullptr;

namespace {

using core::global;

const QString kFirmwareMessage =
    QStringLiteral("The Store To Ram application needs firmware version 20 or later!\r"
                   "You can verify your firmware version in the aboutbox.\r"
                   "Please update your firmware. You can download a utility from our\r"
                   "website to perform the update. Please note that you need a PC with\r"
                   "a serial port and the correct cable to do this.");

const QString kNoSimulation =
    QStringLiteral("Store To Ram records in the memory of a spectrometer: it cannot run in simulation mode.");

// The static_cast truncates, so 100.9 scans show as 100; the field width is 7.
QString ramCountText(double scans)
{
    return kit::Format(QStringLiteral("%7d"), {static_cast<int>(scans)});
}

// Shows a time in milliseconds with two decimals in a field of width 7.
QString ramTimeText(double ms)
{
    return kit::Format(QStringLiteral("%7.2f"), {ms});
}

} // namespace

TStoreToRamF::TStoreToRamF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StoreToRamF"));
    setWindowTitle(QStringLiteral("Store To Ram Application"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    // --- the run and the surface's view: the column on the left ---
    ChanSelectBox = new QComboBox(this);
    ChanSelectBox->setObjectName(QStringLiteral("ChanSelectBox"));
    EdtIntTime = NamedEdit(this, "EdtIntTime");
    NrofRamscans = NamedEdit(this, "NrofRamscans");
    // The integration-time rule is a lambda, so it is evaluated on each check using m_timeChannel.
    // StartButton1Click sets that channel before checkAndApply, so the chosen channel's limits
    // apply.
    m_fields.add(NrofRamscans, ScanCountRule(), m_scans)
        .shownAs(ramCountText)
        .add(EdtIntTime, [this] { return core::IntegrationTimeRule(m_timeChannel); }, m_intTime)
        .shownAs(ramTimeText);
    StartButton1 = new QPushButton(QStringLiteral("Start"), this);
    StartButton1->setObjectName(QStringLiteral("StartButton1"));
    StopButton1 = new QPushButton(QStringLiteral("Stop"), this);
    StopButton1->setObjectName(QStringLiteral("StopButton1"));

    auto *controls = new QWidget(this);
    controls->setFixedWidth(210);
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *channel = new QGroupBox(QStringLiteral("Select Channel"), controls);
    (new QVBoxLayout(channel))->addWidget(ChanSelectBox);
    QGroupBox *intTime = new QGroupBox(QStringLiteral("Select Integration Time"), controls);
    auto *intTimeRow = new QHBoxLayout(intTime);
    intTimeRow->addWidget(EdtIntTime);
    intTimeRow->addWidget(new QLabel(QStringLiteral("ms"), intTime));
    QGroupBox *scans = new QGroupBox(QStringLiteral("Requested # Scans to Ram"), controls);
    (new QVBoxLayout(scans))->addWidget(NrofRamscans);
    QGroupBox *measurement = new QGroupBox(QStringLiteral("Measurement"), controls);
    auto *buttons = new QHBoxLayout(measurement);
    buttons->addWidget(StartButton1);
    buttons->addWidget(StopButton1);
    for (QWidget *w : {channel, intTime, scans, measurement})
        column->addWidget(w);
    // The time range edits take the slots that the 3D window fills with measurement numbers.
    AddSeriesViewControls(this, column, EdtLowTime, EdtUpTime, "Time", QStringLiteral("Select Time Range"),
                          QStringLiteral("ms"));
    SaveBtn = new QPushButton(QStringLiteral("Save Scans"), controls);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    ProgressBar1 = new QProgressBar(controls);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    SaveGraphsBtn = new QPushButton(QStringLiteral("Save Graphs"), controls);
    SaveGraphsBtn->setObjectName(QStringLiteral("SaveGraphsBtn"));
    auto *saveScans = new QGroupBox(QStringLiteral("Save Selected Scans to Disk"), controls);
    auto *saveScansColumn = new QVBoxLayout(saveScans);
    saveScansColumn->addWidget(SaveBtn);
    saveScansColumn->addWidget(ProgressBar1);
    auto *saveGraphs = new QGroupBox(QStringLiteral("Save Graphs to Disk"), controls);
    (new QVBoxLayout(saveGraphs))->addWidget(SaveGraphsBtn);
    column->addWidget(saveScans);
    column->addWidget(saveGraphs);
    column->addStretch();

    // --- the surface, the spectrum and the trace ---
    AddSeriesCharts(this, controls, QStringLiteral("Time [ms]"), QStringLiteral("2D Counts vs Time"), 80, [this] {
        EdtDeltaTime = NamedEdit(this, "EdtDeltaTime", true);
        EdtDeltaTime->setFixedWidth(80);
        return std::vector<QWidget *>{
            Captioned(this, QStringLiteral("Time since start"), EdtDeltaTime, QStringLiteral("ms"))};
    });
    platform::FitToScreen(*this, {1180, 860});

    auto run = [](auto handler) { return [handler] { platform::RunHandler(handler); }; };
    connect(StartButton1, &QPushButton::clicked, this, run([this] { StartButton1Click(); }));
    connect(StopButton1, &QPushButton::clicked, this, run([this] { StopButton1Click(); }));
    connect(SaveBtn, &QPushButton::clicked, this, run([this] { SaveBtnClick(); }));
    connect(SaveGraphsBtn, &QPushButton::clicked, this, run([this] { SaveGraphsBtnClick(); }));
    // activated fires only on a user's choice, not on setCurrentIndex from code. So
    // fillChannelList does not trigger this handler, and DevicesChanged calls it explicitly.
    connect(ChanSelectBox, &QComboBox::activated, this, run([this] { ChanSelectBoxChange(); }));
    ConnectSeriesControls(this);

    if (!StoreToRamF)
        StoreToRamF = this;
}

TStoreToRamF::~TStoreToRamF()
{
    if (StoreToRamF == this)
        StoreToRamF = nullptr;
}

// Every window message is consumed here, but only WM_STORETORAM with wParam 0 runs OnStoreToRam.
bool TStoreToRamF::event(QEvent *e)
{
    if (const auto *m = platform::AsWindowMessage(e)) {
        if (m->message == platform::WM_STORETORAM && m->wParam == 0)
            platform::RunHandler([this] { OnStoreToRam(); });
        return true;
    }
    return QDialog::event(e);
}

void TStoreToRamF::showEvent(QShowEvent *event)
{
    // Restoring a minimised window is no new showing.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TStoreToRamF::closeEvent(QCloseEvent *event)
{
    // FormClose runs on every close, whether from the title bar or from reject below.
    platform::RunHandler([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TStoreToRamF::reject()
{
    // QDialog::reject would only hide the dialog, without a closeEvent; closing instead makes
    // Escape also go through FormClose.
    close();
}

// --- binding ---------------------------------------------------------------------------------------

SeriesWidgets TStoreToRamF::widgets() const
{
    // Same slot order as the 3D window; the time edits and EdtDeltaTime fill the range and
    // read-out slots.
    return {Chart_3D,  Series1,   Chart_2D1,   FastLineSeries1, Chart_2D2, FastLineSeries2,
            ScrollBar1, ScrollBar2, EdtLowWav, EdtUpWav,      EdtLowTime, EdtUpTime,
            EdtLowCount, EdtUpCount, EdtMeasNum, EdtDeltaTime, edtpixel,  edtwavelength};
}

void TStoreToRamF::apply()
{
    // Unlike the 3D window, this window has no per-file read-outs to update after the view.
    ApplySeriesView(m_view, widgets());
}

// --- showing and closing -----------------------------------------------------------------------

void TStoreToRamF::FormShow()
{
    const core::Global &g = global;
    // The default top of the counts range depends only on the HighResAdc flag.
    DefaultMaxCount = g.HighResAdc ? 66000 : 17000;
    m_view.setDefaultMaxCount(DefaultMaxCount);
    fillChannelList();
    // The first instrument is selected on each showing, even if fillChannelList kept an earlier
    // choice.
    ChanSelectBox->setCurrentIndex(ChanSelectBox->count() > 0 ? 0 : -1);
    // The count is reset to 100 and the time is read from the first channel's configuration;
    // m_fields.show then writes both into their edits in the shownAs formats.
    m_scans = 100;
    m_intTime = g.MeasConfigs[0].IntegrationTime;
    m_fields.show();
    // While a block is shown, a range typed and not zoomed is given up with the window.
    if (m_view.loaded() && m_source.count() > 0)
        ShowSeriesRanges(m_view, widgets());
}

void TStoreToRamF::fillChannelList()
{
    const core::Global &g = global;
    // Each item's data is the instrument's serial number. The earlier choice is found again by
    // serial, so an instrument that moved from channel 2 to channel 1 stays selected. Otherwise
    // the first item is chosen, or none when the list is empty.
    const QString chosen = ChanSelectBox->currentData().toString();
    const bool hadChoice = ChanSelectBox->currentIndex() >= 0;
    ChanSelectBox->clear();
    // Only channels with an instrument present are listed, with the channel name as the item text.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (InstrumentPresent(ch))
            ChanSelectBox->addItem(g.ChannelNames[ch], platform::FixedText(g.DeviceIdentities[ch].SerialNumber));
    const int kept = hadChoice ? ChanSelectBox->findData(chosen) : -1;
    ChanSelectBox->setCurrentIndex(kept >= 0 ? kept : ChanSelectBox->count() > 0 ? 0 : -1);
}

int TStoreToRamF::chosenChannel() const
{
    if (ChanSelectBox->currentIndex() < 0)
        return -1;
    // Maps the chosen serial back to its current channel index; -1 when nothing is chosen.
    return ChannelOfInstrument(ChanSelectBox->currentData().toString());
}

void TStoreToRamF::ChanSelectBoxChange()
{
    const int ch = chosenChannel();
    if (ch < 0)
        return;
    // Only the time edit follows the new channel; the scan count is left as typed.
    m_intTime = global.MeasConfigs[ch].IntegrationTime;
    EdtIntTime->setText(ramTimeText(m_intTime));
}

void TStoreToRamF::FormClose()
{
    core::Global &g = global;
    // A recording under way ends with the window as Stop ends it: its device measures nothing
    // more, and no block comes to a closed window.
    if (m_recording && !g.SimulationMode && core::ChannelIsActive(RamChannel))
        if (const int32_t r = platform::QVX_StopMeasure(g.DeviceHandles[static_cast<std::size_t>(RamChannel)]))
            platform::ShowMessage(QStringLiteral("error in QVX_StopMeasure, code ") + QString::number(r));
    // Ungreys the commands greyed for the run, if one was marked as under way.
    setRecording(false);
    // In simulation no device was armed for a recording.
    for (int ch = 0; ch < core::MaxChannels && !g.SimulationMode; ++ch) {
        // Only channels whose ChannelActive is exactly 1 are restored and prepared again.
        if (g.ChannelActive[ch] != 1)
            continue;
        // The recording's time and averages were its own: the instrument measures with what the
        // main window shows again.
        restoreBefore(ch);
        if (const int32_t r = core::PrepareChannel(ch))
            platform::ShowMessage(QStringLiteral("error in PrepareMeasure, code ") + QString::number(r));
    }
    // Cleared so that the next Start saves fresh settings, since try_emplace in StartButton1Click
    // never overwrites an existing entry.
    m_before.clear();
    core::ShowIntegrationTimePanels();
    core::ShowAveragesPanels();
    core::MainUi().setEnabled(ui::StartStopbutton, true);
    // A recording under way ended with the window: the next showing can start one.
    StartButton1->setEnabled(true);
}

// --- the run -----------------------------------------------------------------------------------

// A recording is a run: the commands greyed while measuring are greyed until it ends.
void TStoreToRamF::setRecording(bool recording)
{
    // Greying or ungreying happens only on a change of state, so repeated calls with the same
    // value do nothing more.
    if (m_recording != recording)
        core::GreyCommandsWhileMeasuring(recording);
    m_recording = recording;
}

void TStoreToRamF::StartButton1Click()
{
    core::Global &g = global;
    if (g.SimulationMode) {
        platform::ShowMessage(kNoSimulation);
        return;
    }
    const int ch = chosenChannel();
    // A channel that is not active, including -1 for no choice, ends the click without a message.
    if (!core::ChannelIsActive(ch))
        return;
    const int32_t handle = g.DeviceHandles[ch];

    platform::VersionText fpga{}, firmware{}, library{};
    if (platform::QVX_GetVersionInfo(handle, fpga, firmware, library) != 0) {
        platform::ShowMessage(QStringLiteral("Error in QVX_GetVersionInfo"));
        // On failure the firmware buffer is cleared, so no leftover bytes reach the version check
        // below.
        std::fill(std::begin(firmware), std::end(firmware), '\0');
    }
    const std::optional<int> version = FirmwareVersionOf(firmware);
    // A version that cannot be read counts as too old.
    if (!version || *version < StoreToRamFirmware) {
        platform::MessageDlg(kFirmwareMessage, platform::MsgDlgType::Error, platform::mbOK);
        return;
    }

    // The count and the time are settled before anything is ended, disabled or armed: a count
    // beyond the device's memory, or a time the channel's detector cannot measure with, is told
    // and starts nothing.
    // A count limited is told, its edit showing the end in use; the next Start records it.
    m_timeChannel = static_cast<uint8_t>(ch);
    if (!m_fields.checkAndApply())
        return;
    RamChannel = ch;
    RecordedInstrument run = RecordingOn(ch, m_scans, static_cast<float>(m_intTime));
    const core::MeasConfig &config = run.config;
    // Each row holds one scan of the configured pixels, for example StartPixel 0 to StopPixel 2047
    // gives 2048 values per scan.
    if (!AllocateStoreToRamBuffers(m_scans, config.StopPixel - config.StartPixel + 1)) {
        // The previous block is gone with its rows: the charts empty.
        m_view.expectSeries();
        m_view.seriesArrived();
        apply();
        platform::ShowMessage(QStringLiteral("Not enough memory!"));
        return;
    }
    m_view.setPixelRange(config.StartPixel, config.StopPixel);
    // The run is stored only after its buffers exist, so m_source never describes rows that were
    // not allocated.
    m_source.setRun(std::move(run));
    m_view.expectSeries();
    apply();
    core::SetStoreToRamWindow(this);

    // A time series, running or paused, ends as its Exit ends it; a measurement through the
    // Start/Stop command.
    if (!g.TimeSeriesIdle)
        core::CallHook(core::hooks.StopTimeSeries);
    if (core::StartStopShowsStop())
        core::StartStopbuttonClick(false);
    // The main Start/Stop command stays disabled until FormClose enables it again.
    core::MainUi().setEnabled(ui::StartStopbutton, false);
    StartButton1->setEnabled(false);
    setRecording(true);

    const core::MeasConfig &before = g.MeasConfigs[ch];
    // Keyed by serial number; try_emplace keeps an existing entry, so repeated Starts in one
    // showing keep the settings from before the first one.
    m_before.try_emplace(m_source.run().serial, SettingsBefore{before.IntegrationTime, before.NrOfAverages});
    armRecording(ch);
}

void TStoreToRamF::armRecording(int ch)
{
    // The run's time, averages and StoreToRam count are copied into the channel's global
    // configuration before it is prepared.
    const core::MeasConfig &run = m_source.run().config;
    core::MeasConfig &config = global.MeasConfigs[ch];
    config.IntegrationTime = run.IntegrationTime;
    config.NrOfAverages = run.NrOfAverages;
    config.StoreToRam = run.StoreToRam;
    if (const int32_t r = core::PrepareChannel(ch))
        platform::ShowMessage(QStringLiteral("Error in QVX_PrepareMeasData, code ") + QString::number(r));

    // One measurement is requested. Errors here are only shown: the caller still marks the run as
    // recording, and -1 gets its own message.
    const int32_t r = core::RequestScans(ch, 1);
    if (r == -1)
        platform::ShowMessage(QStringLiteral("Meas.Status: invalid parameter"));
    else if (r != 0)
        platform::ShowMessage(QStringLiteral("Meas.Status: start failed, code: ") + QString::number(r));
}

void TStoreToRamF::StopButton1Click()
{
    core::Global &g = global;
    if (g.SimulationMode)
        return;  // nothing records
    // RamChannel is the channel of the last Start, or the one DevicesChanged remapped by serial.
    const int ch = RamChannel;
    // A channel whose device went has nothing to stop.
    if (core::ChannelIsActive(ch)) {
        // StoreToRam is cleared before the stop and the preparation, so the channel is set up
        // again for ordinary measuring.
        g.MeasConfigs[ch].StoreToRam = 0;
        if (const int32_t r = platform::QVX_StopMeasure(g.DeviceHandles[ch]))
            platform::ShowMessage(QStringLiteral("error in QVX_StopMeasure, code ") + QString::number(r));
        if (const int32_t r = core::PrepareChannel(ch))
            platform::ShowMessage(QStringLiteral("error in PrepareMeasure, code ") + QString::number(r));
    }
    // Start is enabled again even when no recording was under way.
    StartButton1->setEnabled(true);
    // The Start freed the previous block: no block comes, and the charts show none.
    if (m_recording)
        endRecording();
}

void TStoreToRamF::endRecording()
{
    setRecording(false);
    StartButton1->setEnabled(true);
    // The view takes whatever m_source holds; after a Start, that is the freshly allocated, empty
    // block.
    m_view.seriesArrived();
    apply();
}

void TStoreToRamF::OnStoreToRam()
{
    setRecording(false);
    const int count = m_source.count();
    // The count of scans actually received replaces the requested count, in m_scans and in its
    // edit.
    m_scans = count;
    NrofRamscans->setText(ramCountText(count));
    if (count > 0)
        global.StoreToRamStartTime = global.StoreToRamTimestamps[0];
    m_view.seriesArrived();
    apply();
    StartButton1->setEnabled(true);
}

void TStoreToRamF::restoreBefore(int ch)
{
    core::Global &g = global;
    core::MeasConfig &config = g.MeasConfigs[static_cast<std::size_t>(ch)];
    // StoreToRam is cleared for any channel. Time and averages come back only for an instrument
    // whose serial was saved at a Start, so any other channel keeps its values.
    config.StoreToRam = 0;
    const auto before = m_before.find(platform::FixedText(g.DeviceIdentities[static_cast<std::size_t>(ch)].SerialNumber));
    if (before != m_before.end()) {
        config.IntegrationTime = before->second.integrationTime;
        config.NrOfAverages = before->second.averages;
    }
}

void TStoreToRamF::DevicesChanging()
{
    // Before devices change, each channel gets back its settings from before the recording, while
    // its index still names the same instrument.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        restoreBefore(ch);
}

// Returns a message for the caller to show, or an empty string when there is nothing to report.
QString TStoreToRamF::DevicesChanged()
{
    const QString chosen = ChanSelectBox->currentData().toString();
    fillChannelList();
    // Another instrument chosen now: the time shown is its own.
    if (ChanSelectBox->currentData().toString() != chosen)
        ChanSelectBoxChange();
    // With no run ever set up and nothing recording, there is no channel to follow.
    if (m_source.run().serial.isEmpty() && !m_recording)
        return {};
    // The run's instrument is found again by serial, since its channel index may have changed; -1
    // when it is gone.
    RamChannel = ChannelOfInstrument(m_source.run().serial);
    if (!m_recording)
        return {};
    if (!core::ChannelIsActive(RamChannel)) {
        endRecording();
        return QStringLiteral("Store To Ram recording stopped: its spectrometer was disconnected");
    }
    // The change stopped the device: the block is recorded anew, as the Start set it up.
    const core::MeasConfig &config = m_source.run().config;
    // config.StoreToRam holds the run's scan count, so the run is rebuilt with the same count and
    // time on the new channel.
    RecordedInstrument run = RecordingOn(RamChannel, config.StoreToRam, config.IntegrationTime);
    // Buffers are allocated again only when the pixel range changed, because the existing rows
    // already fit the same range.
    const bool sameRows = run.config.StartPixel == config.StartPixel && run.config.StopPixel == config.StopPixel;
    if (!sameRows &&
        !AllocateStoreToRamBuffers(config.StoreToRam, run.config.StopPixel - run.config.StartPixel + 1)) {
        endRecording();
        return QStringLiteral("Not enough memory!");
    }
    // The received count starts again from zero for the re-armed block.
    global.StoreToRamCount = 0;
    m_view.setPixelRange(run.config.StartPixel, run.config.StopPixel);
    m_source.setRun(std::move(run));
    armRecording(RamChannel);
    return {};
}

// --- the view ----------------------------------------------------------------------------------

void TStoreToRamF::ZoomBtnClick()
{
    m_view.setTransposed(SwapBox->isChecked());
    m_view.setAutoscale(FullYBox->isChecked());
    const SeriesView::RangeTexts typed = TypedRanges(widgets());
    // Unlike the 3D window, the axes are neither read from the charts first nor made to follow the
    // view afterwards.
    const unsigned refused = m_view.zoom(typed);
    apply();
    TellRefusedRanges(m_view, refused, typed, widgets());
}

// --- saving -------------------------------------------------------------------------------------

void TStoreToRamF::SaveBtnClick()
{
    if (!m_view.loaded() || m_view.count() == 0) {
        platform::ShowMessage(QStringLiteral("There are no received scans to save."));
        return;
    }
    const int first = m_view.viewFirstScan(), last = m_view.viewLastScan();
    // The range is inclusive, for example scans 10 to 19 give 10.
    const int count = last - first + 1;
    // Above 2500 scans the user must confirm; the message counts two files per scan.
    if (count > 2500 &&
        platform::MessageDlg(kit::Format(QStringLiteral("You are about to save %d files to disk.\r\rAre you REALLY sure?"),
                                         {2 * count}),
                             platform::MsgDlgType::Warning, platform::mbOK | platform::mbCancel) != platform::mrOk)
        return;
    platform::FileDialogOptions options;
    // The program's folder is its start folder, as for every other file of its own.
    options.dir = global.ProgramDir;
    // The filter shows the first selected scan's 1-based number in five digits, for example first
    // 0 gives *00001.roh.
    options.filter = kit::Format(QStringLiteral("ROH files (*%5.5d.roh)|*%5.5d.ROH"), {first + 1, first + 1});
    options.overwritePrompt = true;
    const QString chosen = platform::SaveFileDialog(options);
    if (chosen.isEmpty())
        return;
    // The bar runs from 0 to last - first. Each saved scan advances it by one, capped at the
    // maximum, and it is reset once all are saved.
    ProgressBar1->setRange(0, last - first);
    ProgressBar1->setValue(0);
    SaveScanFiles(QFileInfo(chosen).absolutePath(), ScanFileBase(chosen), first, last, m_source.run(), [this](int) {
        if (ProgressBar1->value() < ProgressBar1->maximum())
            ProgressBar1->setValue(ProgressBar1->value() + 1);
    });
    ProgressBar1->setValue(0);
}

void TStoreToRamF::SaveGraphsBtnClick()
{
    // Same report layout as the 3D window, with the time since start in place of the file details.
    SaveChartsReport(global.DataDir, [this](files::RtfWriter &rtf, const QByteArray &comment) {
        rtf.line(R"(\f0 \fs24 \b Quintelle Store To Ram Charts \b0)");
        rtf.line(R"(\par\par )" + comment);
        rtf.line(R"(\par )");
        rtf.jpegPicture(platform::EncodeJpeg(Chart_3D->toImage(), 100));
        rtf.line(R"(\par\par )");
        rtf.jpegPicture(platform::EncodeJpeg(Chart_2D1->toImage(), 100));
        rtf.line(R"(\par Measurement # : )" + files::RtfEscape(EdtMeasNum->text()) + "     ");
        rtf.line("Time since start : " + files::RtfEscape(EdtDeltaTime->text()) + " ms");
        rtf.line(R"(\par\par )");
        rtf.jpegPicture(platform::EncodeJpeg(Chart_2D2->toImage(), 100));
        rtf.line(R"(\par Pixel # : )" + files::RtfEscape(edtpixel->text()) + QByteArray(11, ' '));
        rtf.line("Wavelength : " + files::RtfEscape(edtwavelength->text()) + " nm");
        rtf.line(R"(\par )");
        rtf.line("}");
    });
}

} // namespace modes
