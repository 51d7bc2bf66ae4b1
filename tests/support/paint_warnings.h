#pragma once
// What Qt writes about painting while one of these lives: a painter that could not begin on its
// device, a paint buffer that gave none. Other messages go on to the handler before it.
#include <QStringList>
#include <QtGlobal>
#include <cstdio>

namespace testsupport {

class PaintWarnings {
public:
    PaintWarnings() : m_previous(qInstallMessageHandler(collect))
    {
        s_lines = &m_lines;
        s_previous = m_previous;
    }
    ~PaintWarnings()
    {
        s_lines = nullptr;
        qInstallMessageHandler(m_previous);
    }
    PaintWarnings(const PaintWarnings &) = delete;
    PaintWarnings &operator=(const PaintWarnings &) = delete;

    const QStringList &lines() const { return m_lines; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_lines && (text.contains(QLatin1String("QPainter")) || text.contains(QLatin1String("paint buffer"))))
            s_lines->append(text);
        else if (s_previous)
            s_previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }

    QStringList m_lines;
    QtMessageHandler m_previous;
    inline static QStringList *s_lines = nullptr;
    inline static QtMessageHandler s_previous = nullptr;
};

} // namespace testsupport
