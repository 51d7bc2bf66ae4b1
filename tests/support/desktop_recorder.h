#pragma once
// Records the files the program opens on the desktop instead of opening them.
#include "platform/desktop.h"

#include <QStringList>

namespace testsupport {

class DesktopRecorder {
public:
    DesktopRecorder() : m_previous(platform::SetDocumentOpener([this](const QString &path) { m_opened << path; })) {}
    ~DesktopRecorder() { platform::SetDocumentOpener(std::move(m_previous)); }
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    const QStringList &opened() const { return m_opened; }

private:
    QStringList m_opened;
    platform::DocumentOpener m_previous;
};

} // namespace testsupport
