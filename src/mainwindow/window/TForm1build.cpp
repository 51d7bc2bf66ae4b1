// The main window's parts made and wired: menus, tool bar, data panel, chart area, their handlers and the window's hooks.
#include "mainwindow/window/TForm1.h"

#include "core/acquisition/TfrmMerge.h"
#include "core/acquisition/autointtime.h"
#include "core/acquisition/correctionoptions.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/exttrig.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/modecommands.h"
#include "core/acquisition/startstop.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/outputs.h"
#include "core/device/wavelengthcalibration.h"
#include "mainwindow/chart/lampoverlays.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/aboutbox.h"
#include "mainwindow/commands/experimentcommands.h"
#include "mainwindow/commands/printing.h"
#include "mainwindow/commands/rtfreport.h"
#include "mainwindow/commands/thinlayer.h"
#include "mainwindow/tools/TFWHMForm.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/tools/TStabilityF.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "mainwindow/tools/Tdriftform.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/tools/functionkeys.h"
#include "mainwindow/window/TChannelStatusBar.h"
#include "mainwindow/window/launchers.h"
#include "mainwindow/window/toolbarimages.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/fontscale.h"
#include "platform/frameclock.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mainwindow {

using core::global;

// --- building ------------------------------------------------------------------------------------

void TForm1::buildMenus()
{
    // menus maps each submenu's name to its QMenu, so later items can find their owner through
    // d.parent. A parent must come before its children in the tree's order; otherwise value()
    // returns nullptr and the child is skipped at the continue below.
    QHash<QString, QMenu *> menus;
    // build turns one flat definition list into actions under top, which is the menu bar for the
    // main tree and PopupMenu1 for the chart's popup. The menus hash is shared by both calls, so a
    // parent name from one tree can also resolve in the other.
    auto build = [&](const std::vector<mainwindow::MenuItemDef> &items, QWidget *top) {
        for (const mainwindow::MenuItemDef &d : items) {
            // An empty parent means a top-level item. A named parent that was never built yields
            // nullptr, and the item then gets no action, no m_menuItems entry and no applier.
            QWidget *owner = d.parent.isEmpty() ? top : menus.value(d.parent);
            if (!owner)
                continue;
            QAction *action = nullptr;
            if (d.submenu) {
                // The submenu is owned by its owner widget. Its menuAction() is what gets added to
                // the owner below, so visibility and enabled state set on that action hide or grey
                // out the whole submenu.
                auto *menu = new QMenu(d.caption, owner);
                menu->setObjectName(d.name);
                menus.insert(d.name, menu);
                action = menu->menuAction();
            } else if (d.separator) {
                // The "-" caption marks a separator; a separator given a text would show it.
                action = new QAction(owner);
                action->setSeparator(true);
            } else {
                action = new QAction(d.caption, owner);
                if (!d.shortcut.isEmpty())
                    action->setShortcut(QKeySequence(d.shortcut));
                // The name and handler string are captured by value, so the lambda does not depend
                // on d after the loop. Every plain item goes through menuItemTriggered rather than
                // calling a handler directly.
                connect(action, &QAction::triggered, this,
                        [this, name = d.name, handler = d.handler] { menuItemTriggered(name, handler); });
            }
            // All three kinds share the naming, adding and registration below. QHash::insert
            // replaces an existing key, so a name that appears twice keeps only the last action
            // and applier, with the popup tree's entries built last.
            action->setObjectName(d.name);
            owner->addAction(action);
            m_menuItems.insert(d.name, action);
            // The applier copies d and reads the model element each time it runs, so it always
            // shows the model's current state. Visible and enabled apply to every kind, separators
            // included; separators stop there.
            m_appliers.insert(d.name, [action, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                action->setVisible(e.visible);
                action->setEnabled(e.enabled);
                if (d.separator)
                    return;
                if (!d.submenu) {
                    // Unchecked items show no mark at all, as the check items of the menus do.
                    action->setCheckable(e.checked);
                    action->setChecked(e.checked);
                }
                // An empty model caption falls back to the definition's caption, so clearing a
                // caption in the model restores the default text.
                action->setText(e.caption.isEmpty() ? d.caption : e.caption);
            });
        }
    };
    // The main tree is built into the menu bar first, then the popup tree. PopupMenu1 is the menu
    // that Chart1ClickSeries opens.
    build(mainwindow::MainMenuTree(), menuBar());
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    build(mainwindow::ChartPopupMenuTree(), PopupMenu1);
}

