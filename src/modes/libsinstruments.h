#pragma once
// What LIBS keeps of each instrument by its serial number (a count of measurements, trigger
// settings), so that an instrument that goes and comes back, even after a moment with no
// instrument at all, takes its own again on whatever channel it has then.
#include "state/global.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace modes {

template <typename T>
class KeptByInstrument {
public:
    struct Kept {
        QString serial;
        QString name;
        T value{};
    };

    // activeOnly: only the instruments of active channels (as they were taken or followed) are
    // kept.
    explicit KeptByInstrument(bool activeOnly) : m_activeOnly(activeOnly) {}

    // Starts anew with the channels' values now, each for the instrument at its channel.
    void take(const core::PerChannel<T> &byChannel)
    {
        m_kept.clear();
        bind();
        store(byChannel);
    }

    // After a device change: the values by the channels as last taken or followed go to their
    // instruments; then each channel now gets its instrument's value, or keeps its value of
    // `current` when its instrument has none kept (and that value is kept for it from now on).
    core::PerChannel<T> follow(const core::PerChannel<T> &byChannelsBefore, core::PerChannel<T> current)
    {
        store(byChannelsBefore);
        bind();
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            if (const Kept *k = find(m_serials[static_cast<std::size_t>(ch)]))
                current[static_cast<std::size_t>(ch)] = k->value;
        store(current);
        return current;
    }

    // Every instrument kept, in the order they were first kept.
    const std::vector<Kept> &kept() const { return m_kept; }

private:
    // The instruments whose values the channels hold now.
    void bind()
    {
        m_serials = core::ChannelSerials();
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            if (m_activeOnly && !core::ChannelIsActive(ch))
                m_serials[static_cast<std::size_t>(ch)].clear();
    }
    Kept *find(const QString &serial)
    {
        const auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.serial == serial; });
        return serial.isEmpty() || it == m_kept.end() ? nullptr : &*it;
    }
    void store(const core::PerChannel<T> &byChannel)
    {
        for (int ch = 0; ch < core::MaxChannels; ++ch) {
            const auto c = static_cast<std::size_t>(ch);
            const QString &serial = m_serials[c];
            if (serial.isEmpty())
                continue;
            if (Kept *k = find(serial))
                k->value = byChannel[c];
            else
                m_kept.push_back({serial, core::global.ChannelNames[c], byChannel[c]});
        }
    }

    bool m_activeOnly;
    core::PerChannel<QString> m_serials;
    std::vector<Kept> m_kept;
};

} // namespace modes
