#pragma once
// "Reference Product Color Table": the table in use as a grid with a colour swatch for each
// product. A click on a row number takes that product as the reference of the Color of Object
// form's active page; OK writes the grid back to the table.
#include "colour/producttable.h"

#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Grid;
struct GridDrawState;
} // namespace platform

namespace colour {

class Tcooreftableform : public QDialog {
    Q_OBJECT
public:
    explicit Tcooreftableform(QWidget *parent = nullptr);
    ~Tcooreftableform() override;

    static constexpr int ColProductID = 1;
    static constexpr int ColL = 2;
    static constexpr int ColA = 3;
    static constexpr int ColB = 4;
    static constexpr int ColColor = 5;

    QLabel *Label1;
    QLineEdit *Edit1;
    platform::Grid *AdvStringGrid1;
    QPushButton *okbtn;
    QPushButton *cancelbtn;
    QPushButton *Findbtn;

    // ProductTableFile into the grid; a missing file and each faulty line are told, and the
    // window opens all the same.
    void LoadProductColorTable();
    // One line into a row; error when its numbers could not all be read.
    void ParseProductColorLine(int row, const QString &line, bool &error);
    // Row numbers in the first column, the other columns sized to their contents plus 20 pixels.
    void NumberRowsAndSizeColumns();
    // The table file written from the grid.
    void SaveProductColorTable();

    void AdvStringGrid1GetCellColor(int row, int col, QBrush &brush, QFont &font);
    void AdvStringGrid1ClickCell(int row, int col);
    void okbtnClick();
    void cancelbtnClick();
    void FindbtnClick();

protected:
    // Escape is Cancel.
    void reject() override { cancelbtnClick(); }

private:
    // The lines that could not be read, by row, as they were read.
    std::vector<QString> m_faultyLines;
    QString m_loadedPath;  // the table the grid holds; empty when none was read
};

extern Tcooreftableform *cooreftableform;

} // namespace colour
