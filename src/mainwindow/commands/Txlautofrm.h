#pragma once
// The Excel Automation dialog: export mode (a fixed number of scans) or continuous mode (fixed
// cells of an existing workbook), kept in "xla.ini". Shown without waiting; OK and Cancel hide it.
// OK refuses a "Scans to log" that is no whole number from 1, an "Interval (sec.)" that is none
// from 0, and continuous mode without an existing workbook; nothing is taken or saved until an OK
// passes (a workbook chosen waits for it too). Shown, it shows the settings in use.
#include "core/settings/typedfields.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mainwindow {

class Txlautofrm : public QDialog {
    Q_OBJECT
public:
    explicit Txlautofrm(QWidget *parent = nullptr);
    ~Txlautofrm() override;

    QGroupBox *RadioGroup1;
    QButtonGroup *RadioGroup1Items;
    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QLabel *lblZelk;
    QLineEdit *edtZelk;
    QPushButton *btnZelk;
    QGroupBox *GroupBox2;
    QLabel *Label3;
    QLineEdit *Edit3;
    QPushButton *Button3;
    QPushButton *Button1;
    QPushButton *Button2;

    int ItemIndex() const;
    void SetItemIndex(int index);

    // "Scans to log" (at least one scan) and "Interval (sec.)" (not negative): whole numbers,
    // checked at OK while export mode enables them (continuous mode keeps those in use).
    core::FieldTable fields{this};
    // OK's check of continuous mode: the workbook chosen exists, else "Please select a workbook !".
    bool CheckWorkbook();

    void FormCreate();
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void btnZelkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSettings();
    QString m_workbook;  // the continuous workbook chosen, taken at OK
    int32_t m_scans = 0;
    int32_t m_interval = 0;
};

extern Txlautofrm *xlautofrm;

} // namespace mainwindow
