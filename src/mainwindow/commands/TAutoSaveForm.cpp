/*
 * Builds the fixed-size autosave progress window: a heading, a name label and a count label for
 * each channel, and an Abort button. The counts come from the shared window model. The constructor
 * connects applyCount to the model's changed signal, and applyCount copies the caption of the
 * matching "AutoSaveForm." element into its count label. Each show runs FormShow, which writes
 * AutoSaveNumber into the count elements and lays out either one count for a multichannel run or
 * one row per active channel. The first instance becomes AutoSaveForm and hooks HideAutoSaveForm
 * to hide itself.
 */
#include "mainwindow/commands/TAutoSaveForm.h"

#include "core/acquisition/autosave.h"
#include "core/acquisition/scanprocessing.h"
#include "core/acquisition/startstop.h"
#include "platform/application.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace mainwindow {

TAutoSaveForm *AutoSaveForm = nullptr;

using core::global;

namespace {

constexpr int kRowTop = 24;
constexpr int kRowPitch = 20;
// Used as the initial count text, and whenever a count element is missing or has an empty caption.
const QString kDesignCount = QStringLiteral("100");

} // namespace

TAutoSaveForm::TAutoSaveForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AutoSaveForm"));
    setWindowTitle(QStringLiteral("AutoSave Spectra periodically"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Rows start at 24 and step 20, and 44 is left for the button. For eight channels that is 24 +
    // 160 + 44 = 228 pixels high.
    setFixedSize(340, kRowTop + core::MaxChannels * kRowPitch + 44);

    Label1 = new QLabel(QStringLiteral("Number of Scans to Save:"), this);
    Label1->setObjectName(ui::Label1);
    Label1->adjustSize();
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        const int top = kRowTop + ch * kRowPitch;
        auto *name = new QLabel(QStringLiteral("For Chan%1").arg(ch + 1), this);
        // Channel 0 gets Label3, channel 1 gets Label4, and so on.
        name->setObjectName(QStringLiteral("Label%1").arg(3 + ch));
        name->setGeometry(Label1Design.x(), top, 220, kRowPitch);
        NameLabels[ch] = name;
        auto *count = new QLabel(kDesignCount, this);
        // The object name is the element name after the first dot, so "AutoSaveForm.Label2" gives
        // "Label2".
        count->setObjectName(core::AutoSaveCountLabel(ch).section(QLatin1Char('.'), 1));
        count->setGeometry(Label2Design.x(), top, 70, kRowPitch);
        CountLabels[ch] = count;
    }
    Label1->move(Label1Design);
    CountLabels[0]->move(Label2Design);

    btnAbort = new QPushButton(QStringLiteral("Abort"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    // Centred horizontally, 10 pixels below the last channel row.
    btnAbort->setGeometry((width() - 75) / 2, kRowTop + core::MaxChannels * kRowPitch + 10, 75, 25);
    connect(btnAbort, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { btnAbortClick(); }); });

    // Every model change arrives here, and applyCount filters by name itself.
    connect(&core::MainUi(), &core::WindowModel::changed, this, &TAutoSaveForm::applyCount);
    // Loads captions already in the model, since the signal only reports later changes.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        applyCount(core::AutoSaveCountLabel(ch));

    // With no primary screen the window keeps the position Qt gives it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    if (!AutoSaveForm) {
        AutoSaveForm = this;
        m_hooks.install(&core::Hooks::HideAutoSaveForm, [this] { hide(); });
    }
}

TAutoSaveForm::~TAutoSaveForm()
{
    if (AutoSaveForm == this)
        AutoSaveForm = nullptr;
}

void TAutoSaveForm::applyCount(const QString &name)
{
    // A cheap prefix test, run before comparing against each channel's element name.
    if (!name.startsWith(QLatin1String("AutoSaveForm.")))
        return;
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        if (name != core::AutoSaveCountLabel(ch))
            continue;
        const QString caption = core::MainUi().contains(name) ? core::MainUi().caption(name) : QString();
        CountLabels[ch]->setText(caption.isEmpty() ? kDesignCount : caption);
        // The label was created 70 pixels wide, so it is resized to fit longer counts.
        CountLabels[ch]->adjustSize();
    }
}

void TAutoSaveForm::showEvent(QShowEvent *event)
{
    // FormShow runs again on every show, after the base handling.
    QDialog::showEvent(event);
    FormShow();
}

void TAutoSaveForm::FormShow()
{
    const core::Global &g = global;
    const QString number = QString::number(g.AutoSaveNumber);
    if (core::MultichannelNamePrepared()) {
        // One count for the whole run, at the top right.
        Label1->move(Label1Multichannel);
        Label1->show();
        CountLabels[0]->move(Label2Multichannel);
        CountLabels[0]->show();
        // Only element 0 gets the number, because the other channels' rows are hidden.
        core::MainUi().setCaption(core::AutoSaveCountLabel(0), number);
        NameLabels[0]->hide();
        for (int ch = 1; ch < core::MaxChannels; ++ch) {
            NameLabels[ch]->hide();
            CountLabels[ch]->hide();
        }
        btnAbort->show();
        return;
    }
    // Restores the design positions, in case an earlier show used the multichannel layout.
    Label1->move(Label1Design);
    CountLabels[0]->move(Label2Design);
    Label1->show();
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        // Inactive channels hide both of their labels, and their captions are left unchanged.
        const bool shown = core::ChannelIsActive(ch);
        NameLabels[ch]->setVisible(shown);
        CountLabels[ch]->setVisible(shown);
        if (!shown)
            continue;
        NameLabels[ch]->setText(QStringLiteral("For ") + core::DeviceFriendlyName(ch) + QStringLiteral(":"));
        // Every active channel starts from the same count, AutoSaveNumber.
        core::MainUi().setCaption(core::AutoSaveCountLabel(ch), number);
    }
}

void TAutoSaveForm::btnAbortClick()
{
    core::AbortAutoSave();
}

} // namespace mainwindow
