/*
 * A folder-and-file picker dialog with no layout: SetUpAsFileNameDialog places every widget by
 * fixed geometry. SetDirectory is the single place where the shown folder changes. It normalises
 * the path into m_directory, points the drive box at it and refills both lists. A double click in
 * the directory list and a user choice in the drive box both lead back to SetDirectory. Each
 * directory item keeps its full path in Qt::UserRole, so moving up or down the tree needs no path
 * arithmetic. The first instance built registers itself in the global FileCtrls, and its
 * destructor clears that entry again.
 */
#include "colour/TFileCtrls.h"

#include "colour/formparts.h"
#include "files/commentfiles.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>

namespace colour {

// Set only by the first TFileCtrls built, and reset to null only by that same instance's
// destructor.
TFileCtrls *FileCtrls = nullptr;

TFileCtrls::TFileCtrls(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileCtrls"));
    setWindowTitle(QStringLiteral("New Experiment"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(275, 412);

    Title = named(new QLabel(this), "Title");
    Label2 = named(new QLabel(this), "Label2");
    FileEdit = named(new QLineEdit(this), "FileEdit");
    Label3 = named(new QLabel(QStringLiteral("&Directories:"), this), "Label3");
    PathLabel = named(new QLabel(this), "PathLabel");
    DirectoryListBox1 = named(new QListWidget(this), "DirectoryListBox1");
    DriveComboBox1 = named(new QComboBox(this), "DriveComboBox1");
    FileListBox1 = named(new QListWidget(this), "FileListBox1");
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    preciselabel = named(new QLabel(QStringLiteral("Precision factor:"), this), "preciselabel");
    editprecise = named(new QLineEdit(this), "editprecise");
    editexpOK = named(new QPushButton(QStringLiteral("OK"), this), "editexpOK");
    EditExpCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "EditExpCancel");
    editexpOK->setDefault(true);
    Label3->setBuddy(DirectoryListBox1);

    // One drive-box entry per mounted volume that is valid and ready, listed by its root path;
    // SetDirectory matches the shown folder against these texts.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            DriveComboBox1->addItem(volume.rootPath());

    connect(editexpOK, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(EditExpCancel, &QPushButton::clicked, this, &TFileCtrls::EditExpCancelClick);
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { DirectoryListBox1DoubleClick(DirectoryListBox1->row(item)); });
    // QComboBox::activated fires only on a user choice, so the setCurrentIndex call inside
    // SetDirectory cannot re-enter it.
    connect(DriveComboBox1, &QComboBox::activated, this, &TFileCtrls::DriveComboBox1Change);
    connect(FileListBox1, &QListWidget::itemSelectionChanged, this, &TFileCtrls::FileListBox1Click);

    if (!FileCtrls)
        FileCtrls = this;
}

TFileCtrls::~TFileCtrls()
{
    if (FileCtrls == this)
        FileCtrls = nullptr;
}

void TFileCtrls::SetUpAsFileNameDialog(const QString &prompt, const QString &name, const QString &directory)
{
    setWindowTitle(QStringLiteral("Enter new Filename"));
    resize(275, 412);
    Label2->setText(prompt);
    Label2->setGeometry(12, 6, 189, 17);
    FileEdit->setGeometry(12, 25, 189, 24);
    FileEdit->setReadOnly(false);
    FileEdit->setText(name);
    Label3->setGeometry(12, 72, 80, 17);
    PathLabel->setGeometry(96, 72, 170, 17);
    DirectoryListBox1->setGeometry(12, 92, 189, 170);
    DriveComboBox1->setGeometry(12, 272, 189, 24);
    editexpOK->setGeometry(12, 328, 90, 28);
    EditExpCancel->setGeometry(120, 328, 90, 28);
    for (QWidget *w : std::initializer_list<QWidget *>{FileListBox1, Title, preciselabel, editprecise})
        w->hide();
    SetDirectory(directory);
    FocusFileName();
}

void TFileCtrls::FocusFileName()
{
    FileEdit->setFocus();
    FileEdit->selectAll();
}

void TFileCtrls::SetDirectory(const QString &directory)
{
    // cleanPath drops any trailing slash, so exactly one '/' ends up at the end: "/data/x/" and
    // "/data/x" both become "/data/x/", and "/" stays "/".
    QString dir = QDir::cleanPath(QDir(directory).absolutePath());
    if (!dir.endsWith(u'/'))
        dir += u'/';
    m_directory = dir;
    PathLabel->setText(m_directory);
    PathLabel->setToolTip(m_directory);
    // Every drive root that is a prefix of the folder selects its item, so the last match in list
    // order wins; a "/" root matches every path.
    for (int i = 0; i < DriveComboBox1->count(); ++i)
        if (m_directory.startsWith(DriveComboBox1->itemText(i)))
            DriveComboBox1->setCurrentIndex(i);
    fillDirectories();
    fillFiles();
}

// The path's folders from the root down, then the folders inside it.
void TFileCtrls::fillDirectories()
{
    DirectoryListBox1->clear();
    const auto add = [this](const QString &text, const QString &path) {
        auto *item = new QListWidgetItem(text, DirectoryListBox1);
        item->setData(Qt::UserRole, path);
    };
    // A tree built from the path: "/" first, then each component two spaces deeper. For "/home/u/"
    // that gives "/", "  home" (path "/home/"), "    u" (path "/home/u/"). The folders inside it
    // follow one level deeper.
    const QStringList parts = m_directory.split(u'/', Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    add(path, path);
    QString indent = QStringLiteral("  ");
    for (const QString &part : parts) {
        path += part + u'/';
        add(indent + part, path);
        indent += QStringLiteral("  ");
    }
    // The last path component, the folder itself, becomes current before its subfolders are
    // appended below it.
    DirectoryListBox1->setCurrentRow(DirectoryListBox1->count() - 1);
    for (const QString &sub : QDir(m_directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(indent + sub, m_directory + sub + u'/');
}

void TFileCtrls::fillFiles()
{
    FileListBox1->clear();
    // Only "*.kon" files are listed, sorted by name; the list is rebuilt on every SetDirectory.
    FileListBox1->addItems(QDir(m_directory).entryList({QStringLiteral("*.kon")}, QDir::Files, QDir::Name));
}

void TFileCtrls::DirectoryListBox1DoubleClick(int row)
{
    if (QListWidgetItem *item = DirectoryListBox1->item(row))
        SetDirectory(item->data(Qt::UserRole).toString());
}

void TFileCtrls::DriveComboBox1Change()
{
    SetDirectory(DriveComboBox1->currentText());
}

void TFileCtrls::EditExpCancelClick()
{
    done(platform::mrCancel);
}

// A selected spectrum file's comment into the name edit.
void TFileCtrls::FileListBox1Click()
{
    FileEdit->clear();
    // The name edit is cleared first, so a selection with no matching spectrum extension leaves it
    // empty; when several selected items match, the last one's comment stays.
    for (const QListWidgetItem *item : FileListBox1->selectedItems()) {
        const QString name = m_directory + item->text();
        const QString extension = name.right(4).toLower();
        for (const char *spectrum : {".roh", ".abs", ".trm", ".irr"})
            if (extension == QLatin1String(spectrum))
                FileEdit->setText(files::ReadCommentText(files::CommentFileName(name)));
    }
}

} // namespace colour
