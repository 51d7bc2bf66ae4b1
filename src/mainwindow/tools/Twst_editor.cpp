#include "mainwindow/tools/Twst_editor.h"

#include "core/settings/typedfields.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mainwindow {

Twst_editor *wst_editor = nullptr;

using core::global;

namespace {

const QString kDefaultFile = QStringLiteral("Default2.wst");
const QString kWstFilter = QStringLiteral("wst files (*.wst)|*.WST");
// Pictures of the reference tool button: the white tile, or the plain reference.
constexpr int kTileImage = 17;
constexpr int kReferenceImage = 1;

bool isGridPoint(double nm)
{
    return nm >= ReflectanceFirstNm && nm <= ReflectanceLastNm;
}

int pointIndex(double nm)
{
    return static_cast<int>(std::trunc((nm - ReflectanceFirstNm) / ReflectanceStepNm));
}

// A value a standard holds (NaN none).
bool fitsReflectance(float value)
{
    return value >= LeastReflectance && value <= MostReflectance;
}

// The rules of the grid's cells: a wavelength is a point of the table, a value what a standard
// holds; a text that is no number is the grid's "Wrong Input!".
kit::FieldRule wstWavelengthRule()
{
    return kit::FieldRule::Whole(ReflectanceFirstNm, ReflectanceLastNm)
        .toldAs(QStringLiteral("Wrong Input!"), kit::Telling::ErrorBox, kit::OwnText::NoNumber);
}

kit::FieldRule wstReflectanceRule()
{
    const auto shown = [](float value) { return kit::Format(QStringLiteral("%7.5f"), {double(value)}); };
    return kit::FieldRule::Float()
        .within(LeastReflectance, MostReflectance)
        .named(shown(LeastReflectance) + QStringLiteral(" to ") + shown(MostReflectance))
        .toldAs(QStringLiteral("Wrong Input!"), kit::Telling::ErrorBox, kit::OwnText::NoNumber);
}

} // namespace

void LoadReflectanceStandard(const QString &fileName, ReflectanceTable &values)
{
    ReflectanceTable read{};
    // The line that gave each point; 0 while none has.
    std::array<int, ReflectancePoints> givenBy{};
    const QStringList lines = kit::ReadEndedTextLines(fileName);
    const auto holdsDigit = [](const QString &line) {
        return std::any_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); });
    };
    for (int i = 0; i < lines.size(); ++i) {
        // A word for a number that is not finite ("nan", "1.#INF") is skipped as text: the line
        // would be dropped or read wrong.
        if (kit::HoldsNonFiniteWord(lines[i]))
            kit::ThrowInvalidNumericInput(fileName, i + 1, lines[i]);
        // A line of text (a heading, an empty line) gives nothing.
        if (!holdsDigit(lines[i]))
            continue;
        float numbers[2];
        bool error = false;
        try {
            kit::ParseFloatList(2, lines[i], numbers, error);
        } catch (const platform::EConvertError &) {
            kit::ThrowInvalidNumericInput(fileName, i + 1, lines[i]);
        }
        // A line of one number is one cut short.
        if (error)
            kit::ThrowInvalidNumericInput(fileName, i + 1, lines[i]);
        if (!isGridPoint(numbers[0]))
            continue;
        if (!fitsReflectance(numbers[1]))
            kit::ThrowInvalidNumericInput(fileName, i + 1, lines[i]);
        const auto point = static_cast<std::size_t>(pointIndex(numbers[0]));
        read[point] = numbers[1];
        givenBy[point] = i + 1;
    }
    // A standard gives every point: one that lacks a point was cut short or garbled. The line
    // named is the one after the last that gave a point below it.
    for (std::size_t point = 0; point < givenBy.size(); ++point) {
        if (givenBy[point] != 0)
            continue;
        int line = 1;
        for (std::size_t below = 0; below < point; ++below)
            line = std::max(line, givenBy[below] + 1);
        if (line > lines.size())
            kit::ThrowMissingLine(fileName, line);
        if (!holdsDigit(lines[line - 1]))
            kit::ThrowInvalidNumericInput(fileName, line, lines[line - 1]);
        throw platform::EInOutError(QStringLiteral("No reflectance for %1 nm in \"%2\", line %3: \"%4\"")
                                        .arg(ReflectanceFirstNm + ReflectanceStepNm * static_cast<int>(point))
                                        .arg(fileName)
                                        .arg(line)
                                        .arg(lines[line - 1]),
                                    platform::IoInvalidNumericInput);
    }
    values = read;
}

