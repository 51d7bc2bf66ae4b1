// The Color of Object form's reference colour: its edits and panels, the chart's reference, and
// the product table's actions (open, select, add).
#include "colour/Tcooform.h"

#include "colour/TColorExistsF.h"
#include "colour/Tcooreftableform.h"
#include "colour/producttable.h"
#include "core/settings/displaysettings.h"
#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/screenfit.h"
#include "platform/tabcontrol.h"
#include "state/cie/labtorgb.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <memory>

namespace colour {

using core::global;

namespace {

// The colour value goes through ColorFromValue as a signed 32-bit number and is set as the panel
// palette's Window role.
void setPanelColour(QLabel *p, uint32_t colour)
{
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, core::ColorFromValue(static_cast<int32_t>(colour)));
    p->setPalette(palette);
}

} // namespace

// --- reference colours ---------------------------------------------------------------------------

namespace {

// The reference of three edits by their rule, 0 for an edit refused; a refusal told when asked,
// the keyboard left where the user put it.
cie::Triple typedReference(const std::array<QLineEdit *, 3> &edits, const kit::FieldRule &rule, bool tell)
{
    // Each edit is read on its own, so one refused text neither stops the others nor is told more
    // than once per call.
    cie::Triple lab{};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const kit::TypedValue typed = kit::ReadTyped(edits[i]->text(), rule);
        if (typed.taken())
            lab[i] = typed.value;
        else if (tell)
            core::TellTyped(typed, edits[i], false);
    }
    return lab;
}

} // namespace

// The chart page's three reference edits, with each refused text told to the user.
cie::Triple TypedChartReference(const Tcooform &form)
{
    return typedReference({form.EditLREF, form.Editaref, form.Editbref}, ReferenceNumberRule(), true);
}

void Tcooform::colourReferencePanel(QLabel *p, QLineEdit *L, QLineEdit *a, QLineEdit *b)
{
    // Silent: repainting a panel never tells about refused text, and a refused part counts as 0,
    // e.g. L 50, a "x", b -3 paints as {50, 0, -3}.
    setPanelColour(p, cie::LabToColor(typedReference({L, a, b}, ReferenceNumberRule(), false)));
}

namespace {

// The edit left, told once when its text is refused; leaving one edit says nothing of another.
void tellLeftReference(QLineEdit *left, const kit::FieldRule &rule)
{
    if (!left)
        return;
    const kit::TypedValue typed = kit::ReadTyped(left->text(), rule);
    if (!typed.taken())
        core::TellTyped(typed, left, false);
}

} // namespace

// Only the edit left is told about; the panel is then recoloured from all three chart edits.
void Tcooform::EditLREFExit(QLineEdit *left)
{
    tellLeftReference(left, ReferenceNumberRule());
    setPanelColour(refpanel,
                   cie::LabToColor(typedReference({EditLREF, Editaref, Editbref}, ReferenceNumberRule(), false)));
}

// Both parameters follow that pattern, but here reading uses the Single rule instead of the
// reference rule.
void Tcooform::cooLRefExit(QLineEdit *left)
{
    // A reference the page hides is not told about; its panel follows what the edits hold.
    if (platform::ShownWithin(GroupBox2, TabSheetTime))
        tellLeftReference(left, kit::FieldRule::Single());
    setPanelColour(coorefpanel,
                   cie::LabToColor(typedReference({cooLRef, cooAref, coobREF}, kit::FieldRule::Single(), false)));
}

// Parses an edit only when its text differs from the text parsed last time. A refused text is
// therefore told once rather than on every scan, and its component keeps the value last taken from
// that edit.
void Tcooform::ChartReference(double &L, double &a, double &b)
{
    const std::array<QLineEdit *, 3> edits{EditLREF, Editaref, Editbref};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const QString &text = edits[i]->text();
        if (m_referenceParsed && text == m_parsedReference[i])
            continue;
        m_parsedReference[i] = text;
        const kit::TypedValue typed = kit::ReadTyped(text, ReferenceNumberRule());
        if (typed.taken())
            m_reference[i] = typed.value;
        else
            core::TellTyped(typed, edits[i], false);
    }
    // Before the first call every edit is parsed whatever its text; after it, the text comparison
    // applies.
    m_referenceParsed = true;
    L = m_reference[0];
    a = m_reference[1];
    b = m_reference[2];
}

// --- the product table ---------------------------------------------------------------------------

void Tcooform::loadTableSetting()
{
    platform::RunHandler([] { LoadColorTableSetting(); });
    // Both the chart page and the time page label show the same product table file.
    Edit1->setText(QStringLiteral("File: ") + global.ProductTableFile);
    cooEditDB->setText(QStringLiteral("File: ") + global.ProductTableFile);
}

