/*
 * Catches any exception that escapes an event handler in notify, shows it in an error box and
 * returns false, so the program keeps running after a failing handler.
 */
#include "platform/application.h"

#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"

namespace platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallFormKeys(this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    return false;
}

void Application::ShowException(const std::exception &e)
{
    // Both known error types show their own message text; any other exception shows what(), read
    // in the local 8-bit encoding.
    if (auto *io = dynamic_cast<const EInOutError *>(&e))
        MessageDlg(io->message(), MsgDlgType::Error, mbOK);
    else if (auto *conv = dynamic_cast<const EConvertError *>(&e))
        MessageDlg(conv->message(), MsgDlgType::Error, mbOK);
    else
        MessageDlg(QString::fromLocal8Bit(e.what()), MsgDlgType::Error, mbOK);
}

} // namespace platform
