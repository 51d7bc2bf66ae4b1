#pragma once
// The fibre switch's small window: which side channel 0 looks at, the reference spectrum (shown
// while the reference side is in use), and the time since or until the switch.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Chart;
class ChartSeries;
class RadioGroup;
} // namespace platform

namespace modes {

class TFOSChartF : public QDialog {
    Q_OBJECT
public:
    explicit TFOSChartF(QWidget *parent = nullptr);
    ~TFOSChartF() override;

    static constexpr int ReferenceWidth = 513;
    static constexpr int SampleWidth = 150;
    static constexpr int AutoHeight = 140;      // the side switched by the interval
    static constexpr int SoftwareHeight = 220;  // with the side choice

    platform::Chart *FOSRefChart;
    platform::ChartSeries *Series1;
    QPushButton *btnFOSDisable;
    platform::RadioGroup *rdgFOSChannel;  // "Sample channel", "Reference channel"
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *edtElapsed;

    // The window for the side in use: wide with the reference chart, or narrow without it.
    void ShowReferenceSide();
    void ShowSampleSide();
    bool ReferenceChartShown() const;
    // The side is chosen by hand (the channel choice is shown).
    bool SideChosenByHand() const;

    // The side chosen by hand: the counts and the interval start again on it.
    void rdgFOSChannelClick();
    // "Disable FOS correction": the main window's dark and reference commands back, the menu item
    // unchecked and the window hidden; the switch stays where it is.
    void btnFOSDisableClick();

protected:
    // Escape and the close box end the correction as "Disable FOS correction" does.
    void closeEvent(QCloseEvent *event) override;

private:
    // The controls' column as wide as its texts need, at least the sample side's width.
    void fitPanel();

    QWidget *m_panel;
};

extern TFOSChartF *FOSChartF;

} // namespace modes
