#pragma once
// A print to a file takes the file road: its pages are made in memory as the printer would make
// them (its page layout, resolution, document name and creator), and the file is written whole
// once they are done, so that a disk that refuses it leaves the old file whole and says why.
#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>
#include <QString>

class QPrinter;

namespace platform {

class FilePrint {
public:
    explicit FilePrint(const QPrinter &printer);
    FilePrint(const FilePrint &) = delete;
    FilePrint &operator=(const FilePrint &) = delete;

    // The pages, to paint on.
    QPdfWriter &pages() { return m_writer; }
    // Writes the document (its painter ended) whole under path. Throws EInOutError naming the file
    // and the system's cause, the old file then as it was.
    void write(const QString &path) const;

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfWriter m_writer;
};

} // namespace platform