void TForm1::buildToolBar()
{
    // The tool bar is fixed in place, and its height and icon size come from the tool bar image
    // constants.
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(mainwindow::ToolImageSize, mainwindow::ToolImageSize));
    ToolBar1->setFixedHeight(mainwindow::ToolBarHeight);

    // Each definition becomes either a tool bar separator or a QToolButton, in list order. Both
    // kinds are registered by name in m_toolBarActions and m_appliers.
    for (const mainwindow::ControlDef &d : mainwindow::ToolBarControls()) {
        if (d.kind == mainwindow::ControlKind::Separator) {
            QAction *separator = ToolBar1->addSeparator();
            separator->setObjectName(d.name);
            m_toolBarActions.insert(d.name, separator);
            // A separator's applier only toggles visibility, read from the model by name.
            m_appliers.insert(d.name, [separator, name = d.name] { separator->setVisible(core::MainUi().visible(name)); });
            continue;
        }
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(d.name);
        button->setToolTip(d.hint);
        button->setAutoRaise(true);
        if (d.kind == mainwindow::ControlKind::SpeedButton) {
            // A speed button with no caption is set to icon-only style, and one with a caption
            // shows text only, in bold.
            button->setToolButtonStyle(d.caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
            button->setText(d.caption);
            QFont bold = button->font();
            bold.setBold(true);
            button->setFont(bold);
            button->setFixedHeight(mainwindow::ToolButtonHeight);
            // A width of zero or less keeps the button's default width. A positive width is scaled
            // by platform::ScaledWidth.
            if (d.width > 0)
                button->setFixedWidth(platform::ScaledWidth(d.width));
        } else {
            // Image and check buttons get a fixed size and an icon chosen by name. Only
            // CheckButton kinds become checkable, which later decides whether the applier syncs
            // the check state.
            button->setIcon(mainwindow::ToolBarIcon(d.name));
            button->setFixedSize(mainwindow::ToolButtonWidth, mainwindow::ToolButtonHeight);
            button->setCheckable(d.kind == mainwindow::ControlKind::CheckButton);
        }
        // A widget in a QToolBar is shown or hidden through the action that holds it. That is why
        // the applier toggles holder rather than button.
        QAction *holder = ToolBar1->addWidget(button);
        m_toolBarActions.insert(d.name, holder);
        m_controls.insert(d.name, button);
        // value(0) gives an empty string when the definition lists no handler. Such a button is
        // still connected, with an empty handler name.
        const QString handler = d.handlers.value(0);
        // The cursor step buttons act on the press, with its modifier keys (eventFilter).
        if (!handler.endsWith(QLatin1String("MouseDown")))
            connect(button, &QToolButton::clicked, this, [this, name = d.name, handler] { controlClicked(name, handler); });
        // The applier pushes the model element's visibility, enabled state, image, check state,
        // caption, colour and hint onto the button each time it runs.
        m_appliers.insert(d.name, [button, holder, d] {
            const core::UiElement &e = core::MainUi().element(d.name);
            holder->setVisible(e.visible);
            button->setEnabled(e.enabled);
            // The "image" property caches the image index last shown, so the icon is only rebuilt
            // when the model's index changes. A property that was never set reads as 0.
            if (d.kind != mainwindow::ControlKind::SpeedButton && button->property("image").toInt() != e.image) {
                button->setProperty("image", e.image);
                button->setIcon(mainwindow::ToolBarIcon(d.name, e.image));
            }
            if (button->isCheckable()) {
                // The blocker keeps the button from emitting signals while its check state follows
                // the model. A model-driven change therefore never reaches controlClicked.
                const QSignalBlocker block(button);
                button->setChecked(e.checked);
            }
            if (d.kind == mainwindow::ControlKind::SpeedButton && !d.caption.isEmpty())
                button->setText(e.caption.isEmpty() ? d.caption : e.caption);
            QPalette palette = button->palette();
            // An invalid model colour restores the application palette's button text colour, so a
            // colour set once is undone when the model clears it.
            palette.setColor(QPalette::ButtonText, e.color.isValid() ? e.color : QApplication::palette().color(QPalette::ButtonText));
            button->setPalette(palette);
            button->setToolTip(e.hint.isEmpty() ? d.hint : e.hint);
        });
    }
    // The result is null if the definitions have no StartStopbutton or it is not a QToolButton.
    StartStopbutton = qobject_cast<QToolButton *>(m_controls.value(ui::StartStopbutton));
}

