#pragma once
// The Select Port dialog of the reconnection loop.
#include <QDialog>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace core {

class TfrmSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectPort(QWidget *parent = nullptr);
    ~TfrmSelectPort() override;

    // rgInit: the four options, index 0..3.
    int itemIndex() const;
    void setItemIndex(int index);

    QButtonGroup *rgInit;
    QLabel *lblSerial;
    QListWidget *lbSerial;
    QPushButton *btnOK;

    // The COM number of a port entry: the characters after "COM"; a text that is no number
    // keeps the number taken before (previous).
    static int PortNumber(const QString &entry, int previous);

    void rgInitClick();
    // OK: with the serial retry chosen, a port must be selected; else the list asks for one.
    bool CheckPortChosen();
    void kiesprtstring();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void resetOptions();
    std::vector<QRadioButton *> m_options;
};

extern TfrmSelectPort *frmSelectPort;

} // namespace core
