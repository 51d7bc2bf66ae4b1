/*
 * Builds the "Oxygen Level" window as eight group boxes, each holding one large value label, all
 * created hidden in the constructor. ShowOxygenDisplay shows and stacks the boxes of the active
 * channels and sets the window height to fit them. UpdateOxygenDisplay writes each active
 * channel's CalcOxygenLevel value into its label, and UpdateOxygenDisplayAtNextFrame defers that
 * call through the frame clock. The global oxdisp points at the live window from construction to
 * destruction. Closing the window unchecks the main window's oxygen item.
 */
#include "history/Toxdisp.h"

#include "history/oxygen.h"
#include "platform/frameclock.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>

namespace history {

Toxdisp *oxdisp = nullptr;

using core::global;

namespace {

constexpr int kOxBoxWidth = 217;
constexpr int kBoxHeight = 81;
constexpr int kBoxLeft = 8;

} // namespace

ChannelBoxLayout LayOutChannelBoxes(int firstTop, int extra)
{
    // Example: firstTop 8, extra 40, only channels 0 and 2 active gives tops 8, -1, 96 and height
    // 2 * 88 + 40 = 216.
    constexpr int pitch = 88;
    ChannelBoxLayout layout;
    int shown = 0;
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        if (core::ChannelIsActive(ch))
            layout.top[static_cast<std::size_t>(ch)] = firstTop + pitch * shown++;
        else
            layout.top[static_cast<std::size_t>(ch)] = -1;
    }
    layout.height = pitch * shown + extra;
    return layout;
}

QLabel *MakeValueLabel(QGroupBox *box, int width)
{
    auto *label = new QLabel(box);
    QFont font(QStringLiteral("Courier New"));
    font.setBold(true);
    font.setPixelSize(48);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is inset 8 pixels on each side and starts 16 pixels down, below the box title; its
    // height is 81 - 20 = 61.
    label->setGeometry(8, 16, width - 16, kBoxHeight - 20);
    return label;
}

Toxdisp::Toxdisp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("oxdisp"));
    setWindowTitle(QStringLiteral("Oxygen Level"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (std::size_t ch = 0; ch < GroupBox.size(); ++ch) {
        GroupBox[ch] = new QGroupBox(this);
        GroupBox[ch]->setObjectName(QStringLiteral("GroupBox%1").arg(ch + 1));
        GroupBox[ch]->setGeometry(kBoxLeft, 8, kOxBoxWidth, kBoxHeight);
        GroupBox[ch]->hide();
        Label[ch] = MakeValueLabel(GroupBox[ch], kOxBoxWidth);
        Label[ch]->setObjectName(QStringLiteral("Label%1").arg(ch + 1));
    }
    // Width is one box plus both margins (233). The height of 40 holds only until
    // ShowOxygenDisplay sizes the window to its boxes.
    setFixedSize(kOxBoxWidth + 2 * kBoxLeft, 40);
    oxdisp = this;
}

Toxdisp::~Toxdisp()
{
    // Cleared only while it still points here, so a newer window's pointer survives this one's
    // destruction.
    if (oxdisp == this)
        oxdisp = nullptr;
}

void Toxdisp::ShowOxygenDisplay()
{
    // Indexed by channel, like GroupBox; both hold eight entries.
    static const char *const names[] = {"Master", "Slave1", "Slave2", "Slave3", "Slave4", "Slave5", "Slave6", "Slave7"};
    const ChannelBoxLayout layout = LayOutChannelBoxes(8, 40);
    for (std::size_t ch = 0; ch < GroupBox.size(); ++ch) {
        const int top = layout.top[ch];
        GroupBox[ch]->setVisible(top >= 0);
        if (top < 0)
            continue;
        GroupBox[ch]->move(kBoxLeft, top);
        GroupBox[ch]->setTitle(kit::Format(QStringLiteral("%s (%s)"), {names[ch], global.OxUnit[ch]}));
    }
    // Keeps the fixed width and takes the height from the layout, so hidden channels leave no gap.
    setFixedSize(width(), layout.height);
}

void Toxdisp::UpdateOxygenDisplay()
{
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        bool saturated = false;
        const QString text = kit::Format(QStringLiteral("%5.1f"), {CalcOxygenLevel(static_cast<uint8_t>(ch), saturated)});
        QLabel *label = Label[static_cast<std::size_t>(ch)];
        // The text is set only when it changes, so a steady value causes no relabel on every
        // frame.
        if (label->text() != text)
            label->setText(text);
    }
}

void Toxdisp::UpdateOxygenDisplayAtNextFrame()
{
    platform::FrameClock::instance().request(this, [this] { UpdateOxygenDisplay(); });
}

void Toxdisp::FormClose()
{
    // Unchecks the main window's oxygen item so it shows the window as closed, whether closing
    // came from the user or from code.
    core::MainUi().setChecked(ui::OxygenEnabled1, false);
}

void Toxdisp::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

} // namespace history
