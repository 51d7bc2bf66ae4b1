/*
 * A dialog that edits one curve's pen: an embedded colour picker, a width spin box and a style box
 * whose last entry stands for small dots. setLine loads a pen into the controls and keeps a copy;
 * line() rebuilds the pen from that copy with the controls' current values laid over it, so any
 * field the dialog does not show passes through unchanged. Call setLine before showing the dialog
 * and read line() after it closes with OK.
 */
#include "mainwindow/chart/TLineEditor.h"

#include "core/settings/displaysettings.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace mainwindow {

namespace {

// The style box's entries: the styles 0 .. 4 of "lines.ini", then small dots (5).
constexpr int kSmallDotsEntry = 5;

} // namespace

TLineEditor::TLineEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LineEditor"));
    setWindowTitle(QStringLiteral("Line Editor"));

    // Window flag Qt::Widget embeds the colour dialog in this layout instead of opening it as a
    // window of its own, and with NoButtons the only way to close is the OK and Cancel row below.
    ColorPicker = new QColorDialog(this);
    ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    ColorPicker->setWindowFlags(Qt::Widget);
    ColorPicker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);

    WidthEdit = new QSpinBox;
    WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    // Widths outside 1 .. 10 handed to setLine are clamped by the spin box itself.
    WidthEdit->setRange(1, 10);
    StyleBox = new QComboBox;
    StyleBox->setObjectName(QStringLiteral("StyleBox"));
    StyleBox->addItems({QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"), QStringLiteral("Dash Dot"),
                        QStringLiteral("Dash Dot Dot"), QStringLiteral("Small Dots")});

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Width:"), WidthEdit);
    form->addRow(QStringLiteral("&Style:"), StyleBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ColorPicker);
    layout->addLayout(form);
    layout->addLayout(platform::ButtonRow({platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk),
                                           platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel)}));
}

core::Global::ChartSeriesLine TLineEditor::line() const
{
    // Starting from the stored copy means that with small dots chosen, Style keeps whatever
    // setLine was given.
    core::Global::ChartSeriesLine l = m_line;
    l.Color = core::ColorValue(ColorPicker->currentColor());
    l.Width = WidthEdit->value();
    l.SmallDots = StyleBox->currentIndex() == kSmallDotsEntry;
    if (!l.SmallDots)
        l.Style = std::max(StyleBox->currentIndex(), 0);
    return l;
}

void TLineEditor::setLine(const core::Global::ChartSeriesLine &line)
{
    m_line = line;
    ColorPicker->setCurrentColor(core::ColorFromValue(line.Color));
    WidthEdit->setValue(line.Width);
    // Small dots take precedence over Style; a style outside 0 .. 4 shows as the nearest end, for
    // example 7 as Dash Dot Dot.
    StyleBox->setCurrentIndex(line.SmallDots ? kSmallDotsEntry : std::clamp<int>(line.Style, 0, 4));
}

} // namespace mainwindow