void SaveReflectanceStandard(const QString &fileName, const ReflectanceTable &values)
{
    QStringList lines;
    for (int i = 0; i < ReflectancePoints; ++i)
        lines << kit::Format(QStringLiteral("%d   %7.5f"), {ReflectanceFirstNm + ReflectanceStepNm * i, values[i]});
    kit::WriteTextLines(fileName, lines);
}

bool TakeReflectanceGrid(platform::Grid &grid, ReflectanceTable &values)
{
    const kit::FieldRule nmRule = wstWavelengthRule();
    const kit::FieldRule valueRule = wstReflectanceRule();
    for (int row = 1; row <= ReflectancePoints; ++row)
        if (!core::CheckCell(grid, 0, row, nmRule) || !core::CheckCell(grid, 1, row, valueRule))
            return false;
    ReflectanceTable taken = values;
    for (int row = 1; row <= ReflectancePoints; ++row) {
        const auto point = static_cast<std::size_t>(pointIndex(kit::ReadTyped(grid.cell(0, row), nmRule).value));
        taken[point] = static_cast<float>(kit::ReadTyped(grid.cell(1, row), valueRule).value);
    }
    values = taken;
    return true;
}

void FillReflectanceGrid(platform::Grid &grid, const ReflectanceTable &values)
{
    for (int i = 0; i < ReflectancePoints; ++i) {
        grid.setCell(0, i + 1, kit::Format(QStringLiteral("%4d"), {ReflectanceFirstNm + ReflectanceStepNm * i}));
        grid.setCell(1, i + 1, kit::Format(QStringLiteral("%7.5f"), {values[i]}));
    }
}

void ComputeWhiteTile(const ReflectanceTable &values)
{
    core::Global &g = global;
    const auto fraction = [&](double nm) {
        return static_cast<double>(values[static_cast<std::size_t>(std::lround((nm - ReflectanceFirstNm) / ReflectanceStepNm))]) * 0.01;
    };
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        std::vector<double> &row = g.WhiteTile[static_cast<std::size_t>(ch)];
        const int n = std::min<int>(g.DeviceConfigs[ch].NrPixels, core::RowPixels(ch, g.WhiteTile));
        for (int p = 0; p < n; ++p) {
            const double nm = core::PixelToWavelength(static_cast<uint8_t>(ch), g.WavelengthCoefs, static_cast<float>(p));
            if (!std::isfinite(nm))
                continue;
            // The two points around the wavelength; outside the table the two at its nearer end.
            const double d = std::clamp(ReflectanceStepNm * std::trunc(nm / ReflectanceStepNm),
                                        double(ReflectanceFirstNm), double(ReflectanceLastNm - ReflectanceStepNm));
            const double e = d + ReflectanceStepNm;
            const double rd = fraction(d);
            const double re = fraction(e);
            row[static_cast<std::size_t>(p)] = rd + (nm - d) * (re - rd) / ReflectanceStepNm;
        }
    }
}

