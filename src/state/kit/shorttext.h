#pragma once
// Short texts made with every scan (a number, a time of day, a field of a row) in storage of their
// own, so that making one takes nothing from the heap.
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>

namespace kit {

// Holds any text FloatToStrF makes; what goes beyond the capacity is dropped.
class ShortText {
public:
    static constexpr qsizetype Capacity = 64;
    QStringView view() const { return {m_chars.data(), m_size}; }
    qsizetype size() const { return m_size; }
    QString toString() const { return view().toString(); }
    void append(QChar c)
    {
        if (m_size < Capacity)
            m_chars[static_cast<std::size_t>(m_size++)] = c.unicode();
    }
    void append(const char *latin1)
    {
        for (; *latin1; ++latin1)
            append(QLatin1Char(*latin1));
    }
    void append(QStringView text)
    {
        for (const QChar c : text)
            append(c);
    }
    // Blanks appended up to width characters (QString::leftJustified).
    void padTo(qsizetype width)
    {
        while (m_size < std::min(width, Capacity))
            append(u' ');
    }
    bool operator==(const ShortText &other) const { return view() == other.view(); }

private:
    std::array<char16_t, Capacity> m_chars{};
    qsizetype m_size = 0;
};

// FormatValue and FixedText of numtext.h.
ShortText ValueText(long double x);
ShortText FixedShortText(double x, int decimals);
// FloatToStrF's General form with precision significant digits.
ShortText GeneralShortText(double x, int precision);

} // namespace kit
