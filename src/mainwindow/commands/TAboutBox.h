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

    // The characters of a list line at which its columns start: a nine-character serial number,
    // the detector in 16, the firmware version in 15, each followed by two blanks, then the FPGA.
    static constexpr int ColumnChars[4] = {0, 11, 29, 46};
    // Where the text of the list's lines starts, in the box.
    int listTextLeft() const;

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

private:
    void placeHeadings();
};

// The logo drawn in white, silver and grey, those three taken from the palette: button
// highlight, button face and button shadow.
QImage AboutLogo(const QSize &size, const QPalette &palette);

} // namespace mainwindow