void TForm1::buildDataPanel()
{
    // The panel is created without a parent. buildClientArea puts it into the central layout, so
    // buildDataPanel must run first.
    Datacolpanel = new QWidget;
    Datacolpanel->setObjectName(QStringLiteral("Datacolpanel"));
    Datacolpanel->setFixedHeight(mainwindow::DataPanelHeight);
    auto *row = new QHBoxLayout(Datacolpanel);
    row->setContentsMargins(4, 2, 4, 2);
    // Every label shares one Arial font at the panel's point size.
    const QFont labelFont(QStringLiteral("Arial"), mainwindow::DataPanelFontPoints);

    for (const mainwindow::ControlDef &d : mainwindow::DataPanelControls()) {
        QWidget *widget = nullptr;
        // apply holds the updates specific to one kind. Push buttons leave it empty and get only
        // the shared visibility and enabled handling below.
        std::function<void()> apply;
        switch (d.kind) {
        case mainwindow::ControlKind::Label: {
            auto *label = new QLabel(d.caption);
            label->setFont(labelFont);
            widget = label;
            apply = [label, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                label->setText(e.caption.isEmpty() ? d.caption : e.caption);
            };
            break;
        }
        case mainwindow::ControlKind::Edit: {
            auto *edit = new QLineEdit;
            edit->setFixedWidth(platform::ScaledWidth(80));
            // textEdited fires only for user typing, not for setText. The applier's setText
            // therefore does not write back into the model, while each keystroke does.
            connect(edit, &QLineEdit::textEdited, this, [name = d.name](const QString &text) { core::MainUi().setText(name, text); });
            widget = edit;
            apply = [edit, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                // Setting the text only when it differs leaves the caret and selection alone on
                // applies that change nothing.
                if (edit->text() != e.text)
                    edit->setText(e.text);
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base, e.color.isValid() ? e.color : QApplication::palette().color(QPalette::Base));
                edit->setPalette(palette);
            };
            break;
        }
        // Check boxes report clicks through controlClicked with their first handler, just as tool
        // buttons do.
        case mainwindow::ControlKind::CheckBox: {
            auto *box = new QCheckBox(d.caption);
            connect(box, &QCheckBox::clicked, this, [this, name = d.name, handler = d.handlers.value(0)] { controlClicked(name, handler); });
            widget = box;
            apply = [box, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                // Signals are blocked while the model's check state is pushed, so only user
                // clicks, through clicked, reach controlClicked.
                const QSignalBlocker block(box);
                box->setChecked(e.checked);
                box->setText(e.caption.isEmpty() ? d.caption : e.caption);
            };
            break;
        }
        // Any other kind becomes a narrow push button with a scaled width of 24.
        default: {
            auto *button = new QPushButton(d.caption);
            button->setFixedWidth(platform::ScaledWidth(24));
            connect(button, &QPushButton::clicked, this, [this, name = d.name, handler = d.handlers.value(0)] { controlClicked(name, handler); });
            widget = button;
            break;
        }
        }
        widget->setObjectName(d.name);
        widget->setToolTip(d.hint);
        row->addWidget(widget);
        m_controls.insert(d.name, widget);
        // The shared applier handles visibility and enabled state for every kind, then runs the
        // kind's own apply if there is one.
        m_appliers.insert(d.name, [widget, apply, name = d.name] {
            const core::UiElement &e = core::MainUi().element(name);
            widget->setVisible(e.visible);
            // A disabled edit is read-only: its value stays readable.
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->setReadOnly(!e.enabled);
            else
                widget->setEnabled(e.enabled);
            if (apply)
                apply();
        });
    }
    // The trailing stretch keeps the controls packed at the left of the panel.
    row->addStretch();
    // These pointers are null if the definitions lack the name or the control is not a QLineEdit.
    EditIntTime = qobject_cast<QLineEdit *>(m_controls.value(ui::EditIntTime));
    editAverage = qobject_cast<QLineEdit *>(m_controls.value(ui::editAverage));
    EditWav = qobject_cast<QLineEdit *>(m_controls.value(ui::EditWav));
}

