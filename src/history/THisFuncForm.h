#pragma once
// The "History Channel Function Entry" form: the definitions of F1 .. F8 (one tab each), the
// output settings, and ".hcf" files. Edits go into HcfFunctions when the tab is checked (a tab
// change, leaving the tabs, OK); "hcf.ini" is written on OK. It stays on top and lives for the
// run; the time-series window shows it read-only and modeless.
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "state/global.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace platform {
class RadioGroup;
class TabControl;
}

namespace history {

class THisFuncForm : public QDialog {
    Q_OBJECT
public:
    explicit THisFuncForm(QWidget *parent = nullptr);
    ~THisFuncForm() override;

    // Editing use, modal: "hcf.ini" loaded first, written again when closed with OK.
    void ShowHistoryFunctionEntry();
    // Read-only use while a time series runs: shown modeless; the tabs still switch, OK and
    // Cancel only hide the form.
    void ShowFunctionEntryReadOnly();

    void ShowFunctionTab();
    // A device change while the form is shown: the tab's channel lists name the instruments now,
    // each keeping the instrument it names (none while it is away, and it again once it is back).
    void ShowDevicesAnew();
    bool ValidateHistoryFunctionTab();
    void SetFunctionEntryReadOnly();
    void SetFunctionEntryEditable();

    // Event handlers.
    void TabControl1Changing(bool &allowChange);
    void TabControl1Change();
    void TabControl1Exit(bool &allowExit);
    void RadioGroupFTypeClick();
    void RadioXClick();
    void RadioYClick();
    void RadioSaveNoClick();
    void RadioSaveYesClick();
    // "Save every" as it is left or at Enter: false when its text was refused.
    bool EditeveryExit();
    void SaveHCFBtnClick();
    void HCFSaveSetbtnClick();
    void HCFLoadSetbtnClick();
    void InputFRadioButtonClick();
    void ScriptRadioButtonClick();
    void NodisplayClick();
    void okbtnClick();
    void cancelbtnClick();
    void btnLegendClick();
    void EditScriptButtonClick();

    platform::TabControl *TabControl1 = nullptr;
    platform::RadioGroup *RadioGroupFType = nullptr;
    platform::RadioGroup *RadioGroupMmode = nullptr;
    QGroupBox *GroupBoxFDef = nullptr;
    QStackedWidget *FunctionPages = nullptr;  // one page per type, no tabs shown
    QWidget *IntegralPage = nullptr;
    QWidget *UserDefinedPage = nullptr;
    QWidget *ViewSpectrumPage = nullptr;
    QWidget *PeakPage = nullptr;
    QWidget *OxygenPage = nullptr;

    QComboBox *ComboBoxChannel1 = nullptr;
    QLineEdit *EditFrom1 = nullptr;
    QLineEdit *EditTo1 = nullptr;
    QLineEdit *EditMF = nullptr;

    QGroupBox *GroupBoxUDType = nullptr;
    QRadioButton *InputFRadioButton = nullptr;
    QRadioButton *ScriptRadioButton = nullptr;
    QPushButton *EditScriptButton = nullptr;
    QPushButton *btnLegend = nullptr;
    QLabel *LabelUD = nullptr;
    QLineEdit *Edituserdefined = nullptr;

    QComboBox *ComboBoxChannel2 = nullptr;
    QLineEdit *EditFrom2 = nullptr;
    QLineEdit *EditTo2 = nullptr;
    QLineEdit *EditNrPeak = nullptr;

    QComboBox *ComboBoxChannel3 = nullptr;
    QLineEdit *EditFrom3 = nullptr;
    QLineEdit *EditTo3 = nullptr;
    platform::RadioGroup *peakdef = nullptr;

    QComboBox *ComboBoxChannel4 = nullptr;

    QGroupBox *GroupBoxDisplay = nullptr;
    platform::RadioGroup *RadioX = nullptr;
    platform::RadioGroup *RadioY = nullptr;
    QLabel *LabelDisplayLast = nullptr;
    QLineEdit *EditDisplayTime = nullptr;
    QRadioButton *RadioSeconds = nullptr;
    QRadioButton *RadioMinutes = nullptr;
    QRadioButton *RadioHours = nullptr;
    QLabel *LabelYMin = nullptr;
    QLineEdit *Editymin = nullptr;
    QLabel *LabelYMax = nullptr;
    QLineEdit *Editymax = nullptr;

    QCheckBox *Nodisplay = nullptr;

    QGroupBox *GroupBoxSave = nullptr;
    QRadioButton *RadioSaveNo = nullptr;
    QRadioButton *RadioSaveYes = nullptr;
    QLabel *LabelSaveEvery = nullptr;
    QLineEdit *Editevery = nullptr;
    QLabel *LabelEverySeconds = nullptr;
    QLabel *LabelToFile = nullptr;
    QPushButton *SaveHCFBtn = nullptr;
    QCheckBox *CreateBackup = nullptr;

    QPushButton *okbtn = nullptr;
    QPushButton *cancelbtn = nullptr;
    QPushButton *HCFSaveSetbtn = nullptr;
    QPushButton *HCFLoadSetbtn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDefinitionPages();
    void buildDisplayGroup();
    void buildSaveGroup();
    void bindHandlers();
    // The X-axis group with "Display Last", its edit and units shown or hidden; those four
    // follow a fixed X axis while the group is shown.
    void setXAxisShown(bool shown);
    void updateDisplayLast();
    void updateDisplayGroup();
    void updateSaveControls();
    void showLegendButton();
    QList<QWidget *> editingControls() const;
    // The record of the tab shown.
    core::Global::HCFrecord &record();
    void addFields();

    // The instrument (serial number) each function is computed from, so that a device change while
    // the form is open leaves every function on its own: taken as the definitions are loaded and
    // as a tab is checked. Empty for a function of no channel, or of a channel without one.
    struct FunctionInstrument {
        QString serial;
        QString name;
    };
    void takeFunctionInstruments();
    // The channel function f's instrument sits at now: -1 when it went; the record's channel when
    // it has none.
    int channelOfFunction(int f) const;
    // OK: each function given the channel of its instrument now; false, after showing the first
    // one whose instrument went and telling it, when one did.
    bool functionsOnTheirInstruments();

    bool ViewOnly = false;
    // The channel lists (the integral's, spectrum view's, peak's and oxygen's) and the instrument
    // each names, item k for channel k as the list was filled.
    std::array<QComboBox *, 4> channelBoxes() const;
    core::ChosenInstrument &choiceOf(const QComboBox *box);
    std::array<core::ChosenInstrument, 4> channelChoices;
    std::array<FunctionInstrument, core::Global::HistoryFunctionCount> functionInstruments;
    // The typed fields of the tab, in the form's order; a page or group the type hides is not
    // checked.
    core::FieldTable fields{this};
};

extern THisFuncForm *HisFuncForm;

} // namespace history
