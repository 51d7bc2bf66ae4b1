#pragma once
// The splash window shown while the program starts and finds its spectrometers.
#include <QDialog>
#include <array>

class QLabel;

namespace core {

class TWelcomeF : public QDialog {
    Q_OBJECT
public:
    explicit TWelcomeF(QWidget *owner);

    QLabel *Image1;
    // Label1 the start, Label2 the detection result, Label3..Label10 one line per device.
    std::array<QLabel *, 10> Labels;
    QLabel *Label(int n) const { return Labels[static_cast<std::size_t>(n - 1)]; }

    // Shows a label with a text.
    void ShowLine(int labelNumber, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};

// Shows a line of the splash, when there is one, and lets it paint.
void ShowSplashLine(TWelcomeF *splash, int labelNumber, const QString &text);

} // namespace core