void TForm1::buildClientArea()
{
    // The central column stacks the data panel, then the chart row with its gauge, then the
    // channel status bars, with no margins or spacing.
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Datacolpanel);

    auto *chartRow = new QHBoxLayout;
    chartRow->setSpacing(0);
    Chart1 = new platform::Chart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // A stretch factor of 1 gives the chart all spare width. The gauge stays at a fixed 16 pixels.
    chartRow->addWidget(Chart1, 1);
    Gauge1 = new QProgressBar;
    Gauge1->setObjectName(ui::Gauge1);
    Gauge1->setOrientation(Qt::Vertical);
    // The gauge starts hidden. Its 0–100 range matches the clamp in its applier.
    Gauge1->setRange(0, 100);
    Gauge1->setTextVisible(false);
    Gauge1->setFixedWidth(16);
    Gauge1->hide();
    chartRow->addWidget(Gauge1);
    column->addLayout(chartRow, 1);

    // StatusBarMaster lowest, the slaves stacked above it.
    for (int ch = core::MaxChannels - 1; ch >= 0; --ch) {
        auto *bar = new TChannelStatusBar(core::StatusBarName(ch));
        // Both sources are lambdas, so they read global.ChannelSaturated and the channel's series
        // colour when the bar asks. A channel with no series is drawn in black.
        bar->setSaturationSource([](int c) { return global.ChannelSaturated[c]; });
        bar->setLineColorSource([](int c) {
            const platform::ChartSeries *series = mainwindow::ChannelSeries(c);
            return series ? series->color() : QColor(Qt::black);
        });
        StatusBars[ch] = bar;
        column->addWidget(bar);
        // Each bar's visibility is keyed in the model by its own barName.
        m_appliers.insert(bar->barName(), [bar] { bar->setVisible(core::MainUi().visible(bar->barName())); });
    }
    setCentralWidget(central);

    // An empty model caption leaves the current title unchanged.
    m_appliers.insert(ui::Form1, [this] {
        const QString caption = core::MainUi().caption(ui::Form1);
        if (!caption.isEmpty())
            setWindowTitle(caption);
        // Hidden while an application's window stands in for it, shown again when it is done.
        if (!core::MainUi().visible(ui::Form1) && isVisible()) {
            // m_hiddenByModel records that this applier did the hiding. Only that hide is undone
            // later, so a window hidden for another reason is not shown by the model.
            m_hiddenByModel = true;
            hide();
        } else if (core::MainUi().visible(ui::Form1) && m_hiddenByModel) {
            m_hiddenByModel = false;
            show();
        }
    });
    m_appliers.insert(ui::Gauge1, [this] {
        Gauge1->setVisible(core::MainUi().visible(ui::Gauge1));
        // The gauge's value comes from the model's text as an integer. Non-numeric text gives 0,
        // and out-of-range values are clamped; for example, "150" shows 100 and "-5" shows 0.
        Gauge1->setValue(std::clamp(core::MainUi().text(ui::Gauge1).toInt(), 0, 100));
    });
    m_appliers.insert(ui::Chart1_LeftAxis_Grid, [this] { Chart1->leftAxis().setGridVisible(core::MainUi().visible(ui::Chart1_LeftAxis_Grid)); });
    m_appliers.insert(ui::Chart1_BottomAxis_Grid, [this] { Chart1->bottomAxis().setGridVisible(core::MainUi().visible(ui::Chart1_BottomAxis_Grid)); });

    // Draw and mouse signals go straight to their slots. The zoom, scroll, undo-zoom and click
    // signals below are wrapped in platform::RunHandler.
    connect(Chart1, &platform::Chart::afterDraw, this, &TForm1::Chart1AfterDraw);
    connect(Chart1, &platform::Chart::mousePressed, this, &TForm1::Chart1MouseDown);
    connect(Chart1, &platform::Chart::mouseMoved, this, &TForm1::Chart1MouseMove);
    connect(Chart1, &platform::Chart::mouseReleased, this, &TForm1::Chart1MouseUp);
    connect(Chart1, &platform::Chart::zoomed, this, [this] { platform::RunHandler([this] { Chart1Zoom(); }); });
    connect(Chart1, &platform::Chart::scrolled, this, [this] { platform::RunHandler([this] { Chart1Scroll(); }); });
    connect(Chart1, &platform::Chart::undoZoomed, this, [this] { platform::RunHandler([this] { Chart1UndoZoom(); }); });
    connect(Chart1, &platform::Chart::seriesClicked, this,
            [this](platform::ChartSeries *series, int index, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
                // The click's arguments are captured by copy, so the inner lambda holds its own
                // values of series, index, button, modifiers and position.
                platform::RunHandler([=, this] { Chart1ClickSeries(series, index, button, shift, pos); });
            });
    connect(Chart1, &platform::Chart::legendClicked, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
                platform::RunHandler([=, this] { Chart1ClickLegend(button, shift, pos); });
            });
}

