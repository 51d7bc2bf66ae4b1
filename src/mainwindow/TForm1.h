#pragma once
// The main window.
#include <QMainWindow>
#include <QPointer>

class QLineEdit;

namespace core {
class TWelcomeF;
}

namespace mainwindow {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLineEdit *editAverage;

    // True once the window has been closed (also while the other forms are still being created).
    bool closed() const { return m_closed; }

signals:
    void windowClosed();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();

    QPointer<core::TWelcomeF> m_splash;
    bool m_closed = false;
};

extern TForm1 *Form1;

} // namespace mainwindow
