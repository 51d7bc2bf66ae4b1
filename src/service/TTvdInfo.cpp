/*
 * Builds the "TvdInfo" dialog: four caption labels, a scrolling memo capped at `MemoMaxLength`
 * characters, and a list of six checkable production steps that start unchecked. The first
 * instance built registers itself as `TvdInfo`, and its destructor clears that pointer again.
 * Showing the window from code runs `FormShow` through `platform::RunHandler`. Closing it runs
 * `FormClose` the same way, before Qt's own close handling. Together they tie the window to the
 * main window's lamp-line menu while it is open.
 */
#include "service/TTvdInfo.h"

#include "mainwindow/chart/lampoverlays.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "service/benchinfo.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace service {

TTvdInfo *TvdInfo = nullptr;

TTvdInfo::TTvdInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TvdInfo"));
    setWindowTitle(QStringLiteral("TvdInfo"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const auto label = [this](const char *name, const char *caption) {
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblTvdserial = label("lblTvdserial", "Serienr:");
    lblTvdorder = label("lblTvdorder", "Ordernr:");
    lblTvdLeverweek = label("lblTvdLeverweek", "Leverwk:");
    lblTvdPlatForm = label("lblTvdPlatForm", "Platform:");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TvdCheckList = new QListWidget(this);
    TvdCheckList->setObjectName(QStringLiteral("TvdCheckList"));
    for (const char *item : {"Bank gebouwd", "Bank afgeregeld", "Eerste Koude Test", "Warmte Test",
                             "Tweede Koude Test", "Klaar"}) {
        auto *row = new QListWidgetItem(QString::fromUtf8(item), TvdCheckList);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }

    auto *labels = new QGridLayout;
    labels->addWidget(lblTvdserial, 0, 0);
    labels->addWidget(lblTvdorder, 0, 1);
    labels->addWidget(lblTvdLeverweek, 1, 0);
    labels->addWidget(lblTvdPlatForm, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(Memo1, 1);
    layout->addWidget(TvdCheckList);
    resize(290, 420);

    // The memo holds at most MemoMaxLength characters.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo1->toPlainText();
        if (text.size() <= MemoMaxLength)
            return;
        // Blocks `textChanged` while the text is cut back, so that `setPlainText` does not call
        // this lambda again. For example, a 20 005-character paste is cut to the first 20 000
        // characters.
        const QSignalBlocker block(Memo1);
        Memo1->setPlainText(text.left(MemoMaxLength));
        Memo1->moveCursor(QTextCursor::End);
    });

    // Only the first instance becomes the global window; later ones leave the pointer as it is.
    if (!TvdInfo)
        TvdInfo = this;
}

TTvdInfo::~TTvdInfo()
{
    // Clears the global only when it still points here, so a second instance's destruction cannot
    // drop the first.
    if (TvdInfo == this)
        TvdInfo = nullptr;
}

void TTvdInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, so
    // `FormShow` runs only when the application itself shows the dialog.
    if (!event->spontaneous())
        platform::RunHandler([this] { FormShow(); });
}

void TTvdInfo::closeEvent(QCloseEvent *event)
{
    platform::RunHandler([this] { FormClose(); });
    QDialog::closeEvent(event);
}

void TTvdInfo::FormShow()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - 296, y());
    core::MainUi().setEnabled(ui::loadlit, true);
}

void TTvdInfo::FormClose()
{
    const QString text = Memo1->toPlainText();
    // An empty memo saves an empty list. Splitting an empty string would give one empty line
    // instead.
    SaveBenchMemo(text.isEmpty() ? QStringList() : text.split(u'\n'));
    const mainwindow::ApplicationEntries none;
    // Without `Form1` the overlays are toggled against an empty set of entries.
    const mainwindow::ApplicationEntries &entries = mainwindow::Form1 ? mainwindow::Form1->entries() : none;
    // Each overlay's command switches it off while its item is checked.
    if (core::MainUi().checked(ui::Cal1))
        mainwindow::ToggleLampOverlay(mainwindow::LampOverlay::Cal, entries);
    if (core::MainUi().checked(ui::Neon1))
        mainwindow::ToggleLampOverlay(mainwindow::LampOverlay::Neon, entries);
}

} // namespace service
