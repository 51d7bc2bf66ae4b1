#pragma once
// A failure met again and again (at every scan, every load) is told once: at the first failure of
// what failed, and not again until it has worked once more.
#include <QHash>
#include <QString>

namespace kit {

class ToldOnce {
public:
    // What is known by key failed, told by text: true when this is its first failure since it
    // last worked, so that the caller tells it; the text is kept either way.
    bool failed(const QString &key, const QString &text)
    {
        const bool first = !m_outages.contains(key);
        m_outages.insert(key, text);
        return first;
    }
    // It works: its next failure is told again.
    void worked(const QString &key)
    {
        if (!m_outages.isEmpty())
            m_outages.remove(key);
    }
    bool failing(const QString &key) const { return m_outages.contains(key); }
    // The text of its last failure; empty while it works.
    QString text(const QString &key) const { return m_outages.value(key); }
    void clear() { m_outages.clear(); }

private:
    QHash<QString, QString> m_outages;
};

} // namespace kit
