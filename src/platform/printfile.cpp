/*
 * Pages drawn on the PDF writer go into an in-memory byte array through a buffer, and write hands
 * the finished bytes to WriteWholeFile in one go.
 */
#include "platform/printfile.h"

#include "platform/filewrite.h"

#include <QPrinter>

namespace platform {

FilePrint::FilePrint(const QPrinter &printer) : m_buffer(&m_bytes), m_writer(&m_buffer)
{
    m_buffer.open(QIODevice::WriteOnly);
    m_writer.setPdfVersion(printer.pdfVersion());
    m_writer.setResolution(printer.resolution());
    m_writer.setPageLayout(printer.pageLayout());
    m_writer.setTitle(printer.docName());
    m_writer.setCreator(printer.creator());
}

void FilePrint::write(const QString &path) const
{
    WriteWholeFile(path, m_bytes);
}

} // namespace platform
