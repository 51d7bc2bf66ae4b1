#pragma once
// The window "Store To Ram Application": records a fast series of scans of one channel in the
// device's own memory, receives it as one block (message 0x402 once the scan-ready handler has
// read it) and shows it in three linked charts: a surface of counts over wavelength and time,
// the spectrum of one scan and the time trace of one pixel. The view is a SeriesView over the
// block; this form binds its widgets to it.
#include "core/settings/typedfields.h"
#include "modes/seriesview.h"
#include "modes/seriescontrols.h"
#include "modes/storetoram.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPainter;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace platform {
class Chart;
class ChartSeries;
class SurfaceChart;
class SurfaceSeries;
} // namespace platform

namespace modes {

class TStoreToRamF : public QDialog, public SeriesHandlers<TStoreToRamF> {
    Q_OBJECT
    friend class SeriesHandlers<TStoreToRamF>;

public:
    explicit TStoreToRamF(QWidget *parent = nullptr);
    ~TStoreToRamF() override;

    QComboBox *ChanSelectBox;
    QLineEdit *EdtIntTime;
    QLineEdit *NrofRamscans;
    QPushButton *StartButton1;
    QPushButton *StopButton1;
    platform::SurfaceChart *Chart_3D;
    platform::SurfaceSeries *Series1;
    QCheckBox *InvertDepthBox;
    QCheckBox *InvertXBox;
    QCheckBox *SwapBox;
    QCheckBox *FullYBox;
    QLineEdit *EdtLowWav;
    QLineEdit *EdtUpWav;
    QLineEdit *EdtLowTime;
    QLineEdit *EdtUpTime;
    QLineEdit *EdtLowCount;
    QLineEdit *EdtUpCount;
    QPushButton *ZoomBtn;
    QPushButton *UnzoomBtn;
    platform::Chart *Chart_2D1;
    platform::ChartSeries *FastLineSeries1;
    QScrollBar *ScrollBar1;
    QLineEdit *EdtMeasNum;
    QLineEdit *EdtDeltaTime;
    QCheckBox *In3D1;
    platform::Chart *Chart_2D2;
    platform::ChartSeries *FastLineSeries2;
    QScrollBar *ScrollBar2;
    QLineEdit *edtpixel;
    QLineEdit *edtwavelength;
    QCheckBox *In3D2;
    QPushButton *SaveBtn;
    QProgressBar *ProgressBar1;
    QPushButton *SaveGraphsBtn;

    // The channel of the run's instrument now (-1 once it went), or channel 0 before any run.
    int32_t RamChannel = 0;
    double DefaultMaxCount = 17000;
    bool ScansLoaded() const { return m_view.loaded(); }
    // A Start's block is on its way: neither received nor stopped, nor the window closed.
    bool Recording() const { return m_recording; }
    const SeriesView &view() const { return m_view; }

    void FormShow();
    void FormClose();
    void ChanSelectBoxChange();
    void StartButton1Click();
    // Ends a recording (the charts then show the Start's empty block) and returns the device to
    // normal scans.
    void StopButton1Click();
    // Message 0x402: the block has been read into the shared rows.
    void OnStoreToRam();
    // After a device change: the channel list holds the instruments now present; a recording
    // goes on on its instrument's channel, armed anew, or ends when it went. Answers what to tell
    // the user once the change's own messages are shown (empty: nothing).
    QString DevicesChanged();
    // Before a device change keeps the devices' settings: every recorded instrument has the
    // integration time and averages of before its recording again, and no channel records.
    void DevicesChanging();
    void ZoomBtnClick();
    // Save Scans: the scans of the view as ".roh" and ".rcm" files (without any, it says so); Save
    // Graphs: the report.
    void SaveBtnClick();
    void SaveGraphsBtnClick();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // Channel ch records no more, with the time and averages its instrument had before a recording.
    void restoreBefore(int ch);
    SeriesWidgets widgets() const;
    // What the view changed, into the widgets.
    void apply();
    // The instruments present, each item holding its serial number; the one chosen stays chosen
    // while it is present, else the first is.
    void fillChannelList();
    // The channel of the instrument chosen; -1 when it is absent.
    int chosenChannel() const;
    // The device of the channel set up and armed for the run's block.
    void armRecording(int ch);
    // The recording over without a block: the charts show none, Start usable again.
    void endRecording();

    // The count and the time of the next recording, taken by Start; the time checked against the
    // detector of the channel Start records.
    core::FieldTable m_fields{this};
    int32_t m_scans = 100;
    double m_intTime = 0;
    uint8_t m_timeChannel = 0;

    StoreToRamSource m_source;
    SeriesView m_view{m_source};
    bool m_recording = false;
    void setRecording(bool recording);
    // The integration time and averages each recorded instrument (by serial number) had before
    // its first Start: given back as the window closes.
    struct SettingsBefore {
        float integrationTime;
        uint32_t averages;
    };
    std::map<QString, SettingsBefore> m_before;
};

extern TStoreToRamF *StoreToRamF;

} // namespace modes
