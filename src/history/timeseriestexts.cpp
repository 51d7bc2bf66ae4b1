/*
 * Keeps sixteen text slots for a running series, 0 .. 7 for column lines on labels and 8 .. 15 for
 * first chart title lines, and lets each slot reach its widget at most once per screen frame. A
 * caller takes a slot's buffer through begin, writes into it, then calls showLine or showTitle.
 * show applies the text at once or asks FrameClock for a callback, and apply sets the widget and
 * swaps the slot's two buffers. placePanels limits PlaceRunPanels the same way, and reset forgets
 * the recorded frames.
 */
#include "history/timeseriestexts.h"

#include "history/THisdrawForm.h"
#include "history/timeseriesscan.h"
#include "platform/chart/chart.h"
#include "platform/frameclock.h"

#include <QLabel>

namespace history {

namespace {

// showTitle adds 8 to the column, so column 3's title is slot 11 and its line is slot 3.
bool isTitle(int slot)
{
    return slot >= 8;
}

// Whether the widget of the slot shows the text already.
bool shows(int slot, const QObject &widget, const QString &text)
{
    if (isTitle(slot)) {
        // A title counts as shown when its first line matches; the chart's other title lines are
        // not compared.
        const QStringList lines = static_cast<const platform::Chart &>(widget).titleLines();
        return !lines.isEmpty() && lines.first() == text;
    }
    return static_cast<const QLabel &>(widget).text() == text;
}

} // namespace

QString &TimeSeriesTexts::begin(int slot)
{
    // The slot is not range checked: lineText and titleText pass k or k + 8 for k in 0 .. 7.
    Slot &s = m_slots[static_cast<std::size_t>(slot)];
    QString &text = s.texts[static_cast<std::size_t>(s.next)];
    // Reserving once means later texts of up to 256 characters fit the same buffer.
    if (text.capacity() < 256)
        text.reserve(256);
    text.resize(0);
    return text;
}

void TimeSeriesTexts::showLine(QLabel &label, int k)
{
    show(k, label);
}

void TimeSeriesTexts::showTitle(platform::Chart &chart, int k)
{
    show(k + 8, chart);
}

void TimeSeriesTexts::reset()
{
    for (Slot &s : m_slots)
        s.shownInFrame = -1;
    m_panelsPlacedInFrame = -1;
}

void TimeSeriesTexts::placePanels(THisdrawForm &w)
{
    if (m_panelsPending)
        return;
    platform::FrameClock &clock = platform::FrameClock::instance();
    // The callback records the frame it ran in, so another call within that frame is deferred
    // again.
    const auto place = [this, &w] {
        m_panelsPending = false;
        m_panelsPlacedInFrame = platform::FrameClock::instance().frames();
        PlaceRunPanels(w);
    };
    if (m_panelsPlacedInFrame != clock.frames()) {
        place();
        return;
    }
    // While a request is outstanding, further calls return early, so at most one placement is
    // queued.
    m_panelsPending = true;
    clock.request(w.SatPanels[0], place);
}

void TimeSeriesTexts::show(int slot, QObject &widget)
{
    Slot &s = m_slots[static_cast<std::size_t>(slot)];
    // The latest widget is kept, so a deferred apply sets the one passed most recently.
    s.widget = &widget;
    if (s.pending || shows(slot, widget, s.texts[static_cast<std::size_t>(s.next)]))
        return;  // a frame asked for shows the latest text
    platform::FrameClock &clock = platform::FrameClock::instance();
    // For example, a slot set in frame 41 is set at once in frame 42, but a second change in frame
    // 42 waits for a frame callback.
    if (s.shownInFrame != clock.frames()) {
        apply(slot);
        return;
    }
    s.pending = true;
    clock.request(&widget, [this, slot] { apply(slot); });
}

void TimeSeriesTexts::apply(int slot)
{
    Slot &s = m_slots[static_cast<std::size_t>(slot)];
    // Cleared first, so a show after this apply may queue a new request.
    s.pending = false;
    if (!s.widget)
        return;
    const QString &text = s.texts[static_cast<std::size_t>(s.next)];
    if (shows(slot, *s.widget, text))
        return;
    if (isTitle(slot)) {
        auto &chart = static_cast<platform::Chart &>(*s.widget);
        QStringList lines = chart.titleLines();
        if (lines.isEmpty())
            lines << text;
        else
            lines.first() = text;
        chart.setTitleLines(lines);
    } else {
        static_cast<QLabel &>(*s.widget).setText(text);
    }
    // The buffer now held by the widget is left alone, and the next begin writes into the other
    // one.
    s.next = 1 - s.next;
    s.shownInFrame = platform::FrameClock::instance().frames();
}

} // namespace history
