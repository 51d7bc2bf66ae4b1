#pragma once
// The date and time of a session follow its driven clock: what a run saves, and when, does not
// depend on how fast the machine runs it.
#include "platform/tickclock.h"
#include "state/kit/formatsettings.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace testsupport {

class DrivenNow {
public:
    DrivenNow()
    {
        kit::SetNowSource([] { return QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addMSecs(platform::GetTickCount()); });
    }
    ~DrivenNow() { kit::SetNowSource(nullptr); }
    DrivenNow(const DrivenNow &) = delete;
    DrivenNow &operator=(const DrivenNow &) = delete;
};

} // namespace testsupport
