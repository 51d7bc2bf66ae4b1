/*
 * Builds an always-on-top window holding a read-only text memo that fills it edge to edge. The
 * first instance becomes satlogF and hooks ShowSaturationLog, whose bool argument shows or hides
 * the window.
 */
#include "mainwindow/commands/TsatlogF.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mainwindow {

TsatlogF *satlogF = nullptr;

TsatlogF::TsatlogF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("satlogF"));
    setWindowTitle(QStringLiteral("Log Saturation"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The scroll bar is always shown, so the text width does not jump once the log outgrows the
    // view.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    // Zero margins, so the memo covers the whole dialog.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(400, 300);
    if (!satlogF) {
        satlogF = this;
        m_hooks.install(&core::Hooks::ShowSaturationLog, [this](bool show) { setVisible(show); });
    }
}

TsatlogF::~TsatlogF()
{
    if (satlogF == this)
        satlogF = nullptr;
}

} // namespace mainwindow
