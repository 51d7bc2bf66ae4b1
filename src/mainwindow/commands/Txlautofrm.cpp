/*
 * Builds the Excel automation dialog from absolutely placed widgets: a two-choice mode group, an
 * export group with scan count and interval edits, a continuous group with a workbook name, and OK
 * and Cancel. Every show copies files::xlauto into the members and the mode, and the fields table
 * moves them into the edits. OK checks the fields and the workbook, then passes all four values to
 * files::ApplyExcelAutomation. FormCreate runs once from the constructor: it hides the spectrum
 * workbook row, shrinks the layout, then loads the settings.
 */
#include "mainwindow/commands/Txlautofrm.h"

#include "files/excelautomation.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "state/settingsfiles.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>
#include <utility>

namespace mainwindow {

Txlautofrm *xlautofrm = nullptr;

namespace {

// Given to platform::OpenFileDialog in its "description|pattern" form.
const QString kWorkbookFilter = QStringLiteral("Workbook (*.xls)|*.XLS");

// Returns the same pointer, so a widget can be created and named in one expression.
template <typename Widget>
Widget *named(Widget *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

Txlautofrm::Txlautofrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xlautofrm"));
    setWindowTitle(QStringLiteral("Excel Automation"));
    setFixedWidth(520);

    RadioGroup1 = named(new QGroupBox(QStringLiteral("Select Mode"), this), "RadioGroup1");
    RadioGroup1->setGeometry(8, 8, 504, 66);
    RadioGroup1Items = new QButtonGroup(this);
    const char *items[] = {"Export a fixed number of scans to Excel ",
                           "Continuously overwrite data to a fixed position in an existing workbook"};
    for (int i = 0; i < 2; ++i) {
        auto *item = new QRadioButton(QString::fromLatin1(items[i]), RadioGroup1);
        item->setGeometry(12, 18 + 22 * i, 484, 20);
        // Button ids 0 and 1 are the mode values that ItemIndex returns and ExcelMode stores.
        RadioGroup1Items->addButton(item, i);
    }
    // idClicked fires only on user clicks, so showSettings calls RadioGroup1Click itself after
    // setting the mode.
    connect(RadioGroup1Items, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });

