#pragma once
// The bench information window "TvdInfo": a free-text memo kept in the bench's folder on the
// production share, and the bench's production check list.
#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace service {

class TTvdInfo : public QDialog {
    Q_OBJECT
public:
    explicit TTvdInfo(QWidget *parent = nullptr);
    ~TTvdInfo() override;

    static constexpr int MemoMaxLength = 20000;

    QLabel *lblTvdserial;
    QLabel *lblTvdorder;
    QLabel *lblTvdLeverweek;
    QLabel *lblTvdPlatForm;
    QPlainTextEdit *Memo1;
    QListWidget *TvdCheckList;

    // At the right edge of the screen; enables the main window's lamp-line menu.
    void FormShow();
    // Saves the memo into the bench folder and switches the "Cal" and "Neon" overlays off.
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

extern TTvdInfo *TvdInfo;

} // namespace service
