#pragma once
// "New Experiment": a name edit with a drive box and a directory list, used as the dialog in
// which a new file's name is typed. Its file list and precision factor stay hidden.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace colour {

class TFileCtrls : public QDialog {
    Q_OBJECT
public:
    explicit TFileCtrls(QWidget *parent = nullptr);
    ~TFileCtrls() override;

    QLabel *Title;
    QLabel *Label2;
    QLineEdit *FileEdit;
    QLabel *Label3;  // "&Directories:"
    QLabel *PathLabel;
    QListWidget *DirectoryListBox1;
    QComboBox *DriveComboBox1;
    QListWidget *FileListBox1;  // "*.kon"
    QLabel *preciselabel;
    QLineEdit *editprecise;
    QPushButton *editexpOK;
    QPushButton *EditExpCancel;

    // Set up as the file-name dialog: caption "Enter new Filename", the prompt above the name
    // edit, the directory shown.
    void SetUpAsFileNameDialog(const QString &prompt, const QString &name, const QString &directory);
    // The directory the list shows, with a trailing '/'.
    QString Directory() const { return m_directory; }
    void SetDirectory(const QString &directory);

    // The keyboard in the name edit, its text selected.
    void FocusFileName();

    void EditExpCancelClick();
    void FileListBox1Click();

private:
    void fillDirectories();
    void fillFiles();
    void DirectoryListBox1DoubleClick(int row);
    void DriveComboBox1Change();

    QString m_directory;
};

extern TFileCtrls *FileCtrls;

} // namespace colour
