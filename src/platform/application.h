#pragma once
#include <QApplication>
#include <exception>

namespace platform {

// The application object: an exception that leaves an event handler is reported in the
// standard error box instead of ending the program; the keys of the forms follow one rule
// (InstallFormKeys).
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Reports an exception caught at a handler boundary.
    static void ShowException(const std::exception &e);
};

// Runs fn and reports any exception it throws, as the application object does for handlers.
template <typename Fn>
void RunHandler(Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        Application::ShowException(e);
    }
}

} // namespace platform
