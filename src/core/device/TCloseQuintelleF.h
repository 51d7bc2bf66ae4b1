#pragma once
// The closing window; also serves as progress window of long conversions.
#include <QDialog>

class QLabel;

namespace core {

class TCloseQuintelleF : public QDialog {
    Q_OBJECT
public:
    explicit TCloseQuintelleF(QWidget *parent = nullptr);
    ~TCloseQuintelleF() override;

    QLabel *Label1;
    QLabel *Label2;
};

extern TCloseQuintelleF *CloseQuintelleF;

} // namespace core