namespace {

// The name with its extension changed to ".pct" (added when it has none).
QString withPctExtension(const QString &name)
{
    // E.g. "colours.txt" and "colours." both become "colours.pct", "colours" gains ".pct", and
    // "a.PCT" stays as it is.
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("pct"), Qt::CaseInsensitive) == 0)
        return name;
    const QString base = suffix.isEmpty() && !info.fileName().endsWith(u'.') ? name
                                                                              : name.left(name.size() - suffix.size() - 1);
    return base + QStringLiteral(".pct");
}

} // namespace

void Tcooform::OpenDBBTNClick()
{
    core::Global &g = global;
    // The name before the dialog, kept to tell at the end whether the table changed.
    const QString old = g.ProductTableFile;
    // Loaded before the options are filled, since they read ProductTableFile.
    LoadColorTableSetting();
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("Reference Color Table|*.pct");
    options.dir = kit::FolderOf(g.ProductTableFile);
    options.fileName = QFileInfo(g.ProductTableFile).fileName();
    options.anyName = true;
    // Repeats only when the chosen name, turned into a .pct name, already exists. Cancelling,
    // choosing an existing file or creating a new .pct file ends the loop.
    for (;;) {
        const QStringList chosen = platform::OpenFilesDialog(options);
        if (chosen.isEmpty())
            break;
        // An existing file is taken as chosen, whatever its extension, and an open product table
        // window reloads it.
        const QString found = kit::FindFile(chosen.front());
        if (!found.isEmpty()) {
            g.ProductTableFile = found;
            if (cooreftableform)
                cooreftableform->LoadProductColorTable();
            break;
        }
        const QString pct = withPctExtension(chosen.front());
        if (kit::FileExists(pct)) {
            platform::MessageDlg(QStringLiteral("Filename needs extension *.pct. ") + pct +
                                     QStringLiteral(" already exists. ") +
                                     QStringLiteral("Please select another filename."),
                                 platform::MsgDlgType::Information, platform::mbOK);
            continue;
        }
        if (pct != chosen.front())
            platform::MessageDlg(QStringLiteral("File extension has been changed to pct"),
                                 platform::MsgDlgType::Information, platform::mbOK);
        // A new table starts as an empty file under the .pct name.
        kit::WriteFileBytes(pct, {});
        g.ProductTableFile = pct;
        break;
    }
    // A changed table removes coofunc.ini from the settings folder when it is found, and shows the
    // new name on both labels.
    if (g.ProductTableFile != old) {
        const QString coofunc = kit::FindFile(core::SettingsPath(QStringLiteral("coofunc.ini")));
        if (!coofunc.isEmpty())
            platform::RemoveFile(coofunc);
        Edit1->setText(QStringLiteral("File: ") + g.ProductTableFile);
        cooEditDB->setText(QStringLiteral("File: ") + g.ProductTableFile);
    }
    // The setting is saved on every path; the UserSave guard lives across the save and is told
    // whether the table changed.
    const core::UserSave userSave(g.ProductTableFile != old);
    SaveColorTableSetting();
}

void Tcooform::selectrefbtnClick()
{
    Tcooreftableform *table = cooreftableform;
    if (!table)
        return;
    // Any page other than the time page counts as the chart page. Its settings are saved before
    // the modal table opens, so a cancel can restore them by loading them back.
    const bool chart = PageControl1->tabIndex() != TimePage;
    if (chart)
        SaveColorChartSettings();
    else
        SaveColorTimeSettings();
    table->LoadProductColorTable();
    table->NumberRowsAndSizeColumns();
    // Cancel reloads the saved settings; any other result saves the form's. On the time page, that
    // save happens only when StoreColorTimeFunction accepts the controls.
    const bool cancelled = platform::ShowModal(table) == platform::mrCancel;
    const core::UserSave userSave(!cancelled);
    if (chart) {
        if (cancelled)
            LoadColorChartSettings();
        else
            SaveColorChartSettings();
    } else if (cancelled) {
        LoadColorTimeSettings();
    } else if (StoreColorTimeFunction()) {
        SaveColorTimeSettings();
    }
}

