#pragma once
// The Color of Object Settings form: every setting of the colour measurement. Page "LABChart"
// sets up the live L*a*b* chart (its controls are read by the chart on every scan), page "Time
// Series" the eight colour time functions F1 .. F8 and their output.
#include "colour/coosettings.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "state/cie/labtorgb.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class PageControl;
class RadioGroup;
class TabControl;
} // namespace platform

namespace colour {

// How an add of a reference colour to the product table ended.
enum class AddStatus : uint8_t {
    Added = 0,           // appended, or replaced after Yes
    MissingMarker = 1,   // a line without "X"
    FaultyLine = 2,      // a line whose numbers could not be read
    TableMissing = 3,
    EmptyProductId = 4,
    Declined = 5,        // No to the replacement
    InvalidColour = 6,   // a reference edit that is no number of the table (told)
};

class Tcooform : public QDialog {
    Q_OBJECT
public:
    explicit Tcooform(QWidget *parent = nullptr);
    ~Tcooform() override;

    static constexpr int ChartPage = 0;
    static constexpr int TimePage = 1;

    // Page "LABChart".
    platform::PageControl *PageControl1;
    QWidget *TabSheetChart;
    QWidget *TabSheetTime;
    QComboBox *ComboBoxchannel;
    platform::RadioGroup *Illuminant;
    platform::RadioGroup *rgobserverchart;
    QLineEdit *EditPID;
    QLineEdit *EditLREF;
    QLineEdit *Editaref;
    QLineEdit *Editbref;
    QLabel *refpanel;
    QCheckBox *DisplayChart;
    QCheckBox *DisplayREF;
    QCheckBox *DisplayMeas;
    // "Display following Color Parameters", in the order of ColorParameterBox.
    std::array<QCheckBox *, ColorParameterBoxCount> ParameterBoxes{};
    QLabel *Filenamelabel;
    QPushButton *ChangeOutputBtn;
    QPushButton *OpenDBBTN;
    QPushButton *selectrefbtn;
    QPushButton *Addrefbtn;
    QLineEdit *Edit1;
    QCheckBox *CheckBoxAddRef;
    QPushButton *StartChartbtn;
    QGroupBox *gbYoffset;
    QGroupBox *gbDorvikColor;

    // Page "Time Series".
    platform::TabControl *TabControl1;
    QComboBox *cooComboBox1;
    platform::RadioGroup *cooRadioGroup1;
    platform::RadioGroup *rgObserverTime;
    platform::RadioGroup *Cooparambox;
    QGroupBox *coodisplaygroup;
    platform::RadioGroup *cooRadioX;
    platform::RadioGroup *cooRadioY;
    QLabel *lblDisplayLast;
    QLineEdit *cooEditDisplayTime;
    QRadioButton *cooradioSeconds;
    QRadioButton *cooradioMinutes;
    QRadioButton *cooradioHours;
    QLabel *lblYMin;
    QLabel *lblYMax;
    QLineEdit *cooEditymin;
    QLineEdit *cooEditymax;
    QGroupBox *GroupBox1;
    QPushButton *cooDBbtn;
    QPushButton *cooSelectbtn;
    QPushButton *cooAddBtn;
    QLineEdit *cooEditDB;
    QGroupBox *GroupBox2;
    QLineEdit *cooProductID;
    QLineEdit *cooLRef;
    QLineEdit *cooAref;
    QLineEdit *coobREF;
    QLabel *coorefpanel;
    QCheckBox *cooNodisplay;
    QGroupBox *cooGroupBoxSave;
    QRadioButton *cooRadioSaveNo;
    QRadioButton *cooRadioSaveYes;
    QLabel *lblSaveEvery;
    QLineEdit *cooEditevery;
    QLabel *lblSeconds;
    QLabel *cooLabelToFile;
    QPushButton *cooSaveHCFBtn;
    QCheckBox *cooCreateBackup;

    QPushButton *okbtn;
    QPushButton *Cancelbtn;
    QPushButton *SaveCOOBtn;
    QPushButton *LoadCOOBtn;

    // colchrt.ini to the controls of page "LABChart" and LabResultsFile; a missing file is
    // written with the defaults. A damaged one throws and changes nothing.
    void LoadColorChartSettings();
    void SaveColorChartSettings();
    // cootime.ini into CooTimeFunctions and the output settings, then the reference of the
    // selected function to its edits; a missing file is written with the defaults.
    void LoadColorTimeSettings();
    void SaveColorTimeSettings();

