#pragma once
// The dialog "Change Graph Scale": the ranges of the main chart's two axes, taken on OK, or kept
// as the preset scale by "Save".
#include "core/settings/typedfields.h"
#include "mainwindow/chart/mainchart.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace mainwindow {

class TVScaleXY : public QDialog {
    Q_OBJECT
public:
    explicit TVScaleXY(QWidget *parent = nullptr);
    ~TVScaleXY() override;

    QLineEdit *MXmin;
    QLineEdit *MXmax;
    QLineEdit *MYmin;
    QLineEdit *MYMax;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *SaveBtn;

    std::array<QString, 4> texts() const;
    void setTexts(const std::array<QString, 4> &texts);
    // The scale in use, shown: an edit that still shows its value keeps it, not the rounded text.
    void setScale(const GraphScale &scale);

    // "Save": the preset scale stored and shown; the dialog closes with Cancel.
    // OK and Save: four numbers a 4-byte float holds, each axis's minimum below its maximum; else
    // the first edit that holds no such number, or the end of an axis turned over, is refused
    // with its range. Taken: the scale as 4-byte floats.
    bool CheckTexts();
    void SaveBtnClick();
    const GraphScale &taken() const { return m_taken; }

private:
    GraphScale m_taken{};
    core::FieldTable m_fields{this};
};

extern TVScaleXY *VScaleXY;

// Runs the dialog on the main chart's axes and applies the ranges it closes with on OK.
void ShowGraphScale();

} // namespace mainwindow