    GroupBox1 = named(new QGroupBox(QStringLiteral("Export Mode"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 80, 504, 150);
    Label1 = named(new QLabel(QStringLiteral("Scans to log"), GroupBox1), "Label1");
    Label1->setGeometry(16, 26, 110, 20);
    Edit1 = named(new QLineEdit(GroupBox1), "Edit1");
    Edit1->setGeometry(140, 24, 90, 22);
    Label2 = named(new QLabel(QStringLiteral("Interval (sec.)"), GroupBox1), "Label2");
    Label2->setGeometry(16, 58, 110, 20);
    Edit2 = named(new QLineEdit(GroupBox1), "Edit2");
    Edit2->setGeometry(140, 56, 90, 22);
    lblZelk = named(new QLabel(QStringLiteral("Workbook"), GroupBox1), "lblZelk");
    lblZelk->setGeometry(16, 114, 110, 20);
    edtZelk = named(new QLineEdit(GroupBox1), "edtZelk");
    // Read-only: only btnZelkClick changes the text.
    edtZelk->setReadOnly(true);
    edtZelk->setToolTip(QStringLiteral("Name of Workbook to which F1 (View Spectrum) will be exported"));
    edtZelk->setGeometry(140, 112, 250, 22);
    btnZelk = named(new QPushButton(QStringLiteral("Select File"), GroupBox1), "btnZelk");
    btnZelk->setToolTip(QStringLiteral("Select Workbook to which F1 (View Spectrum) will be exported"));
    btnZelk->setGeometry(398, 110, 90, 26);
    connect(btnZelk, &QPushButton::clicked, this, [this] { btnZelkClick(); });

    GroupBox2 = named(new QGroupBox(QStringLiteral("Continuous Mode"), this), "GroupBox2");
    // Starts at y 190, inside the export group's designed span of 80 to 230. FormCreate shrinks
    // that group to 80 + 105 = 185, which ends just above it.
    GroupBox2->setGeometry(8, 190, 504, 52);
    Label3 = named(new QLabel(QStringLiteral("Workbook"), GroupBox2), "Label3");
    Label3->setGeometry(16, 22, 80, 20);
    Edit3 = named(new QLineEdit(GroupBox2), "Edit3");
    // Shows only the file name; the full path stays in m_workbook.
    Edit3->setReadOnly(true);
    Edit3->setGeometry(100, 20, 290, 22);
    Button3 = named(new QPushButton(QStringLiteral("Select File"), GroupBox2), "Button3");
    Button3->setGeometry(398, 18, 90, 26);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    // Plain buttons, not closing ones, so Button1Click runs the OK check itself.
    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    // Export mode enables the edits.
    fields.add(Edit1, kit::FieldRule::Whole(1, INT32_MAX), m_scans)
        .usedWhen([this] { return Edit1->isEnabled(); })
        .add(Edit2, kit::FieldRule::Whole(0, INT32_MAX), m_interval)
        .usedWhen([this] { return Edit2->isEnabled(); });
    // The workbook is checked only after the fields pass.
    platform::SetOkCheck(this, [this] { return fields.check() && CheckWorkbook(); });

    if (!xlautofrm)
        xlautofrm = this;
    // Settings that cannot be read are reported; the form exists all the same.
    platform::RunHandler([this] { FormCreate(); });
}

Txlautofrm::~Txlautofrm()
{
    if (xlautofrm == this)
        xlautofrm = nullptr;
}

void Txlautofrm::showEvent(QShowEvent *event)
{
    // A text refused before a Cancel is not the setting in use.
    showSettings();
    QDialog::showEvent(event);
}

void Txlautofrm::showSettings()
{
    m_workbook = files::xlauto.ContinuousWorkbook;
    SetItemIndex(files::xlauto.ExcelMode);
    m_scans = files::xlauto.ScansToLog;
    m_interval = files::xlauto.ExcelInterval;
    fields.show();
    RadioGroup1Click();
}

int Txlautofrm::ItemIndex() const
{
    // Returns -1 when no mode is checked.
    return RadioGroup1Items->checkedId();
}

void Txlautofrm::SetItemIndex(int index)
{
    // An index with no button leaves the current choice checked.
    if (QAbstractButton *item = RadioGroup1Items->button(index))
        item->setChecked(true);
}

void Txlautofrm::FormCreate()
{
    // The form is whole whatever its settings file holds: one that cannot be read is told, and
    // the form shows the settings in use.
    lblZelk->hide();
    edtZelk->hide();
    btnZelk->hide();
    GroupBox1->resize(GroupBox1->width(), 105);
    Button1->setGeometry(170, 250, 80, 26);
    Button2->setGeometry(270, 250, 80, 26);
    setFixedHeight(320);
    // Set up before showSettings reads files::xlauto.
    files::InitExcelAutomation();
    showSettings();
}

void Txlautofrm::RadioGroup1Click()
{
    // Any mode other than 0, including -1, enables the continuous widgets, but Edit3 is filled
    // only for mode 1.
    const bool exportMode = ItemIndex() == 0;
    for (QWidget *w : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Label1),
                       static_cast<QWidget *>(Label2)})
        w->setEnabled(exportMode);
    for (QWidget *w : {static_cast<QWidget *>(Button3), static_cast<QWidget *>(Edit3), static_cast<QWidget *>(Label3)})
        w->setEnabled(!exportMode);
    if (ItemIndex() == 1)
        Edit3->setText(files::WorkbookShown(m_workbook));
}

bool Txlautofrm::CheckWorkbook()
{
    // Export mode always passes. In continuous mode a workbook that does not exist gives a message
    // and moves focus to its Select File button.
    if (ItemIndex() != 1 || files::WorkbookExists(m_workbook))
        return true;
    platform::ShowMessage(QStringLiteral("Please select a workbook !"));
    Button3->setFocus(Qt::OtherFocusReason);
    return false;
}

void Txlautofrm::Button1Click()
{
    // Repeats the check registered with SetOkCheck, because this button does not close through it.
    if (!platform::OkCheckPasses(this))
        return;
    fields.apply();
    // The edits continuous mode left out show the settings in use.
    fields.show();
    const core::UserSave userSave;
    // A -1 mode, with nothing checked, is passed on as 0, export.
    files::ApplyExcelAutomation(static_cast<uint8_t>(std::max(ItemIndex(), 0)), m_scans, m_interval, m_workbook);
    close();
}

void Txlautofrm::Button2Click()
{
    // Nothing is kept; the next show reloads the edits from files::xlauto.
    close();
}

void Txlautofrm::Button3Click()
{
    // An empty result means the dialog was cancelled, and the previous workbook stays.
    const QString chosen = platform::OpenFileDialog({}, {}, kWorkbookFilter);
    if (chosen.isEmpty())
        return;
    m_workbook = chosen;
    Edit3->setText(QFileInfo(chosen).fileName());
}

void Txlautofrm::btnZelkClick()
{
    const QString chosen = platform::OpenFileDialog({}, {}, kWorkbookFilter);
    if (chosen.isEmpty())
        return;
    // Written straight into files::xlauto, without waiting for OK; Cancel does not undo it.
    files::xlauto.SpectrumWorkbook = chosen;
    edtZelk->setText(QFileInfo(chosen).fileName());
}

} // namespace mainwindow
