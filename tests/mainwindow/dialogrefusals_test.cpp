#include "chart_fixture.h"
#include "mainwindow/commands/TequiF.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "platform/application.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>

namespace dialogrefusals_test {

using core::global;

// The chart's dialogs that take typed numbers: a refused one keeps its dialog open on it.
class DialogRefusals : public testsupport::MainChartFixture {
protected:
    // Everything the dialogs could apply: smoothing, integral ranges, the equidistant grid, the
    // axes, and the files they write.
    QString applied() const
    {
        QStringList values;
        for (int ch = 0; ch < 2; ++ch)
            values << QString::number(global.SmoothingPixels[ch]) << QString::number(global.SplineEnabled[ch]);
        for (const auto &r : global.IntegralRanges)
            values << QString::number(r.Enabled) << QString::number(r.FromWavelength) << QString::number(r.Factor);
        values << QString::number(global.EquiStartWavelength) << QString::number(global.EquiInterval)
               << QString::number(chart.bottomAxis().minimum()) << QString::number(chart.bottomAxis().maximum())
               << QString::number(chart.leftAxis().maximum());
        for (const char *file : {"integral.ini", "equi.ini", "prefs.ini"})
            values << QString::fromLatin1(kit::FileExists(dir.file(file)) ? kit::ReadFileBytes(dir.file(file)) : "none");
        return values.join(' ');
    }

    mainwindow::TssForm smoothing;
    mainwindow::Tintegralform integrals;
    mainwindow::TequiF equidistant;
    QDialog *shownForm = nullptr;  // the form being answered
};

TEST_F(DialogRefusals, ARefusedValueKeepsItsDialogOpenOnItsFieldAndAppliesNothing)
{
    struct Case {
        const char *caption;
        std::function<void()> command;
        std::function<void()> type;
        QString message;
        QString field;
    };
    const Case cases[] = {
        {"Smoothing and Spline", mainwindow::ShowSmoothingSpline,
         [&] {
             smoothing.EditMSmooth->setText("3");
             smoothing.Edits1Smooth->setText("2.5");
         },
         "2.5 is not a valid value (0 to 32767).", "Edits1Smooth"},
        {"Integral Range", [] { mainwindow::ShowIntegrals(); },
         [&] {
             integrals.CheckBoxes[0]->setChecked(true);
             integrals.EditFroms[0]->setText("abc");
         },
         "abc is not a valid value.", "EditFrom1"},
        {"Export to ASCII - equidistance settings", [] { mainwindow::EditEquidistantSettings(); },
         [&] {
             equidistant.edtStartWavEqui->setText("300");
             equidistant.edtIntervalEqui->setText("0");
         },
         "0 is not a valid value.", "edtIntervalEqui"},
        {"Change Graph Scale", mainwindow::ShowGraphScale,
         [&] { qobject_cast<mainwindow::TVScaleXY *>(shownForm)->setTexts({"700", "x", "0", "5000"}); },
         "x is not a valid value.", "MXmax"},
        // Values the files' 4-byte fields cannot hold.
        {"Integral Range", [] { mainwindow::ShowIntegrals(); },
         [&] { integrals.Factors[0]->setText("1E39"); },
         "1E39 is not a valid value (-3.4E+38 to 3.4E+38).", "MF1"},
        {"Integral Range", [] { mainwindow::ShowIntegrals(); },
         [&] { integrals.EditFroms[3]->setText("1e300"); },
         "1e300 is not a valid value (-3.4E+38 to 3.4E+38).", "EditFrom4"},
        {"Change Graph Scale", mainwindow::ShowGraphScale,
         [&] { qobject_cast<mainwindow::TVScaleXY *>(shownForm)->setTexts({"700", "3.5E38", "0", "5000"}); },
         "3.5E38 is not a valid value (-3.4E+38 to 3.4E+38).", "MXmax"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        // The files as a first opening leaves them: the refusal must not change them.
        mainwindow::LoadIntegralSettings();
        mainwindow::ReadEquiIni();
        const QString before = applied();
        QString field;
        bool open = false;
        dialogs.clear();
        dialogs.then(c.caption, [&](const platform::DialogRequest &r) {
            shownForm = r.form;
            c.type();
        });
        dialogs.then(c.caption, [&](const platform::DialogRequest &r) {
            open = r.form->isVisible();
            field = r.form->focusWidget() ? r.form->focusWidget()->objectName() : QString();
        }, platform::mrCancel);
        platform::RunHandler(c.command);
        EXPECT_EQ(dialogs.unanswered(), 0u) << "asked again after the refusal";
        EXPECT_TRUE(open);
        EXPECT_EQ(field, c.field);
        EXPECT_TRUE(dialogs.shown().contains(c.message)) << dialogs.shown().join(" / ").toStdString();
        EXPECT_EQ(applied(), before);
    }
}

} // namespace dialogrefusals_test