Twst_editor::Twst_editor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wst_editor"));
    setWindowTitle(QStringLiteral("Custom Reflectance Standard Settings"));

    StringGrid1 = new platform::Grid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColCount(2);
    StringGrid1->setFixedRows(1);
    StringGrid1->setEditable(true);
    StringGrid1->setColumnWidth(0, 130);
    StringGrid1->setColumnWidth(1, 130);
    StringGrid1->setDefaultRowHeight(22);
    StringGrid1->setFixedWidth(2 * 130 + StringGrid1->verticalScrollBar()->sizeHint().width() + 2 * StringGrid1->frameWidth());
    StringGrid1->setMinimumHeight(360);

    RadioGroup1 = new platform::RadioGroup(QString(), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->addItem(QStringLiteral("Enable Custom Standard"));
    RadioGroup1->addItem(QStringLiteral("Disable Custom Standard"));
    RadioGroup1->setItemIndex(0);

    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    LoadButton = new QPushButton(QStringLiteral("Load"), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    const std::pair<QPushButton *, void (Twst_editor::*)()> buttons[] = {
        {SaveButton, &Twst_editor::SaveButtonClick},
        {LoadButton, &Twst_editor::LoadButtonClick},
        {OKButton, &Twst_editor::OKButtonClick},
        {CancelButton, &Twst_editor::CancelButtonClick},
    };
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(RadioGroup1);
    // Not a structured binding: clang 14, which builds the fuzzers, cannot capture one in a lambda.
    for (const auto &entry : buttons) {
        QPushButton *button = entry.first;
        const auto handler = entry.second;
        button->setObjectName(button->text() + QStringLiteral("Button"));
        connect(button, &QPushButton::clicked, this, [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
        buttonColumn->addWidget(button);
    }
    buttonColumn->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttonColumn);

    // The current standard, made with 100 % everywhere at the first start. The program keeps it
    // as a settings file: a damaged one is kept aside and made anew as at the first start, so
    // that the editor opens on a whole standard and its OK writes one.
    m_values.fill(100);
    platform::RunHandler([this] {
        core::LoadSettingsFile(
            kDefaultFile,
            [this](const QString &path) {
                ReflectanceTable read{};
                LoadReflectanceStandard(path, read);
                return [this, read] { m_values = read; };
            },
            [this] { m_values.fill(100); },
            [this] { SaveReflectanceStandard(core::SettingsPath(kDefaultFile), m_values); },
            core::DamagedSettings::Replace);
    });
    m_inForce = m_values;
    StringGrid1->setRowCount(ReflectancePoints + 1);
    StringGrid1->setCell(0, 0, QStringLiteral("Wavelength (nm)"));
    StringGrid1->setCell(1, 0, QStringLiteral("% Reflectance"));

    if (!wst_editor)
        wst_editor = this;
}

Twst_editor::~Twst_editor()
{
    if (wst_editor == this)
        wst_editor = nullptr;
}

void Twst_editor::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void Twst_editor::FormShow()
{
    FillReflectanceGrid(*StringGrid1, m_values);
}

bool Twst_editor::takeGrid()
{
    return TakeReflectanceGrid(*StringGrid1, m_values);
}

void Twst_editor::OKButtonClick()
{
    if (!takeGrid())
        return;
    {
        const core::UserSave userSave;
        SaveReflectanceStandard(core::SettingsPath(kDefaultFile), m_values);
    }
    m_inForce = m_values;
    ComputeWhiteTile(m_values);
    const bool enabled = RadioGroup1->itemIndex() == 0;
    core::MainUi().setChecked(ui::Tile1, enabled);
    core::MainUi().setImage(ui::refbtn, enabled ? kTileImage : kReferenceImage);
    close();
}

void Twst_editor::CancelButtonClick()
{
    close();
}

void Twst_editor::reject()
{
    // However the editor closes, it holds the standard in force: a Load or Save not confirmed by
    // OK is not offered again.
    m_values = m_inForce;
    QDialog::reject();
}

void Twst_editor::SaveButtonClick()
{
    if (!takeGrid())
        return;
    platform::FileDialogOptions options;
    options.dir = global.ProgramDir;
    options.filter = kWstFilter;
    options.overwritePrompt = true;
    options.requiredExt = QStringLiteral("wst");
    const QString path = platform::SaveFileDialog(options);
    if (!path.isEmpty())
        SaveReflectanceStandard(path, m_values);
}

void Twst_editor::LoadButtonClick()
{
    platform::FileDialogOptions options;
    options.dir = global.ProgramDir;
    options.filter = kWstFilter;
    const QString path = platform::OpenFilesDialog(options).value(0);
    if (path.isEmpty())
        return;
    LoadReflectanceStandard(path, m_values);
    FillReflectanceGrid(*StringGrid1, m_values);
}

void RecomputeWhiteTile()
{
    if (core::MainUi().checked(ui::Tile1) && wst_editor)
        ComputeWhiteTile(wst_editor->inForce());
}

void Tile1Click()
{
    if (!wst_editor)
        wst_editor = new Twst_editor;
    wst_editor->show();
    wst_editor->raise();
}

} // namespace mainwindow
