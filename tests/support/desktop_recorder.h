#pragma once
// Records the files the program opens on the desktop, and the sound files it plays, instead of
// opening or playing them.
#include "platform/desktop.h"

#include <QStringList>

namespace testsupport {

class DesktopRecorder {
public:
    // takes: whether the desktop has a program for the files.
    explicit DesktopRecorder(bool takes = true)
        : m_previous(platform::SetDocumentOpener([this, takes](const QString &path) {
              m_opened << path;
              return takes;
          }))
    {
    }
    ~DesktopRecorder() { platform::SetDocumentOpener(std::move(m_previous)); }
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    const QStringList &opened() const { return m_opened; }

private:
    QStringList m_opened;
    platform::DocumentOpener m_previous;
};

class SoundRecorder {
public:
    SoundRecorder()
        : m_previous(platform::SetSoundPlayer([this](const QString &path) { m_played << path; }))
    {
    }
    ~SoundRecorder() { platform::SetSoundPlayer(std::move(m_previous)); }
    SoundRecorder(const SoundRecorder &) = delete;
    SoundRecorder &operator=(const SoundRecorder &) = delete;

    const QStringList &played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    QStringList m_played;
    platform::SoundPlayer m_previous;
};

} // namespace testsupport
