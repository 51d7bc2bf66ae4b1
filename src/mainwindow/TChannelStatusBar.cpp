/*
 * Paints one channel's status bar as a row of sunken cells whose widths and texts come from
 * MainUi() under the bar's name. Two notifications feed repaintPanel. A change of the whole bar
 * repaints everything and drops the cached cell edges, while a change of one panel repaints only
 * its cell. Repaints collect in a dirty region that is painted at the next display frame.
 * paintEvent draws text in each changed cell and leaves the saturation cell to DrawPanel, which
 * asks the two sources for this channel's state and colour.
 */
#include "mainwindow/TChannelStatusBar.h"

#include "mainwindow/mainmenu.h"
#include "platform/fontscale.h"
#include "platform/frameclock.h"
#include "state/windowmodel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace mainwindow {

namespace {

// The channel is the number after the prefix: "StatusBarSlave3" gives 3; "StatusBarMaster", or a
// suffix that is no number, gives 0.
int channelOfBar(const QString &bar)
{
    static const QString slave = QStringLiteral("StatusBarSlave");
    return bar.startsWith(slave) ? bar.mid(slave.size()).toInt() : 0;
}

} // namespace

TChannelStatusBar::TChannelStatusBar(const QString &barName, QWidget *parent)
    : QWidget(parent), m_bar(barName), m_channel(channelOfBar(barName))
{
    setObjectName(barName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&core::MainUi(), &core::WindowModel::changed, this, [this](const QString &name) {
        if (name == m_bar)
            repaintPanel(-1);
    });
    // Registered under this widget and bar name; the destructor unregisters it with the same pair.
    core::MainUi().watchPanels(m_bar, this, [this](int panel) { repaintPanel(panel); });
}

TChannelStatusBar::~TChannelStatusBar()
{
    core::MainUi().unwatchPanels(m_bar, this);
}

void TChannelStatusBar::repaintPanel(int panel)
{
    if (panel < 0)
        m_edgesValid = false;  // a width may have changed
    // A panel's text changes with every scan: only its cell is painted, at the next frame.
    const QRect cell = panel < 0 ? rect() : panelRect(panel);
    // An empty cell (panel out of range or of zero width) widens the repaint to the whole bar.
    // Cells collect in m_dirty until the frame callback paints them together and clears the
    // region.
    m_dirty += cell.isEmpty() ? rect() : cell;
    platform::FrameClock::instance().request(this, [this] {
        update(m_dirty);
        m_dirty = {};
    });
}

void TChannelStatusBar::setSaturationSource(std::function<bool(int)> saturated)
{
    m_saturated = std::move(saturated);
    update();
}

void TChannelStatusBar::setLineColorSource(std::function<QColor(int)> lineColor)
{
    m_lineColor = std::move(lineColor);
    update();
}

QRect TChannelStatusBar::panelRect(int panel) const
{
    if (panel < 0 || panel >= mainwindow::StatusPanelCount)
        return {};
    // The cells' edges are worked out again only when a width or the font changed.
    if (!m_edgesValid) {
        // Edges are running sums of the scaled widths: widths 100 and 80 give edges 0, 100, 180,
        // so panel 1 starts at x 100 and is 80 wide. The last entry is the bar's total width.
        int left = 0;
        for (int i = 0; i < mainwindow::StatusPanelCount; ++i) {
            m_edges[static_cast<std::size_t>(i)] = left;
            left += panelWidth(i);
        }
        m_edges[mainwindow::StatusPanelCount] = left;
        m_edgesValid = true;
    }
    const int left = m_edges[static_cast<std::size_t>(panel)];
    return QRect(left, 0, m_edges[static_cast<std::size_t>(panel) + 1] - left, height());
}

void TChannelStatusBar::changeEvent(QEvent *event)
{
    // The scaled widths depend on the font, so a font change makes the cached edges stale.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        m_edgesValid = false;
    QWidget::changeEvent(event);
}

int TChannelStatusBar::panelWidth(int panel) const
{
    return platform::ScaledWidth(core::MainUi().panelWidth(m_bar, panel));
}

QString TChannelStatusBar::displayedText(int panel) const
{
    if (panel == mainwindow::SaturationPanel)
        return {};
    return core::MainUi().panelText(m_bar, panel);
}

QString TChannelStatusBar::SaturationText(bool saturated)
{
    return saturated ? QStringLiteral("Saturated") : QStringLiteral("    _____");
}

QSize TChannelStatusBar::sizeHint() const
{
    // right() + 1 of the last cell equals the last edge, the sum of all widths; 6 px above the
    // font height leaves room for the 1 px shade and the text.
    return {panelRect(mainwindow::StatusPanelCount - 1).right() + 1, fontMetrics().height() + 6};
}

void TChannelStatusBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The whole exposed area gets the window background first, so space past the last cell is
    // cleared too.
    painter.fillRect(event->rect(), palette().window());
    for (int i = 0; i < mainwindow::StatusPanelCount; ++i) {
        const QRect cell = panelRect(i);
        if (cell.isEmpty() || !event->region().intersects(cell))
            continue;  // only the cells that changed are painted
        qDrawShadePanel(&painter, cell, palette(), true, 1);
        const QRect inside = cell.adjusted(1, 1, -1, -1);
        // save and restore keep the clip, the pen and DrawPanel's bold font from reaching the next
        // cell.
        painter.save();
        painter.setClipRect(inside);
        if (i == mainwindow::SaturationPanel) {
            DrawPanel(painter, i, inside);
        } else {
            painter.setPen(palette().windowText().color());
            painter.drawText(inside.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             displayedText(i));
        }
        painter.restore();
    }
}

void TChannelStatusBar::DrawPanel(QPainter &painter, int panel, const QRect &rect)
{
    if (panel != mainwindow::SaturationPanel)
        return;
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // Both sources are asked at each paint, so a new saturation state or colour shows only once
    // the cell is repainted.
    painter.setPen(m_lineColor ? m_lineColor(m_channel) : QColor(Qt::black));
    const bool saturated = m_saturated && m_saturated(m_channel);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, SaturationText(saturated));
}

} // namespace mainwindow
