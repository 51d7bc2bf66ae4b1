#pragma once
// The autosave progress window: per channel the scans still to save (or one count for a run
// that saves multichannel files), and Abort. The count labels show the window-model elements
// "AutoSaveForm.Label2", "AutoSaveForm.Label11" .. "AutoSaveForm.Label17" that the autosave
// writes.
#include "state/hooks.h"

#include <QDialog>
#include <QPoint>
#include <array>

class QLabel;
class QPushButton;

namespace mainwindow {

class TAutoSaveForm : public QDialog {
    Q_OBJECT
public:
    explicit TAutoSaveForm(QWidget *parent = nullptr);
    ~TAutoSaveForm() override;

    // Design positions of Label1 and Label2, and where a multichannel run puts them.
    static constexpr QPoint Label1Design{40, 8};
    static constexpr QPoint Label2Design{264, 24};
    static constexpr QPoint Label1Multichannel{40, 56};
    static constexpr QPoint Label2Multichannel{272, 56};

    QLabel *Label1;
    // Label3 .. Label10: the channels' names; Label2, Label11 .. Label17: their counts.
    std::array<QLabel *, 8> NameLabels{};
    std::array<QLabel *, 8> CountLabels{};
    QPushButton *btnAbort;

    void FormShow();
    void btnAbortClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyCount(const QString &name);
    core::HookRegistration m_hooks;
};

extern TAutoSaveForm *AutoSaveForm;

} // namespace mainwindow
