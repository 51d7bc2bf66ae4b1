#pragma once
// The "Line Editor": colour, width and style of one curve's pen, with the styles "lines.ini"
// keeps (solid, dash, dot, dash-dot, dash-dot-dot, small dots).
#include "state/global.h"

#include <QDialog>

class QColorDialog;
class QComboBox;
class QSpinBox;

namespace mainwindow {

class TLineEditor : public QDialog {
    Q_OBJECT
public:
    explicit TLineEditor(QWidget *parent = nullptr);

    core::Global::ChartSeriesLine line() const;
    void setLine(const core::Global::ChartSeriesLine &line);

    QColorDialog *ColorPicker = nullptr;
    QSpinBox *WidthEdit = nullptr;
    QComboBox *StyleBox = nullptr;

private:
    core::Global::ChartSeriesLine m_line; // as set: small dots keep the style beneath them
};

} // namespace mainwindow
