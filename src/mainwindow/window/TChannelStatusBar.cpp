#include "mainwindow/window/TChannelStatusBar.h"

#include "mainwindow/window/mainmenu.h"
#include "platform/frameclock.h"
#include "state/kit/numtext.h"
#include "state/windowmodel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <utility>

namespace mainwindow {

namespace {

// Border and text inset on each side of a cell.
constexpr int kCellMargin = 4;

int channelOfBar(const QString &bar)
{
    static const QString slave = QStringLiteral("StatusBarSlave");
    return bar.startsWith(slave) ? bar.mid(slave.size()).toInt() : 0;
}

// The texts whose panels keep their room while their values change scan by scan: the cell holds
// the longest usual value, so that the panels after it stay where they are.
QString usualLongestText(int panel)
{
    switch (panel) {
    case 2: return QStringLiteral("Amplitude: ") + kit::FixedText(-0.09999, 5);
    case 5: return TChannelStatusBar::SaturationText(true);
    case 8: return QStringLiteral("1000000");
    default: return {};
    }
}

// Every bar, so that the panels of the bars of one window line up.
QList<TChannelStatusBar *> &allBars()
{
    static QList<TChannelStatusBar *> bars;
    return bars;
}

} // namespace

StatusPanelWidthTable StatusPanelWidths(const StatusPanelWidthTable &natural, int shown, int barWidth)
{
    // The least important panel first.
    static constexpr std::array<int, StatusPanelCount> giveWay{4, 3, 1, 0, 2, 10, 6, 5, 7, 8, 9};
    StatusPanelWidthTable widths{};
    shown = std::clamp(shown, 0, StatusPanelCount);
    int total = 0;
    for (int p = 0; p < shown; ++p) {
        widths[static_cast<std::size_t>(p)] = natural[static_cast<std::size_t>(p)];
        total += natural[static_cast<std::size_t>(p)];
    }
    // A panel that does not fit gives way whole: a cut text would read as another value.
    for (const int p : giveWay) {
        if (total <= barWidth)
            break;
        if (p < shown) {
            total -= widths[static_cast<std::size_t>(p)];
            widths[static_cast<std::size_t>(p)] = 0;
        }
    }
    for (int p = shown - 1; p >= 0; --p) {
        if (widths[static_cast<std::size_t>(p)] > 0) {
            widths[static_cast<std::size_t>(p)] += barWidth - total;
            break;
        }
    }
    return widths;
}

TChannelStatusBar::TChannelStatusBar(const QString &barName, QWidget *parent)
    : QWidget(parent), m_bar(barName), m_channel(channelOfBar(barName))
{
    setObjectName(barName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_stale.fill(true);
    allBars().append(this);
    connect(&core::MainUi(), &core::WindowModel::changed, this, [this](const QString &name) {
        if (name == m_bar)
            repaintPanel(-1);
    });
    core::MainUi().watchPanels(m_bar, this, [this](int panel) { repaintPanel(panel); });
}

TChannelStatusBar::~TChannelStatusBar()
{
    allBars().removeOne(this);
    relayOutSiblings();
    core::MainUi().unwatchPanels(m_bar, this);
}

QList<TChannelStatusBar *> TChannelStatusBar::siblings() const
{
    QList<TChannelStatusBar *> out;
    if (!parentWidget())
        return out;
    for (TChannelStatusBar *bar : allBars())
        if (bar != this && bar->parentWidget() == parentWidget() && !bar->isHidden())
            out.append(bar);
    return out;
}

void TChannelStatusBar::relayOutSiblings()
{
    if (!parentWidget())
        return;
    for (TChannelStatusBar *bar : allBars())
        if (bar != this && bar->parentWidget() == parentWidget())
            bar->requestFrame();
}

void TChannelStatusBar::repaintPanel(int panel)
{
    // A panel's text changes with every scan: it is measured again, and only its cell painted, at
    // the next frame; the whole bar when the cells moved.
    if (panel < 0 || panel >= StatusPanelCount) {
        m_stale.fill(true);
        m_dirty = rect();
    } else {
        m_dirty += cell(panel);  // where it was painted; not measured here
        m_stale[static_cast<std::size_t>(panel)] = true;
    }
    requestFrame();
}

void TChannelStatusBar::requestFrame()
{
    platform::FrameClock::instance().request(this, [this] {
        layOut();
        // A panel of this bar that needs another width moves the panels of the other bars too.
        if (std::exchange(m_naturalChanged, false))
            relayOutSiblings();
        update(m_edges == m_paintedEdges ? m_dirty : QRegion(rect()));
        m_dirty = {};
    });
}

bool TChannelStatusBar::event(QEvent *event)
{
    // Shown or hidden for its channel, whether the window is on screen or not.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        relayOutSiblings();
    return QWidget::event(event);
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
    const auto measured = [](const TChannelStatusBar *bar) {
        return std::none_of(bar->m_stale.begin(), bar->m_stale.end(), [](bool stale) { return stale; });
    };
    const QList<TChannelStatusBar *> others = siblings();
    if (!m_edgesValid || m_laidOutWidth != width() || !measured(this) || !std::all_of(others.begin(), others.end(), measured))
        layOut();
    return cell(panel);
}

QRect TChannelStatusBar::cell(int panel) const
{
    if (panel < 0 || panel >= StatusPanelCount)
        return {};
    const int left = m_edges[static_cast<std::size_t>(panel)];
    const int right = m_edges[static_cast<std::size_t>(panel) + 1];
    if (right <= left)
        return {};
    return QRect(left, 0, right - left, height());
}

void TChannelStatusBar::layOut() const
{
    // Each panel as wide as the widest text of its column among the bars shown.
    const QList<TChannelStatusBar *> others = siblings();
    StatusPanelWidthTable natural{};
    for (int p = 0; p < StatusPanelCount; ++p) {
        int &w = natural[static_cast<std::size_t>(p)];
        w = naturalWidth(p);
        for (const TChannelStatusBar *bar : others)
            w = std::max(w, bar->naturalWidth(p));
    }
    const StatusPanelWidthTable widths = StatusPanelWidths(natural, shownPanels(), width());
    int left = 0;
    for (int p = 0; p < StatusPanelCount; ++p) {
        m_edges[static_cast<std::size_t>(p)] = left;
        left += widths[static_cast<std::size_t>(p)];
    }
    m_edges[StatusPanelCount] = left;
    m_edgesValid = true;
    m_laidOutWidth = width();
}

int TChannelStatusBar::naturalWidth(int panel) const
{
    const auto p = static_cast<std::size_t>(panel);
    if (!m_stale[p])
        return m_natural[p];
    int width = 0;
    if (panel == SaturationPanel) {
        QFont bold = font();
        bold.setBold(true);
        width = QFontMetrics(bold).horizontalAdvance(usualLongestText(panel));
    } else {
        // The usual longest text is measured once for the font; the panel's own text with every
        // change (the scan count's with every frame).
        int &usual = m_usualWidth[p];
        if (usual == 0)
            usual = fontMetrics().horizontalAdvance(usualLongestText(panel));
        width = std::max(fontMetrics().horizontalAdvance(displayedText(panel)), usual);
    }
    width += 2 * kCellMargin;
    m_stale[p] = false;
    if (width != m_natural[p])
        m_naturalChanged = true;
    m_natural[p] = width;
    return width;
}

int TChannelStatusBar::shownPanels() const
{
    // The temperature panel only while it shows a temperature.
    return displayedText(StatusPanelCount - 1).isEmpty() ? StatusPanelCount - 1 : StatusPanelCount;
}

void TChannelStatusBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_stale.fill(true);
        m_usualWidth.fill(0);
    }
    QWidget::changeEvent(event);
}

