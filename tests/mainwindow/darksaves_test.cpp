// Save Dark and Save Reference in the whole program: a channel whose instrument has taken no scan
// since it was set up has nothing to save, and its instrument's files stay as they were.
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history_integral.h"
#include "mainwindow/window/TForm1.h"
#include "program_fixture.h"
#include "state/kit/textfile.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <map>

namespace darksaves_test {

using core::global;
using mainwindow::Form1;
namespace virt = platform::virt;

class DarkReferenceSaves : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        history::RegisterHistory();
        for (const char *serial : {"A", "B"}) {
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
            virt::Eeprom(serial)->StandAloneMeas.IntegrationTime = 100;  // a scan takes 100 ms
        }
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        Form1->show();
        global.DataDir = dir.path() + "/data/";
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    static void menu(const char *item) { Form1->menuItem(QString::fromLatin1(item))->trigger(); }
    static void button(const char *name) { qobject_cast<QToolButton *>(Form1->control(QString::fromLatin1(name)))->click(); }
    static std::map<QString, QByteArray> files()
    {
        std::map<QString, QByteArray> bytes;
        for (const char *name : {"A.DRK", "B.DRK", "A.REF", "B.REF"})
            bytes[name] = kit::ReadFileBytes(global.DataDir + name);
        return bytes;
    }
    static QString names(const std::map<QString, QByteArray> &before, const std::map<QString, QByteArray> &after)
    {
        QStringList changed;
        for (const auto &[name, bytes] : after)
            if (before.at(name) != bytes)
                changed << name;
        return changed.join(' ');
    }
};

// A dark and a reference of both instruments saved, then B unplugged and plugged back: neither
// has a scan now. Save Dark and Save Reference leave each such channel out, its files as they
// were and nothing marked saved, and say so; once the channel has a scan, they save it.
TEST_F(DarkReferenceSaves, AChannelWithoutAScanKeepsItsFilesUntilItHasOne)
{
    struct Case {
        const char *what;
        std::function<void()> open;  // after the change
        std::function<void()> saveDark, saveReference;
        QStringList told;            // before a scan
        std::function<void()> scan;  // until the channels saved have one
        QStringList toldAfter;
        QString written;             // the files the saves then write
    };
    const auto measure = [] {
        run("StartStopbuttonClick");
        pass(250);
    };
    const QStringList toldBoth = {"No dark saved for Bench A, Bench B: no scan taken yet",
                                  "No reference saved for Bench A, Bench B: no scan taken yet"};
    const QStringList savedBoth = {"Dark data has been saved for: Bench A Bench B",
                                   "Reference data has been saved for: Bench A Bench B"};
    const Case cases[] = {
        {"tool bar", {}, [] { button("darkbtn"); }, [] { button("refbtn"); }, toldBoth, measure, savedBoth,
         "A.DRK A.REF B.DRK B.REF"},
        {"File menu", {}, [] { menu("Dark1"); }, [] { menu("Reference1"); }, toldBoth, measure, savedBoth,
         "A.DRK A.REF B.DRK B.REF"},
        {"the time-series window of a run on A",
         [] {
             testsupport::SetOneIntegralFunction();
             global.HistorySave = 0;
             global.HistoryOutputFile = global.DataDir + "History.dat";
             history::SaveHistorySettings();
             run("StartMeasuring1Click");
             ASSERT_NE(history::HisdrawForm, nullptr);
         },
         [] { history::HisdrawForm->darkbtn->click(); }, [] { history::HisdrawForm->refbtn->click(); },
         {"No dark saved for Bench A: no scan taken yet", "No reference saved for Bench A: no scan taken yet"},
         [] { pass(250); }, {}, "A.DRK A.REF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        measure();
        dialogs.answer(savedBoth[0]).answer(savedBoth[1]);
        menu("Dark1");
        menu("Reference1");
        run("StartStopbuttonClick");
        pass(50);
        const std::map<QString, QByteArray> saved = files();
        for (const auto &[name, bytes] : saved)
            ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();

        dialogs.answer("Spectrometer \"Bench B\" (serial number B) disconnected");
        ASSERT_TRUE(virt::Unplug("B"));
        pass(300);
        ASSERT_TRUE(virt::Plug("B"));
        pass(300);
        ASSERT_EQ(global.NrOfChannels, 2);
        if (c.open)
            c.open();

        for (const QString &text : c.told)
            dialogs.answer(text);
        c.saveDark();
        c.saveReference();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(names(saved, files()), "") << "the files as they were";
        EXPECT_EQ(global.DarkSaved, core::PerChannel<bool>{});
        EXPECT_EQ(global.ReferenceSaved, core::PerChannel<bool>{});

        c.scan();
        for (const QString &text : c.toldAfter)
            dialogs.answer(text);
        c.saveDark();
        c.saveReference();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(names(saved, files()), c.written);
        EXPECT_TRUE(global.DarkSaved[0] && global.ReferenceSaved[0]);
    }
}

} // namespace darksaves_test
