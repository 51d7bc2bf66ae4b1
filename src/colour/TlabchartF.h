#pragma once
// The L*a*b* chart: the live colour of one channel's scans, as values, differences to the
// reference colour, two colour panels and a dot on the a*b* plane. Every setting is read from the
// Color of Object form's controls when it is used.
#include "colour/labchart.h"
#include "colour/labplane.h"

#include <QByteArray>
#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QToolButton;

namespace colour {

class TlabchartF : public QDialog {
    Q_OBJECT
public:
    explicit TlabchartF(QWidget *parent = nullptr);
    ~TlabchartF() override;

    QWidget *Paintab;  // the a*b* plane
    QLabel *LRef, *aRef, *bRef, *PIDLabel;
    QLabel *LSample, *aSample, *bSample, *CSample, *Hsample;
    QLabel *dL, *da, *db, *dE;
    QLabel *Xsample, *Ysample, *Zsample;
    QLabel *Channel, *Illuminant, *observer, *OutputFileName;
    QLabel *lblSaturated;
    QLabel *MeasPanel;
    QLabel *Refpanel;
    std::array<QLabel *, 4> Markers{};  // Panel1 "-b", Panel2 "-a", Panel3 "+b", Panel4 "+a"

    QToolButton *Exitbtn;
    QToolButton *ToolButton3;  // "Save White Reference"
    QToolButton *ToolButton4;  // "Save Dark"
    QToolButton *ToolButton7;  // "Save as Reference Color"
    QToolButton *btnSelectRef;
    QToolButton *savecolorbtn;
    QToolButton *SpeedButton1;
    QToolButton *Savebtn;
    QToolButton *Appendbutton;
    QToolButton *openLCH, *NewLCH, *EditLCH;
    QToolButton *SaveRTFbtn;

    // The window set up for the form's channel and shown, the colour channel armed alone.
    void StartLabChart();
    // One scan of the colour channel.
    void UpdateLabChart();
    // The current scan's colour to the plane at once, and to the labels and panels at the next
    // frame.
    void PaintLabChart();

    void ExitbtnClick();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton7Click();

    // Results and reports.
    void savecolorbtnClick();
    void SavebtnClick();
    void AppendbuttonClick();
    void FormKeyPress(QChar key);
    void btnSelectRefClick();
    void SpeedButton1Click();
    void SaveRTFbtnClick();
    // The LCh description database.
    void openLCHClick();
    void NewLCHClick();
    void EditLCHClick();

    // The comment line of key A: pending until the comments window is confirmed or cancelled.
    bool CommentPending() const { return m_commentPending; }
    uint32_t CommentDeadline() const { return m_commentDeadline; }
    void EndPendingComment();

    // JPEG pictures of this window and of the product table window (the table in use loaded into
    // it first), made in memory.
    QByteArray SaveLabChartImage();
    static QByteArray SaveRefTableImage();

    const LabPlane &plane() const { return m_plane; }
    // L*, C and H of the colour last computed.
    std::array<float, 3> LastColorLCH{};

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    // Escape closes the window only as a close does.
    void reject() override;

private:
    void showColour();
    void showReferenceTextColour(double L);
    bool mayClose();

    LabPlane m_plane;
    LabColour m_colour;
    double m_aPrevious = 0;
    double m_bPrevious = 0;
    bool m_commentPending = false;
    uint32_t m_commentStart = 0;
    uint32_t m_commentDeadline = 0;
};

extern TlabchartF *labchartF;

} // namespace colour