QString TChannelStatusBar::displayedText(int panel) const
{
    if (panel == SaturationPanel)
        return {};
    return core::MainUi().panelText(m_bar, panel);
}

QString TChannelStatusBar::SaturationText(bool saturated)
{
    return saturated ? QStringLiteral("Saturated") : QStringLiteral("    _____");
}

QSize TChannelStatusBar::sizeHint() const
{
    int width = 0;
    for (int p = 0; p < shownPanels(); ++p)
        width += naturalWidth(p);
    return {width, fontMetrics().height() + 6};
}

void TChannelStatusBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    panelRect(0);  // laid out anew when a text, the width or the font changed
    m_paintedEdges = m_edges;
    for (int i = 0; i < StatusPanelCount; ++i) {
        const QRect area = cell(i);
        if (area.isEmpty() || !event->region().intersects(area))
            continue;  // only the cells that changed are painted
        qDrawShadePanel(&painter, area, palette(), true, 1);
        const QRect inside = area.adjusted(1, 1, -1, -1);
        painter.save();
        painter.setClipRect(inside);
        if (i == SaturationPanel) {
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
    if (panel != SaturationPanel)
        return;
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(m_lineColor ? m_lineColor(m_channel) : QColor(Qt::black));
    const bool saturated = m_saturated && m_saturated(m_channel);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, SaturationText(saturated));
}

} // namespace mainwindow