    // The selected tab's function to the controls, and back: taken whole, or false with the message
    // of the first value refused and nothing of the function taken.
    void ShowColorTimeFunction();
    bool StoreColorTimeFunction();
    void ReloadColorTimePage();
    void DisableColorTimeControls();
    void EnableColorTimeControls();

    void CooparamboxClick();
    void cooNodisplayClick();
    void cooRadioXClick();
    void cooRadioYClick();
    void cooRadioSaveNoClick();
    void cooRadioSaveYesClick();
    // "Save every" as it is left: the whole seconds taken, or the value in use shown again after
    // one message; false when the text was refused.
    bool cooEditeveryExit();
    // A reference's panel from its three edits (the chart's, the time series'); a refusal told
    // for the edit left only.
    void EditLREFExit(QLineEdit *left = nullptr);
    void cooLRefExit(QLineEdit *left = nullptr);

    void ChangeOutputBtnClick();
    void cooSaveHCFBtnClick();
    void SaveCOOBtnClick();
    void LoadCOOBtnClick();
    void okbtnClick();
    void CancelbtnClick();

    // The product table: "Open Color Reference Table", "&Select" and "&Add" of both pages.
    void OpenDBBTNClick();
    void selectrefbtnClick();
    void AddrefbtnClick();
    // The L*a*b* chart's "Save as Reference Color": the texts of the chart page's reference edits
    // go into the table under productId; the colour to add is shown from lab.
    AddStatus AddReferenceToTable(const cie::Triple &lab, const QString &productId);

    // "Start LABChart Measurements": the checks of the chosen channel, then the chart.
    void StartChartbtnClick();

    // What the chart reads of the form.
    int ColourChannel() const;
    int IlluminantIndex() const;
    int ObserverIndex() const;
    bool ParameterShown(ColorParameterBox box) const;
    // The reference L*, a*, b* of the chart's edits. An edit is read when its text has changed
    // since it was read last, so a text that is no number is told once; the value before it
    // stays in use.
    void ChartReference(double &L, double &a, double &b);

    // The form shown during a colour time series by the time-series display's Info: modeless,
    // on top, on page "Time Series", its time-series controls disabled.
    void ShowAsInformation();

protected:
    void showEvent(QShowEvent *event) override;
    // Escape is Cancel.
    void reject() override { CancelbtnClick(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChartPage();
    void buildTimePage();
    // The channel lists anew, item k for channel k; each choice kept as an index, or (while the form
    // was open over a device change) on its instrument.
    void fillChannelBoxes(bool followInstruments = false);
    void takeChartSettings(const ColorChartSettings &s);
    ColorChartSettings chartSettings() const;
    void showOutputSettings();
    void setColorTimeControlsEnabled(bool enabled);
    void closeWith(int result);
    void pageChanging(bool &allow);
    void pageChanged();
    void loadColorTimeFile(const QString &path);
    void colourReferencePanel(QLabel *panel, QLineEdit *L, QLineEdit *a, QLineEdit *b);
    void loadTableSetting();
    // The instruments the channel lists name: item k for channel k as they were filled.
    core::GridRowInstruments channelItems;
    AddStatus addReference(const QString &productId, const std::array<QLineEdit *, 3> &edits,
                           const cie::Triple *shownColour, const QString &emptyMessage);

    COOTIMErecord &timeRecord();
    void addTimeFields();
    // The shown function's display edits and its reference, checked while page "Time Series" shows
    // them; the reference is also shown alone (a settings file loaded again).
    core::FieldTable m_displayFields{nullptr};
    core::FieldTable m_referenceFields{nullptr};

    std::array<QString, 3> m_parsedReference;
    std::array<double, 3> m_reference{100, 0, 100};
    bool m_referenceParsed = false;
};

extern Tcooform *cooform;

// The reference L*, a*, b* the chart page's edits hold now; an edit that is no number is told and
// counts 0.
cie::Triple TypedChartReference(const Tcooform &form);

// The component names of the pages, as FormOutcome reports them.
inline constexpr const char *ChartPageName = "TabSheetChart";
inline constexpr const char *TimePageName = "TabSheetTime";

} // namespace colour
