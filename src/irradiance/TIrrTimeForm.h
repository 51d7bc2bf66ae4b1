#pragma once
// "Irradiance versus Time Function Entry ": an older entry of eight irradiance time functions of
// its own, kept in "irrtime.ini", sharing the output settings of the irradiance time series. OK
// starts the irradiance time series (which evaluates the functions of the settings form's
// time-series page). Nothing in the program opens it; its instance is made on first use.
#include "core/settings/typedfields.h"
#include "state/kit/settingsfile.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace platform {
class RadioGroup;
class TabControl;
} // namespace platform

namespace irradiance {

// One function of the entry: channel, item of the parameter list (19 "None"; 2..9 radiometric,
// which use the range), the range in nm, the axis modes (0 Auto, 1 Fixed), the time shown in its
// unit (0 s, 1 min, 2 h) and the fixed y range.
struct LegacyIrrTimeFunction {
    uint8_t Channel = 0;
    int16_t Parameter = 19;
    double From = 0;
    double To = 0;
    uint8_t XAxisMode = 0;
    uint8_t YAxisMode = 0;
    int32_t DisplayTime = 1;
    uint8_t DisplayUnit = 1;
    double YMin = 0;
    double YMax = 100;
};

struct LegacyIrrTimeSettings {
    std::array<LegacyIrrTimeFunction, 8> Functions{};
    bool Save = false;
    int32_t SaveEvery = 0;
    QString OutputFile;
    bool NoDisplay = false;
    bool CreateBackup = true;
};

constexpr int16_t LegacyParameterNone = 19;

// The parameter as "irrtime.ini" holds it (written negated): a positive value above 5 is moved
// past the four photon items, then the sign dropped; none for a value that names no item.
std::optional<int16_t> LegacyParameterFromFile(int value);
// Numbers past the end read 0; a parameter that names no item throws platform::EInOutError
// naming the file and the line.
LegacyIrrTimeSettings ReadIrrTimeIni(const QString &path);
void WriteIrrTimeIni(const QString &path, const LegacyIrrTimeSettings &settings);

class TIrrTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TIrrTimeForm(QWidget *parent = nullptr);
    ~TIrrTimeForm() override;

    platform::TabControl *TabControl1;
    QGroupBox *GroupBoxFDef;
    QComboBox *ComboBoxChannel;
    platform::RadioGroup *Irrparambox;
    QLabel *LabelWav;
    QLabel *LabelFrom;
    QLabel *LabelTo;
    QLineEdit *EditFrom;
    QLineEdit *EditTo;
    QGroupBox *irrdisplaygroup;
    platform::RadioGroup *irrRadioX;
    platform::RadioGroup *irrRadioY;
    QLineEdit *IrrEditDisplayTime;
    QRadioButton *irrradioSeconds;
    QRadioButton *irrradioMinutes;
    QRadioButton *irrradioHours;
    QLineEdit *irrEditymin;
    QLineEdit *irrEditymax;
    QCheckBox *Nodisplay;
    QRadioButton *RadioSaveNo;
    QRadioButton *RadioSaveYes;
    QLineEdit *Editevery;
    QLabel *LabelToFile;
    QCheckBox *CreateBackup;

    std::array<LegacyIrrTimeFunction, 8> Functions{};
    // The selected function's edits; the range only for a radiometric parameter. Nothing in the
    // dialog follows the parameter chosen, so the fields are checked whether shown or not.
    core::FieldTable fields{this};

    // The entry: "irrtime.ini" loaded, the selected function shown, the dialog modal; OK stores
    // the function, saves the file, hides the main window and starts the irradiance time series.
    // A function that cannot be stored starts nothing.
    void ShowIrrTimeForm();
    void LoadIrrTimeIni();
    void SaveIrrTimeIni();
    void ShowFunction();
    // False, after the message, when the channel is not available. The numbers are the OK check's.
    bool StoreFunction();

private:
    int selected() const;
    void updateControls();
};

extern TIrrTimeForm *IrrTimeForm;

} // namespace irradiance
