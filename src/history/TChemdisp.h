#pragma once
// The window "Concentration": one box per active channel with its concentration, refreshed once
// per display frame while scans come in, and the concentration log: one fixed-width record per
// active channel appended on request, with the date, the time and a sample comment. The log's name
// and the comment are kept in "chemsave.ini".
#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QString>
#include <QTime>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace history {

// The log's first line; the second is empty.
QString ChemLogHeading();
// One record: date, time, comment, concentration, unit, model file and channel name, each padded
// to its column (longer fields whole; the comment cut to 39 characters and a blank).
QString ChemLogRecord(const QDate &date, const QTime &time, const QString &comment, double concentration,
                      const QString &unit, const QString &modelFile, const QString &channelName);
// Records in the log: its lines less the heading's two; 0 when there is no log.
int CountChemRecords(const QString &fileName);
// The name with ".txt" added unless its extension is ".txt" in any case.
QString WithTxtExtension(const QString &fileName);

class TChemdisp : public QDialog {
public:
    explicit TChemdisp(QWidget *parent = nullptr);
    ~TChemdisp() override;

    QToolButton *btnSaveChem;  // "Save Concentration"
    QLineEdit *edtComments;    // "Sample name / comments:"
    QGroupBox *gbSave;
    QLineEdit *Edit1;          // the log's name and record count
    QPushButton *btnChangeFilename;  // "New Filename...."
    std::array<QGroupBox *, 8> GroupBox{};  // GroupBox1 .. GroupBox8
    std::array<QLabel *, 8> Label{};        // Label1 .. Label8

    // Boxes for the active channels, whose model files are loaded again.
    void ShowChemDisplay();
    // Each active channel's concentration, "%5.3f".
    void UpdateChemDisplay();
    void UpdateChemDisplayAtNextFrame();

    void ReadChemIniFile();
    void SaveChemIniFile();
    void FormShow();
    void FormClose();
    void btnSaveChemClick();
    void btnChangeFilenameClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFileName();
};

extern TChemdisp *Chemdisp;

} // namespace history
