#pragma once
// The bench assembly form "Torvadin Assembly Form": the wavelength coefficients of the optical
// bench in the device on channel 0, and the production workbook kept in "svrtvd.ini".
#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace service {

inline constexpr const char *BenchWorkbookSettingsFile = "svrtvd.ini";

// The production workbook on the share; throws platform::EInOutError when the share is missing.
QString DefaultBenchWorkbook();
// The workbook of this run: the one "svrtvd.ini" names when that file exists, else the default;
// a missing "svrtvd.ini" is created with the default.
QString LoadBenchWorkbookPath();

class TfrmSVRTvd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSVRTvd(QWidget *parent = nullptr);
    ~TfrmSVRTvd() override;

    QLineEdit *EditI;
    QLineEdit *Editx1;
    QLineEdit *Editx2;
    QLineEdit *Editx3;
    QLineEdit *Editx4;
    std::array<QPushButton *, 8> btnImport;  // btnImport1 .. btnImport8
    QPushButton *Button1;
    QPushButton *btnOK;
    QPushButton *BitBtn1;
    QLabel *lblFile;

    QString workbook() const { return m_workbook; }

    void FormShow();
    // Coefficient i (0: EditI .. 4: Editx4) from its edit.
    void EditExit(int index);
    void EditIExit() { EditExit(0); }
    void Editx1Exit() { EditExit(1); }
    void Editx2Exit() { EditExit(2); }
    void Editx3Exit() { EditExit(3); }
    void Editx4Exit() { EditExit(4); }
    void Button1Click();
    void btnImportClick(int) {}
    void btnOKClick() {}
    void BitBtn1Click() { close(); }

    std::array<QLineEdit *, 5> coefficientEdits() const { return {EditI, Editx1, Editx2, Editx3, Editx4}; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The text a term of the fit is shown in.
    static std::function<QString(double)> coefficientText(int index);

    QString m_workbook;
};

extern TfrmSVRTvd *frmSVRTvd;

} // namespace service