void TForm1::connectHandlers()
{
    // toggle makes a handler that flips a model check mark by name. Code that depends on the
    // setting reads the check mark rather than a separate field.
    auto toggle = [](const QString &name) {
        return [name] { core::MainUi().setChecked(name, !core::MainUi().checked(name)); };
    };
    // m_handlers maps handler names, such as those carried by the menu and control definitions, to
    // callables. Assigning replaces the whole map.
    m_handlers = {
        // this window's commands
        {"GraphicReset1Click", [this] { GraphicReset1Click(); }},
        {"grresetbtnClick", [this] { grresetbtnClick(); }},
        {"AutoscaleYaxis1Click", [this] { AutoscaleYaxis1Click(); }},
        {"autoscaleYbtnClick", [this] { autoscaleYbtnClick(); }},
        {"ChangeGraphScale1Click", [this] { ChangeGraphScale1Click(); }},
        {"ChangeScaleBtnClick", [this] { ChangeScaleBtnClick(); }},
        {"PrefsBtnClick", [this] { PrefsBtnClick(); }},
        {"InvertXAxis1Click", [this] { InvertXAxis1Click(); }},
        {"LogaritmicScaleYaxis1Click", [this] { LogaritmicScaleYaxis1Click(); }},
        {"EnableGrid1Click", [this] { EnableGrid1Click(); }},
        {"ProgressBarEnable1Click", [this] { ProgressBarEnable1Click(); }},
        {"btnBackgroundClick", [this] { btnBackgroundClick(); }},
        {"PCS1Click", [this] { PCS1Click(); }},
        {"UnselectPCScurve1Click", [this] { UnselectPCScurve1Click(); }},
        {"MeasureDensity1Click", [this] { MeasureDensity1Click(); }},
        {"Help1Click", [this] { Help1Click(); }},
        {"VBScriptHelpClick", [this] { VBScriptHelpClick(); }},
        {"cronoffbtnClick", [this] { cronoffbtnClick(); }},
        {"Exit1Click", [this] { close(); }},
        {"About1Click", [] { About1Click(); }},
        {"StabilitySettings1Click", [] { StabilitySettings1Click(); }},
        {"DisplaySavedGraph1Click", [this] { DisplaySavedGraph1Click(); }},
        {"mDeActivateClick", [this] { mDeActivateClick(); }},
        {"mChangeColorClick", [this] { mChangeColorClick(); }},
        {"SaveSpectrum1Click", [this] { SaveSpectrum1Click(); }},
        {"ShowInfo1Click", [this] { ShowInfo1Click(); }},
        {"printbtnClick", [] { printbtnClick(); }},
        {"Print1Click", [] { printbtnClick(); }},
        {"SaveGraphtoRTF1Click", [] { SaveGraphtoRTF1Click(); }},
        {"SmoothingandSpline1Click", [] { ShowSmoothingSpline(); }},
        {"bySpectrometerchannel1Click", [] { bySpectrometerchannel1Click(); }},
        {"Tile1Click", [] { Tile1Click(); }},
        {"Integrals1Click", [] { Integrals1Click(); }},
        {"PeakTracer1Click", [] { PeakTracer1Click(); }},
        {"ShowAllFWHMandPeaks1Click", [] { ShowAllFWHMandPeaks1Click(); }},
        {"ShowAllFWHM1Click", [] { ShowAllFWHM1Click(); }},
        {"DisplayFWHMinGraphafterselection1Click", [] { DisplayFWHMinGraphafterselection1Click(); }},
        {"DisplayFWHM1Click", [] { DisplayFWHM1Click(); }},
        // toggles whose readers take the check mark
        {"IncludeHeader1Click", toggle(ui::IncludeHeader1)},
        {"SuppressSaveCommentsDialog1Click", toggle(ui::SuppressSaveCommentsDialog1)},
        {"PrintBlackandWhite1Click",
         [] {
             // The check mark is flipped and then mirrored into global.PrintBlackWhite, so the
             // flag always equals the mark after this handler.
             const QString &item = ui::PrintBlackandWhite1;
             core::MainUi().setChecked(item, !core::MainUi().checked(item));
             global.PrintBlackWhite = core::MainUi().checked(item);
         }},
        // commands of the core
        {"StartStopbuttonClick", [] { core::StartStopbuttonClick(true); }},
        {"StartMeasuring1Click", [] { core::StartMeasuring1Click(); }},
        {"hcfbtnClick", [] { core::hcfbtnClick(); }},
        {"refbtnClick", [] { core::refbtnClick(); }},
        {"Reference1Click", [] { core::Reference1Click(); }},
        {"darkbtnClick", [] { core::darkbtnClick(); }},
        {"Dark1Click", [] { core::Dark1Click(); }},
        {"Dark2Click", [] { core::Dark2Click(); }},
        {"Reference2Click", [] { core::Reference2Click(); }},
        {"AutomaticSaveDarkbyTTLshutter1Click", [] { core::AutomaticSaveDarkbyTTLshutter1Click(); }},
        {"ScopebuttonClick", [] { core::ScopebuttonClick(); }},
        {"AbsbuttonClick", [] { core::AbsbuttonClick(); }},
        {"TransbuttonClick", [] { core::TransbuttonClick(); }},
        {"btnReflecClick", [] { core::btnReflecClick(); }},
        {"IrrbuttonClick", [] { core::IrrbuttonClick(); }},
        {"ScopeMode1Click", [] { core::ScopeMode1Click(); }},
        {"AbsorbanceMode1Click", [] { core::AbsorbanceMode1Click(); }},
        {"TransmittanceMode1Click", [] { core::TransmittanceMode1Click(); }},
        {"IrradianceMode1Click", [] { core::IrradianceMode1Click(); }},
        {"DisplayReflectanceMode1Click", [] { core::DisplayReflectanceMode1Click(); }},
        {"AutoconfigureIntegrationtime1Click", [] { core::AutoconfigureIntegrationtime1Click(true); }},
        {"ACButtonClick", [] { core::AutoconfigureIntegrationtime1Click(false); }},
        {"chkAllClick", [] { core::chkAllClick(); }},
        {"btnDCPClick", [] { core::btnDCPClick(); }},
        {"EditIntTimeExit", [] { core::EditIntTimeExit(); }},
        {"editAverageExit", [] { core::editAverageExit(); }},
        {"CorrectforDynamicDark1Click", [] { core::CorrectforDynamicDark1Click(); }},
        {"SubtractSavedDark1Click", [] { core::SubtractSavedDark1Click(); }},
        {"btnSubtractDarkClick", [] { core::btnSubtractDarkClick(); }},
        {"CheckonOverexposure1Click", [] { core::CheckonOverexposure1Click(); }},
        {"UseNonLinearityCorrection1Click", [] { core::UseNonLinearityCorrection1Click(); }},
        {"EnableTemperatureCorrection1Click", [] { core::EnableTemperatureCorrection1Click(); }},
        {"WavelengthCalibrationCoefficients1Click", [this] { WavelengthCalibrationCoefficients1Click(); }},
        {"RestoreOriginalCalibration1Click", [] { core::RestoreOriginalCalibration1Click(); }},
        {"StoreCalibrationinEEPROM1Click", [] { core::StoreCalibrationinEEPROM1Click(); }},
        {"Channel1Click", [this] { Channel1Click(m_entries); }},
        {"ChanbtnClick", [this] { runHandler(QStringLiteral("Channel1Click")); }},
        {"EditWavExit", [this] { EditWavExit(); }},
        {"Hardware1Click", [] { core::Hardware1Click(); }},
        {"Use16bitADCin14bitmode1Click",
         [this] {
             // After the ADC mode is toggled, the zoom is undone so the axes are reset for the new
             // mode.
             core::Use16bitADCin14bitmode1Click();
             Chart1UndoZoom();
         }},
        {"Strobeenable1Click", [] { core::Strobeenable1Click(); }},
        {"N1kHzenableDO21Click", [this] { core::N1kHzenableDO21Click(*PWMTimer); }},
        {"ExternalTriggerSetting1Click", [] { core::ExternalTriggerSetting1Click(); }},
        {"MergeChannelSettings1Click", [] { core::MergeChannelSettings1Click(); }},
        // the applications' launchers
        {"ColorAppli1Click", [this] { ColorAppli1Click(m_entries); }},
        {"chartbtnClick", [this] { chartbtnClick(m_entries); }},
        {"colorhistbtnClick", [this] { colorhistbtnClick(m_entries); }},
        {"AbsoluteIrradianceMeasurement1Click", [this] { AbsoluteIrradianceMeasurement1Click(m_entries); }},
        {"OxygenEnabled1Click", [this] { OxygenEnabled1Click(m_entries); }},
        {"OxSettingsClick", [this] { OxSettingsClick(m_entries); }},
        {"ChemEnabled1Click", [this] { ChemEnabled1Click(m_entries); }},
        {"ChemSettingsClick", [this] { ChemSettingsClick(m_entries); }},
        {"PC_Enable1Click", [this] { PC_Enable1Click(m_entries); }},
        {"DigitalOutputSettings1Click", [this] { DigitalOutputSettings1Click(m_entries); }},
        {"AnalogOutputSettings1Click", [this] { AnalogOutputSettings1Click(m_entries); }},
        // experiment, conversions, history files, Excel output and the thin layer
        {"StartNewExperiment1Click", [this] { StartNewExperiment1Click(NewExperimentDialog); }},
        {"Experiment2Click", [this] { Experiment2Click(LoadExperimentDialog); }},
        {"Experiment1Click", [] { Experiment1Click(); }},
        {"SaveBtnClick", [this] { runHandler(QStringLiteral("Experiment1Click")); }},
        {"ToAscii1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::Ascii); }},
        {"oASCIIwithoutHEADER1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::AsciiWithoutHeader); }},
        {"oASCIIEquidistance1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::AsciiEquidistant); }},
        {"ToJCAMP1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::Jcamp); }},
        {"toExcel1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::Excel); }},
        {"DisplaySavedHistoryGraph1Click", [this] { DisplaySavedHistoryGraph1Click(DisplayHistory, m_entries); }},
        {"ConvertmultichannelHCFSync1Click", [this] { ConvertmultichannelHCFSync1Click(DisplayHistory, m_entries); }},
        {"ExcelEnable1Click", [] { ExcelEnable1Click(); }},
        {"Settings1Click", [] { Settings1Click(); }},
        {"SavePeakstoLofile1Click", [] { SavePeakstoLofile1Click(); }},
        {"Thinlayermeasurement1Click", [] { Thinlayermeasurement1Click(); }},
        {"ThinLayerSaveParameters1Click", [this] { ThinLayerSaveParameters1Click(OpenLogFile); }},
        {"appendbtnClick", [] { appendbtnClick(); }},
        {"FunctionEntry1Click", [this] { FunctionEntry1Click(m_entries); }},
        {"Calibration1Click", [this] { Calibration1Click(m_entries); }},
        {"Settings2Click", [this] { Settings2Click(m_entries); }},
        {"KR4107LibsEnable1Click", [this] { KR4107LibsEnable1Click(m_entries); }},
        {"StoreToRamMenuClick", [this] { StoreToRamMenuClick(m_entries, this); }},
        {"Display3DGraph1Click", [this] { Display3DGraph1Click(m_entries); }},
        {"VoltageAlarmMenuClick", [this] { VoltageAlarmMenuClick(m_entries); }},
        {"byTrevaloINLINEUVVIS1Click", [this] { byTrevaloINLINEUVVIS1Click(m_entries); }},
        {"DetectorTest1Click", [this] { DetectorTest1Click(m_entries); }},
        {"StraylightTest1Click", [this] { StraylightTest1Click(m_entries); }},
        {"TorvadinInfo1Click", [this] { TorvadinInfo1Click(m_entries); }},
        {"SaveParameters1Click", [this] { SaveParameters1Click(m_entries); }},
        {"AutoSaveParametersClick", [this] { SaveParameters1Click(m_entries); }},
        // published handlers that no control is bound to
        {"LoadIntensityCalibration1Click", [] {}},
        {"SelectOutputParameters1Click", [this] { SelectOutputParameters1Click(m_entries); }},
        {"TimeSeriesMeasurementIrrClick", [this] { TimeSeriesMeasurementIrrClick(m_entries); }},
        {"SelectCalibratedLamp1Click", [this] { SelectCalibratedLamp1Click(m_entries, OpenDialog1); }},
        {"ViewEditLampData1Click", [this] { ViewEditLampData1Click(m_entries); }},
        {"SelectFiberDiameter1Click", [this] { SelectFiberDiameter1Click(m_entries); }},
        {"StartIntensityCalibration1Click", [this] { StartIntensityCalibration1Click(m_entries); }},
        {"ChromaticityDiagram1Click", [this] { ChromaticityDiagram1Click(m_entries); }},
        // lamp-line overlays, function keys, and the forms whose items do nothing
        {"Cal1Click", [this] { ToggleLampOverlay(LampOverlay::Cal, m_entries); }},
        {"Neon1Click", [this] { ToggleLampOverlay(LampOverlay::Neon, m_entries); }},
        {"Zinc1Click", [this] { ToggleLampOverlay(LampOverlay::Zinc, m_entries); }},
        {"Cadmium1Click", [this] { ToggleLampOverlay(LampOverlay::Cadmium, m_entries); }},
        {"ArgonNIR1Click", [this] { ToggleLampOverlay(LampOverlay::ArgonNir, m_entries); }},
        {"DefineFunctionKeys1Click", [] { DefineFunctionKeys1Click(); }},
        {"BaselineCorrection1Click", [] {}},
        {"RamanLaserWavelength1Click", [] {}},
    };
}

void TForm1::installHooks()
{
    // The acquisition hooks' registration is kept in m_acquisitionHooks. Every install below goes
    // through m_hooks and binds one Hooks member to a callable.
    m_acquisitionHooks = core::InstallAcquisitionHooks();
    using core::Hooks;
    core::HookRegistration &r = m_hooks;
    r.install(&Hooks::CloseMainWindow, [this] { close(); });
    r.install(&Hooks::grresetbtnClick, [this] { grresetbtnClick(); });
    r.install(&Hooks::ConfigureChart, ConfigureChart);
    r.install(&Hooks::ResetLeftAxis, ResetLeftAxis);
    r.install(&Hooks::ResetCurveFitting, ResetCurveFitting);
    // StatusBars must already hold MaxChannels bars from buildClientArea. Each bar's y position is
    // narrowed to int16_t when stored.
    r.install(&Hooks::TakeStatusBarTops, [this] {
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            global.StatusBarTops[ch] = static_cast<int16_t>(StatusBars[ch]->y());
    });
    r.install(&Hooks::SetLeftAxis, SetLeftAxis);
    r.install(&Hooks::BottomAxisScreenPos, BottomAxisScreenPos);
    r.install(&Hooks::EditWavExit, mainwindow::EditWavExit);
    r.install(&Hooks::SetCursorWavelength, [](float wavelength) { SetCursorWavelength(wavelength); });
    // A channel number at or past StatusBars.size() is ignored.
    r.install(&Hooks::RepaintStatusBar, [this](uint8_t ch) {
        if (ch < StatusBars.size())
            StatusBars[ch]->repaintPanel(SaturationPanel);
    });
    r.install(&Hooks::RefillChannelSeries, [](uint8_t ch) { RefillChannelSeries(ch); });
    r.install(&Hooks::RepaintChart, [this] { Chart1->requestReplot(); });
    // The cursor texts follow the scans at the display's rate, not at the scans' own.
    r.install(&Hooks::UpdateCursorStatus,
              [this] { platform::FrameClock::instance().request(&m_cursorStatus, [] { UpdateCursorStatus(); }); });
    r.install(&Hooks::RestoreMainWindowState, [this] { setWindowState(global.SavedWindowState); });
    r.install(&Hooks::ClearSavedGraphs, ClearSavedGraphs);
    r.install(&Hooks::RecomputeWhiteTile, RecomputeWhiteTile);
    // Only applications whose entry pointer is set are asked to show their devices again.
    r.install(&Hooks::ShowApplicationDevicesAnew, [this] {
        if (m_entries.history)
            m_entries.history->ShowDevicesAnew();
        if (m_entries.irradiance)
            m_entries.irradiance->ShowDevicesAnew();
        if (m_entries.modes)
            m_entries.modes->ShowDevicesAnew();
        if (m_entries.service)
            m_entries.service->ShowDevicesAnew();
    });
}

} // namespace mainwindow
