#pragma once
// The about box: created when Help, "&About" needs it and freed when it closes.
#include <QDialog>
#include <QImage>
#include <QPalette>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace mainwindow {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Left edges of the column headings over the list's fixed-pitch columns.
    static constexpr int HeadingLefts[4] = {28, 106, 232, 351};

    QLabel *Image1;
    QLabel *SKUName;
    QLabel *Version;
    QLabel *Notice;
    QLabel *Label1;
    QLabel *Serialnum;
    QLabel *lblDetector;
    QLabel *lblFirmwareVersion;
    QLabel *lbl_FPGA;
    QListWidget *ListBox1;
    QLabel *lblDLLversion;
    QFrame *Bevel1;
    QLabel *OS;
    QLabel *PhysMem;
    QPushButton *OKButton;

    void ShowSystemInfo();
    void ShowOSVersion();
};

// The logo drawn in white, silver and grey, those three taken from the palette: button
// highlight, button face and button shadow.
QImage AboutLogo(const QSize &size, const QPalette &palette);

} // namespace mainwindow
