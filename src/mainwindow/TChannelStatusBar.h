#pragma once
// The status bar of one channel: eleven panels whose texts and widths are those of MainUi() under
// the bar's name, the widths scaled to the application font. Panel 5 is drawn by the program: the
// channel's saturation indicator.
#include <QColor>
#include <QRegion>
#include <array>
#include <QWidget>
#include <functional>

class QPainter;

namespace mainwindow {

class TChannelStatusBar : public QWidget {
    Q_OBJECT
public:
    // barName: "StatusBarMaster" or "StatusBarSlave1".."StatusBarSlave7".
    explicit TChannelStatusBar(const QString &barName, QWidget *parent = nullptr);
    ~TChannelStatusBar() override;

    // Repaints a panel's cell (panel -1: the whole bar) at the next frame of the display.
    void repaintPanel(int panel);

    QString barName() const { return m_bar; }
    int channel() const { return m_channel; }

    // Whether the channel's last scan saturated, and the colour of its chart line; read at each
    // paint of the indicator. Unset: not saturated, black.
    void setSaturationSource(std::function<bool(int channel)> saturated);
    void setLineColorSource(std::function<QColor(int channel)> lineColor);

    // Cell of panel i in widget coordinates (empty beyond the last panel).
    QRect panelRect(int panel) const;
    // The text shown in panel i; panel 5 shows none of its own.
    QString displayedText(int panel) const;

    // "Saturated" or "    _____".
    static QString SaturationText(bool saturated);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The owner-drawn panels: only the saturation panel draws anything.
    void DrawPanel(QPainter &painter, int panel, const QRect &rect);

private:
    int panelWidth(int panel) const;

    QString m_bar;
    QRegion m_dirty;
    mutable std::array<int, 12> m_edges{};  // left edge of each cell, then the right end
    mutable bool m_edgesValid = false;
    int m_channel = 0;
    std::function<bool(int)> m_saturated;
    std::function<QColor(int)> m_lineColor;
};

} // namespace mainwindow
