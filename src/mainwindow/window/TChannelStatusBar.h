#pragma once
// The status bar of one channel: eleven panels whose texts are those of MainUi() under the bar's
// name, each panel as wide as the font needs for the widest text of its column among the bars
// shown in the same window, so that the bars' panels line up. Panel 5 is drawn by the program:
// the channel's saturation indicator.
#include "mainwindow/window/mainmenu.h"

#include <QColor>
#include <QList>
#include <QRegion>
#include <array>
#include <QWidget>
#include <functional>

class QPainter;

namespace mainwindow {

// The widths of the panels on a bar barWidth wide: each of the first `shown` panels its natural
// width, the last panel kept also what is left over; on a bar too narrow for them all, panels give
// way whole (width 0) until the rest fit, the least important first: spline, smoothing, file name,
// channel name, amplitude, temperature, integration time, saturation, and only then averages, scan
// count and the trigger state. Panels from `shown` on get 0.
using StatusPanelWidthTable = std::array<int, StatusPanelCount>;
StatusPanelWidthTable StatusPanelWidths(const StatusPanelWidthTable &natural, int shown, int barWidth);

class TChannelStatusBar : public QWidget {
    Q_OBJECT
public:
    // barName: "StatusBarMaster" or "StatusBarSlave1".."StatusBarSlave7".
    explicit TChannelStatusBar(const QString &barName, QWidget *parent = nullptr);
    ~TChannelStatusBar() override;

    // Repaints a panel's cell (panel -1: the whole bar) at the next frame of the display; the
    // whole bar when the panel's new text moved the panels.
    void repaintPanel(int panel);

    QString barName() const { return m_bar; }
    int channel() const { return m_channel; }

    // Whether the channel's last scan saturated, and the colour of its chart line; read at each
    // paint of the indicator. Unset: not saturated, black.
    void setSaturationSource(std::function<bool(int channel)> saturated);
    void setLineColorSource(std::function<QColor(int channel)> lineColor);

    // Cell of panel i in widget coordinates (empty for a panel not shown).
    QRect panelRect(int panel) const;
    // The text shown in panel i; panel 5 shows none of its own.
    QString displayedText(int panel) const;

    // "Saturated" or "    _____".
    static QString SaturationText(bool saturated);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

    // The owner-drawn panels: only the saturation panel draws anything.
    void DrawPanel(QPainter &painter, int panel, const QRect &rect);

private:
    // The width a panel's text needs, with the room its values usually take; measured again only
    // after its text changed.
    int naturalWidth(int panel) const;
    int shownPanels() const;
    void layOut() const;
    // The other bars shown in the same window.
    QList<TChannelStatusBar *> siblings() const;
    // Lays the bar out anew at the next frame, painting it whole when its cells moved.
    void requestFrame();
    void relayOutSiblings();
    // The cell as last laid out.
    QRect cell(int panel) const;

    QString m_bar;
    QRegion m_dirty;
    mutable StatusPanelWidthTable m_natural{};
    mutable std::array<bool, StatusPanelCount> m_stale{};  // its text changed since it was measured
    mutable std::array<int, StatusPanelCount> m_usualWidth{};  // of the usual longest text; 0: not measured
    mutable bool m_naturalChanged = false;
    mutable std::array<int, StatusPanelCount + 1> m_edges{};    // left edge of each cell, then the right end
    mutable bool m_edgesValid = false;
    mutable int m_laidOutWidth = 0;
    std::array<int, StatusPanelCount + 1> m_paintedEdges{};  // as the last paint drew them
    int m_channel = 0;
    std::function<bool(int)> m_saturated;
    std::function<QColor(int)> m_lineColor;
};

} // namespace mainwindow
