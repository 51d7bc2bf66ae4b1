#pragma once
// "Add/edit description table": the three tables of the LCh description database in one grid,
// one table at a time; the description files are backed up when editing starts, so that Cancel
// can put them back.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Grid;
class RadioGroup;
} // namespace platform

namespace colour {

class TLCHForm : public QDialog {
    Q_OBJECT
public:
    explicit TLCHForm(QWidget *parent = nullptr);
    ~TLCHForm() override;

    static constexpr int ColDescription = 0;
    static constexpr int ColMin = 1;
    static constexpr int ColMax = 2;
    static constexpr int MaxRows = 99;

    QLabel *Label1;
    QLineEdit *Edit1;
    platform::RadioGroup *RadioGroup1;
    platform::Grid *StringGrid1;
    QPushButton *InsertBtn;
    QPushButton *copybtn;
    QPushButton *Deletebtn;
    QPushButton *okbtn;
    QPushButton *cancelbtn;

    // Rows 1 .. LchRowCount are in use; the grid has a spare row after them (none at 99).
    int LchRowCount = 0;

    // Backups of the description files, the chosen table in the grid, the window shown.
    void StartEditing(int kind);
    // The table's headers ("L min", "L max", ...), and the table they show.
    void SetHeaders(int kind);
    int ShownKind() const;

    void LoadLchGridTable(int kind);
    void ParseLchGridLine(int row, const QString &line, bool &error);
    void SaveLchGridTable(int kind);

    // Typing into row: a row beyond those in use becomes the last in use.
    void StringGrid1GetEditText(int row);
    void RadioGroup1Click();
    void InsertBtnClick();
    void copybtnClick();
    void DeletebtnClick();
    void okbtnClick();
    void cancelbtnClick();

    // The data directory's "tempL.bak", "tempC.bak", "tempH.bak".
    static QString BackupFile(int kind);

protected:
    void reject() override { cancelbtnClick(); }

private:
    void setRowCount(int rows);
    void moveRows(int from, int to, int by);
    void clearRow(int row);
    int currentDataRow() const;

    bool m_filling = false;
};

extern TLCHForm *LCHForm;

} // namespace colour
