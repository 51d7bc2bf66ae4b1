/*
 * Builds the "Change Graph Scale" dialog. Its four edits are bound through a field table to
 * m_taken, a GraphScale copy indexed as X min, X max, Y min, Y max. ShowGraphScale loads the
 * current chart scale, runs the dialog modally and applies taken() only when it closes with OK.
 * OK's check is CheckTexts, which checks the edits and writes them into m_taken. Save does the
 * same check, stores the scale as the preset and closes with Cancel, so ShowGraphScale then
 * applies nothing.
 */
#include "mainwindow/tools/TVScaleXY.h"

#include "core/settings/typedfields.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace mainwindow {

// Nothing in the constructor sets this pointer; while it is null, ShowGraphScale builds a local
// dialog for each run.
TVScaleXY *VScaleXY = nullptr;

namespace {

QLineEdit *addEdit(QFormLayout *form, const QString &label, const QString &name)
{
    // Created without a parent: addRow places the edit in the group box.
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
}

} // namespace

TVScaleXY::TVScaleXY(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VScaleXY"));
    setWindowTitle(QStringLiteral("Change Graph Scale"));

    auto *xBox = new QGroupBox(QStringLiteral("X-Axis"));
    auto *xForm = new QFormLayout(xBox);
    MXmin = addEdit(xForm, QStringLiteral("Min"), QStringLiteral("MXmin"));
    MXmax = addEdit(xForm, QStringLiteral("Max"), QStringLiteral("MXmax"));
    auto *yBox = new QGroupBox(QStringLiteral("Y-Axis"));
    auto *yForm = new QFormLayout(yBox);
    MYmin = addEdit(yForm, QStringLiteral("Min"), QStringLiteral("MYmin"));
    MYMax = addEdit(yForm, QStringLiteral("Max"), QStringLiteral("MYMax"));

    OKBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    SaveBtn = new QPushButton(QStringLiteral("Save"));
    connect(OKBtn, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    // The bottom axis goes into 4-byte fields and each device's settings file; the left axis is
    // held to the same range.
    m_fields.add(MXmin, kit::FieldRule::Float(), m_taken[0])
        .add(MXmax, kit::FieldRule::Float(), m_taken[1])
        .ordered(MXmin, MXmax)
        .add(MYmin, kit::FieldRule::Float(), m_taken[2])
        .add(MYMax, kit::FieldRule::Float(), m_taken[3])
        .ordered(MYmin, MYMax);
    // OK is accepted only when CheckTexts passes, which also writes the four values into m_taken.
    platform::SetOkCheck(this, [this] { return CheckTexts(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(SaveBtn, &QPushButton::clicked, this, &TVScaleXY::SaveBtnClick);

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(xBox);
    boxes->addWidget(yBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(SaveBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
}

TVScaleXY::~TVScaleXY()
{
    if (VScaleXY == this)
        VScaleXY = nullptr;
}

std::array<QString, 4> TVScaleXY::texts() const
{
    // The order matches m_taken's indices: X min, X max, Y min, Y max.
    return {MXmin->text(), MXmax->text(), MYmin->text(), MYMax->text()};
}

void TVScaleXY::setTexts(const std::array<QString, 4> &texts)
{
    MXmin->setText(texts[0]);
    MXmax->setText(texts[1]);
    MYmin->setText(texts[2]);
    MYMax->setText(texts[3]);
}

void TVScaleXY::setScale(const GraphScale &scale)
{
    // m_taken is set before show(), because show() fills the edits from it.
    m_taken = scale;
    m_fields.show();
}

bool TVScaleXY::CheckTexts()
{
    // False when any edit is refused; the dialog then stays open.
    return m_fields.checkAndApply();
}

void TVScaleXY::SaveBtnClick()
{
    // A refused edit stores nothing and leaves the dialog open.
    if (!CheckTexts())
        return;
    // Stored and shown here; the caller's OK step must not run again.
    mainwindow::SaveGraphScale(m_taken);
    // Cancel makes ShowGraphScale return before ApplyGraphScale, so the chart is not changed a
    // second time.
    done(platform::mrCancel);
}

void ShowGraphScale()
{
    // Uses the registered dialog when there is one; otherwise a local dialog is built, which is
    // destroyed when the function returns.
    TVScaleXY *form = VScaleXY;
    std::unique_ptr<TVScaleXY> local;
    if (!form) {
        local = std::make_unique<TVScaleXY>();
        form = local.get();
    }
    form->setScale(mainwindow::CurrentGraphScale());
    if (platform::ShowModal(form, form->windowTitle()) != platform::mrOk)
        return;
    mainwindow::ApplyGraphScale(form->taken());
}

} // namespace mainwindow
