/*
 * Dialog that shows and edits the default acceptance criteria for the detector of the first global
 * device configuration. The constructor builds a read-only detector field and eight criteria
 * edits, wires OK and Cancel to done() with the platform's modal results, and registers the first
 * instance in the global DetectorDefaultsF pointer. FormShow fills the edits from the table loaded
 * for the defaults dialog, and values() reads them back in the same fixed order for
 * CriteriaFromTexts.
 */
#include "service/TDetectorDefaultsF.h"

#include "platform/dialogs.h"
#include "state/global.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace service {

// Points at the first dialog constructed; the destructor resets it only when that same dialog is
// destroyed.
TDetectorDefaultsF *DetectorDefaultsF = nullptr;

namespace {

QLineEdit *criteriaEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

TDetectorDefaultsF::TDetectorDefaultsF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DetectorDefaultsF"));
    setWindowTitle(QStringLiteral("Detector Default Criteria"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Edit1 = criteriaEdit(this, "Edit1");
    Edit1->setReadOnly(true);
    edtCMaxNoise = criteriaEdit(this, "edtCMaxNoise");
    edtCavgNoise = criteriaEdit(this, "edtCavgNoise");
    edtAllowedHotPix = criteriaEdit(this, "edtAllowedHotPix");
    edtHotPixFactor = criteriaEdit(this, "edtHotPixFactor");
    edtCPRNU = criteriaEdit(this, "edtCPRNU");
    edtCavgPRNU = criteriaEdit(this, "edtCavgPRNU");
    edtCMinSN = criteriaEdit(this, "edtCMinSN");
    edtCAvgSN = criteriaEdit(this, "edtCAvgSN");
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Detector"), Edit1);
    form->addRow(QStringLiteral("Max. dark noise"), edtCMaxNoise);
    form->addRow(QStringLiteral("Avg. dark noise"), edtCavgNoise);
    form->addRow(QStringLiteral("Allowed hot pixels"), edtAllowedHotPix);
    form->addRow(QStringLiteral("Hot pixel factor (std. dev.)"), edtHotPixFactor);
    form->addRow(QStringLiteral("Max. PRNU [%]"), edtCPRNU);
    form->addRow(QStringLiteral("Avg. PRNU [%]"), edtCavgPRNU);
    form->addRow(QStringLiteral("Min. S/N"), edtCMinSN);
    form->addRow(QStringLiteral("Avg. S/N"), edtCAvgSN);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });

    // Later dialogs leave an existing registration in place, so the global keeps pointing at the
    // first one.
    if (!DetectorDefaultsF)
        DetectorDefaultsF = this;
}

TDetectorDefaultsF::~TDetectorDefaultsF()
{
    if (DetectorDefaultsF == this)
        DetectorDefaultsF = nullptr;
}

// FormShow and values() both rely on this order, so reordering it changes which criterion each
// field shows and returns.
std::array<QLineEdit *, 8> TDetectorDefaultsF::criteriaEdits() const
{
    return {edtCMaxNoise, edtCavgNoise, edtAllowedHotPix, edtHotPixFactor, edtCPRNU, edtCavgPRNU, edtCMinSN, edtCAvgSN};
}

void TDetectorDefaultsF::FormShow()
{
    const core::DeviceConfig &d = core::global.DeviceConfigs[0];
    const CriteriaTable table = LoadCriteria(CriteriaDefaults::DefaultsDialog);
    Edit1->setText(DetectorDefaultsName(d.DetectorType, d.TecEnable != 0));
    // The record index is one-based, so an index of 3 selects table[2]; any nonzero TecEnable
    // counts as cooled. The texts must hold at least eight entries for the loop below.
    const QStringList texts = CriteriaTexts(table[static_cast<std::size_t>(CriteriaRecordIndex(d.DetectorType, d.TecEnable != 0) - 1)]);
    const auto edits = criteriaEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(texts[static_cast<qsizetype>(i)]);
}

// The texts are passed on unchecked; any parsing or validation is left to CriteriaFromTexts.
DetectorCriteria TDetectorDefaultsF::values() const
{
    QStringList texts;
    for (const QLineEdit *e : criteriaEdits())
        texts << e->text();
    return CriteriaFromTexts(texts);
}

} // namespace service
