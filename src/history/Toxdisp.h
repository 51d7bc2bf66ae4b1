#pragma once
// The window "Oxygen Level": one box per active channel with its oxygen value, refreshed once per
// display frame while scans come in.
#include <QDialog>
#include <QString>
#include <array>

class QGroupBox;
class QLabel;

namespace history {

// The value windows' layout: the tops of the active channels' boxes (0 .. 7, in order), 88
// pixels apart from firstTop on, and the window's height, extra pixels more than the boxes take.
struct ChannelBoxLayout {
    std::array<int, 8> top{};  // -1: the channel's box is hidden
    int height = 0;
};
ChannelBoxLayout LayOutChannelBoxes(int firstTop, int extra);

// A value window's box for a channel: a large right-aligned value in Courier New bold.
QLabel *MakeValueLabel(QGroupBox *box, int width);

class Toxdisp : public QDialog {
public:
    explicit Toxdisp(QWidget *parent = nullptr);
    ~Toxdisp() override;

    std::array<QGroupBox *, 8> GroupBox{};  // GroupBox1 .. GroupBox8
    std::array<QLabel *, 8> Label{};        // Label1 .. Label8

    // Boxes for the active channels, captioned "<channel> (<unit>)".
    void ShowOxygenDisplay();
    // Each active channel's value, "%5.1f".
    void UpdateOxygenDisplay();
    // The same for a processed scan: done at the display's next frame, once for all scans before.
    void UpdateOxygenDisplayAtNextFrame();
    void FormClose();

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern Toxdisp *oxdisp;

} // namespace history