AddStatus Tcooform::addReference(const QString &productId, const std::array<QLineEdit *, 3> &edits,
                                 const cie::Triple *shownColour, const QString &emptyMessage)
{
    // An empty product id is refused before any edit is read.
    if (productId.isEmpty()) {
        platform::MessageDlg(emptyMessage, platform::MsgDlgType::Warning, platform::mbOK);
        return AddStatus::EmptyProductId;
    }
    // The texts go into the table as typed: each a number its reader takes back.
    cie::Triple typed{};
    // Stops at the first refused edit and tells it, so nothing is written. Each text must both
    // read as a number and fit a product table line.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const QString text = edits[i]->text();
        const kit::TypedValue number = kit::ReadTyped(text, ReferenceNumberRule());
        if (!number.taken()) {
            core::TellTyped(number, edits[i]);
            return AddStatus::InvalidColour;
        }
        if (!FitsProductLine(text)) {
            core::RefuseTyped(edits[i], text, {});
            return AddStatus::InvalidColour;
        }
        typed[i] = number.value;
    }
    // Messages show the table name as set; the path found is what is read and written.
    const QString path = global.ProductTableFile;
    const QString found = kit::FindFile(path);
    const auto warn = [&](const QString &before, const QString &after) {
        platform::MessageDlg(before + QStringLiteral("Product Color Table file ") + path + after,
                             platform::MsgDlgType::Warning, platform::mbOK);
    };
    if (found.isEmpty()) {
        warn({}, QStringLiteral(" not found"));
        return AddStatus::TableMissing;
    }
    // The new line is laid out from the edit texts rather than from the numbers read, so the table
    // keeps what the user typed.
    const TableBytes table(kit::ReadFileBytes(found));
    const AddWalk walk = WalkForAdd(table, productId);
    const QString line = AddLayoutLine(edits[0]->text(), edits[1]->text(), edits[2]->text(), productId);
    switch (walk.kind) {
    case AddWalk::MissingMarker:
        warn(QStringLiteral("Missing reference character (X) to identify ProductID in line %1 of ").arg(walk.index + 1),
             {});
        return AddStatus::MissingMarker;
    case AddWalk::FaultyLine:
        warn(QStringLiteral("Error in line %1 of ").arg(walk.index + 1), {});
        return AddStatus::FaultyLine;
    // The id is already in the table: a dialog compares the stored and new values, and the line is
    // replaced only on Yes.
    case AddWalk::Match: {
        // The shared ColorExistsF is used when it exists; otherwise one is made for this call and
        // freed on return.
        std::unique_ptr<TColorExistsF> own;
        TColorExistsF *dialog = ColorExistsF;
        if (!dialog) {
            own = std::make_unique<TColorExistsF>(this);
            dialog = own.get();
        }
        const cie::Triple stored{walk.stored[0], walk.stored[1], walk.stored[2]};
        dialog->Edit1->setText(productId);
        setPanelColour(dialog->PanelInDB, cie::LabToColor(stored));
        dialog->EditLdb->setText(kit::FixedText(stored[0], 2));
        dialog->Editadb->setText(kit::FixedText(stored[1], 2));
        dialog->Editbdb->setText(kit::FixedText(stored[2], 2));
        // The new panel shows the colour passed in when there is one, else the numbers read from
        // the edits.
        setPanelColour(dialog->PanelToAdd, cie::LabToColor(shownColour ? *shownColour : typed));
        dialog->EditLnew->setText(edits[0]->text());
        dialog->Editanew->setText(edits[1]->text());
        dialog->Editbnew->setText(edits[2]->text());
        if (platform::ShowModal(dialog, productId) != platform::mrYes)
            return AddStatus::Declined;
        // The new table is complete beside the old one before it takes its name.
        kit::WriteFileBytes(found, table.replaced(walk.index, line));
        return AddStatus::Added;
    }
    // Only an append reaches the message below; a replace returns without one.
    case AddWalk::Append:
        break;
    }
    kit::WriteFileBytes(found, table.appended(line));
    platform::MessageDlg(QStringLiteral("ProductID: ") + productId +
                             QStringLiteral(" has been added to Product Color Table: ") + path,
                         platform::MsgDlgType::Information, platform::mbOK);
    return AddStatus::Added;
}

void Tcooform::AddrefbtnClick()
{
    const bool chart = PageControl1->tabIndex() != TimePage;
    // The id and edits come from the page shown; the outcome is not used here.
    addReference((chart ? EditPID : cooProductID)->text(),
                 chart ? std::array{EditLREF, Editaref, Editbref} : std::array{cooLRef, cooAref, coobREF}, nullptr,
                 QStringLiteral("Product cannot be added to table, missing ProductID"));
}

AddStatus Tcooform::AddReferenceToTable(const cie::Triple &lab, const QString &productId)
{
    // Uses the chart page's edits, with the given colour painted as the colour to add.
    return addReference(productId, {EditLREF, Editaref, Editbref}, &lab,
                        QStringLiteral("Product cannot be added to table, please enter ProductID"));
}

} // namespace colour
