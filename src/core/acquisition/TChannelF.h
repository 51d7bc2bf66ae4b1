#pragma once
// The dialog "Active Channels": one check box per channel choosing which channels take part in
// the display and processing, without touching the devices. It has no Cancel and no close box.
#include "state/global.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QPushButton;

namespace core {

// Heights of the dialog for that many channels.
struct ChannelFLayout {
    int bevelHeight;
    int okTop;
    int formHeight;
};
ChannelFLayout ChannelFLayoutFor(int channels);

class TChannelF : public QDialog {
    Q_OBJECT
public:
    explicit TChannelF(QWidget *parent = nullptr);
    ~TChannelF() override;

    QFrame *Bevel1;
    QCheckBox *CbMaster;
    QCheckBox *CbSlave1;
    QCheckBox *CbSlave2;
    QCheckBox *CbSlave3;
    QCheckBox *CbSlave4;
    QCheckBox *CbSlave5;
    QCheckBox *CbSlave6;
    QCheckBox *CbSlave7;
    QPushButton *okbtn;

    // CbMaster, CbSlave1 .. CbSlave7.
    PerChannel<QCheckBox *> boxes() const;

public slots:
    // The dialog always ends with OK.
    void reject() override {}
};

extern TChannelF *ChannelF;

// Runs the dialog and applies it: the channels' active flags, the Subtract Saved Dark check,
// the displayed pixels fitted to the common range when the selection changed; then the peak
// tracer and the window follow.
void SelectActiveChannels();

} // namespace core
