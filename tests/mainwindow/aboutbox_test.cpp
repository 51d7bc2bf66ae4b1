/*
 * Tests the About box. about() runs the menu command with a dialog hook that, while the box is
 * open, copies its texts, list lines, geometry, heading and column positions, list font and logo
 * colours into Shown. The box tests declare virtual instruments with chosen firmware and FPGA
 * versions, start up, change channel state, and compare what was shown. The AboutSystemInfo tests
 * call the OS-version and memory functions directly with table inputs and check this system's own
 * values.
 */
#include "core/device/reconnect.h"
#include "mainwindow/commands/TAboutBox.h"
#include "mainwindow/commands/aboutbox.h"
#include "scanroad_fixture.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QSysInfo>

namespace aboutbox_test {

using core::global;
using mainwindow::OsPlatform;
using mainwindow::TAboutBox;
namespace virt = platform::virt;

class AboutBox : public scanroad::ScanRoadTest {
protected:
    // Builds an instrument declaration carrying the given firmware and FPGA version strings.
    static virt::InstrumentDeclaration versioned(const QString &serial, const QString &firmware, const QString &fpga)
    {
        virt::InstrumentDeclaration s = instrument(serial);
        s.firmwareVersion = firmware;
        s.fpgaVersion = fpga;
        return s;
    }

    // Runs the menu command; what the box showed while it was open.
    struct Shown {
        QString caption, product, version, library, os, memory;
        QStringList lines;
        QSize size;
        QList<int> headings, headingRights, columns;
        int logoRight = 0, logoPictureWidth = 0, separatorRight = 0, okRight = 0;
        QString listFont;
        QColor logoEdge, logoFace, highlight, face;
    };
    Shown about()
    {
        Shown shown;
        dialogs.then("About Quintelle", [&](const platform::DialogRequest &request) {
            auto *box = qobject_cast<TAboutBox *>(request.form);
            // ASSERT inside the lambda returns only from the lambda, so a missing box leaves Shown
            // at its defaults and about() still returns.
            ASSERT_NE(box, nullptr);
            shown.caption = box->windowTitle();
            shown.product = box->SKUName->text();
            shown.version = box->Version->text();
            shown.library = box->lblDLLversion->text();
            shown.os = box->OS->text();
            shown.memory = box->PhysMem->text();
            for (int i = 0; i < box->ListBox1->count(); ++i)
                shown.lines << box->ListBox1->item(i)->text();
            shown.size = box->size();
            shown.logoRight = box->Image1->geometry().right();
            shown.logoPictureWidth = box->Image1->pixmap().width();
            shown.separatorRight = box->Bevel1->geometry().right();
            shown.okRight = box->OKButton->geometry().right();
            for (const QLabel *heading : {box->Serialnum, box->lblDetector, box->lblFirmwareVersion, box->lbl_FPGA}) {
                shown.headings << heading->x();
                shown.headingRights << heading->x() + heading->fontMetrics().horizontalAdvance(heading->text());
            }
            // Where the list draws the first characters of its columns: the item's left inside the
            // viewport, the style's text margin, and the advance of the characters before them.
            if (box->ListBox1->count() > 0) {
                const QListWidget *list = box->ListBox1;
                // The item's top-left is mapped from viewport to box coordinates, the same frame
                // as each heading's x().
                const int itemLeft = list->viewport()->mapTo(box, list->visualItemRect(list->item(0)).topLeft()).x();
                const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
                const QFontMetrics metrics(list->font());
                for (int chars : {0, 11, 29, 46})
                    shown.columns << itemLeft + margin + metrics.horizontalAdvance(list->item(0)->text().left(chars));
            }
            shown.listFont = box->ListBox1->font().family();
            const QImage logo = box->Image1->pixmap().toImage();
            // (0, 10) lies on the logo's left edge and (5, 5) inside it; they are compared with
            // the palette's Light and Button colours.
            shown.logoEdge = logo.pixelColor(0, 10);
            shown.logoFace = logo.pixelColor(5, 5);
            shown.highlight = box->palette().color(QPalette::Light);
            shown.face = box->palette().color(QPalette::Button);
        });
        mainwindow::About1Click();
        return shown;
    }
    // Searches the top-level widgets for any TAboutBox; used after the command returns to show the
    // box was freed.
    static bool aboutBoxAlive()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TAboutBox *>(w))
                return true;
        return false;
    }
};

TEST_F(AboutBox, ListsEveryActiveChannelAndLeavesAnUnknownDetectorEmpty)
{
    ASSERT_TRUE(virt::AddInstrument(versioned("SER_A", "001.020.000.000", "005.000.000.000")));
    ASSERT_TRUE(virt::AddInstrument(versioned("SER_B", "001.021.000.000", "005.001.000.000")));
    ASSERT_TRUE(virt::AddInstrument(versioned("SER_C", "002.000.000.001", "006.001.000.000")));
    ASSERT_TRUE(virt::AddInstrument(virt::Tcd1304Instrument("SER_D", "Bench D")));
    startUp();
    // SER_B's detector column comes out blank, not a repeat of SER_A's name.
    global.DeviceConfigs[1].DetectorType = 42;  // outside the table, after a named one
    // The inactive channel 2 (SER_C) is neither listed nor asked for its versions.
    global.ChannelActive[2] = 0;

    const Shown shown = about();
    EXPECT_EQ(shown.caption, "About Quintelle©");
    EXPECT_EQ(shown.product, "Quintelle©");
    EXPECT_EQ(shown.version, "Version 7.5.0");
    EXPECT_EQ(shown.lines, (QStringList{
                               "SER_A      Sony-ILX554       001.020.000.000  005.000.000.000",
                               "SER_B                        001.021.000.000  005.001.000.000",
                               "SER_D      TCD1304           001.020.000.000  005.000.000.000",
                           }));
    EXPECT_EQ(shown.library, "KR4107 driver layer version: 1.9.0.0");
    EXPECT_EQ(calls({"QVX_GetVersionInfo"}),
              (QStringList{call("QVX_GetVersionInfo", "SER_A"), call("QVX_GetVersionInfo", "SER_B"),
                           call("QVX_GetVersionInfo", "SER_D")}));
    EXPECT_GE(shown.size.width(), 521) << "wider where the headings need more room";
    EXPECT_EQ(shown.size.height(), 351);
    // The logo, the separator and OK end 8 pixels inside the right edge, the box's width whatever.
    const int inside = shown.size.width() - 9;
    EXPECT_EQ(shown.logoRight, inside);
    EXPECT_EQ(shown.logoPictureWidth, inside - 7);
    EXPECT_EQ(shown.separatorRight, inside);
    EXPECT_EQ(shown.okRight, inside);
    // Each heading over its column, clear of the next one.
    EXPECT_EQ(shown.headings, shown.columns);
    // Each heading's text must end before the next heading starts.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(shown.headingRights[i], shown.headings[i + 1]) << i;
    EXPECT_EQ(shown.listFont, "Courier New");
    // One word, a space, then major.minor, such as "Linux 6.1".
    EXPECT_TRUE(shown.os.contains(QRegularExpression("^\\S+ \\d+\\.\\d+$"))) << shown.os.toStdString();
    // This system's name and memory.
    const QString system = shown.os.section(' ', 0, 0);
    EXPECT_TRUE(shown.memory.contains(QRegularExpression("^Physical memory available to " + system + ": [1-9]\\d* MB$")))
        << shown.memory.toStdString();
    EXPECT_EQ(shown.logoEdge, shown.highlight);
    EXPECT_EQ(shown.logoFace, shown.face);
    // The box is checked for after About1Click has returned.
    EXPECT_FALSE(aboutBoxAlive()) << "the box is freed when it closes";
}

TEST_F(AboutBox, AFailingVersionQueryIsReportedPerChannelAndTheBoxStillShows)
{
    ASSERT_TRUE(virt::AddInstrument(versioned("SER_A", "001.020.000.000", "005.000.000.000")));
    ASSERT_TRUE(virt::AddInstrument(instrument("SER_B")));
    ASSERT_TRUE(virt::AddInstrument(instrument("SER_C")));
    startUp();
    // Both failing channels show an error dialog, answered below, before the box itself opens.
    virt::InjectFault({"QVX_GetVersionInfo", platform::QVX_ERR_COMMUNICATION, virt::Always, "SER_B"});
    virt::InjectFault({"QVX_GetVersionInfo", platform::QVX_ERR_COMMUNICATION, virt::Always, "SER_C"});
    dialogs.answer("Error in QVX_GetVersionInfo").answer("Error in QVX_GetVersionInfo");

    const Shown shown = about();
    EXPECT_EQ(dialogs.shown(), (QStringList{"Error in QVX_GetVersionInfo", "Error in QVX_GetVersionInfo",
                                            "About Quintelle©"}));
    // A channel whose query failed keeps its serial and detector, followed by 9 blanks, 31
    // characters in all.
    EXPECT_EQ(shown.lines, (QStringList{"SER_A      Sony-ILX554       001.020.000.000  005.000.000.000",
                                        "SER_B      Sony-ILX554" + QString(5 + 2 + 2, ' '),
                                        "SER_C      Sony-ILX554" + QString(5 + 2 + 2, ' ')}));
    EXPECT_EQ(shown.library, "KR4107 driver layer version: 1.9.0.0");
}

TEST_F(AboutBox, SimulationListsOneSimulatedChannelWithoutVersions)
{
    startUp();
    core::SetUpSimulatedChannel();
    const Shown shown = about();
    // The simulated channel is one 31-character line with no version query, so the driver version
    // is left empty.
    EXPECT_EQ(shown.lines, QStringList{"Simulated" + QString(22, ' ')});
    EXPECT_EQ(shown.library, "KR4107 driver layer version: ");
    EXPECT_TRUE(calls({"QVX_GetVersionInfo"}).isEmpty());
}

TEST(AboutSystemInfo, OsVersionFollowsThePlatformRules)
{
    struct Case {
        OsPlatform platform;
        int major, minor;
        uint32_t build;
        const char *servicePack;
        bool win64;
        const char *text;
    };
    // Windows9x 4.0, 4.10 and 4.90 are named, and only the low 16 bits of the build count
    // (0x040003B6 gives 950). A blank service pack is dropped, and no 64 bit is shown. WindowsNT
    // 5.0, 5.1 and 6.0 are named and may add "64 bit". Other NT versions below 5 or above 6 read
    // "NT major.minor" with no 64 bit. Other platforms give only the name and version.
    const Case cases[] = {
        {OsPlatform::Windows9x, 4, 0, 0x040003B6, "", false, "Windows 95 (Build 950)"},
        {OsPlatform::Windows9x, 4, 3, 1212, " B ", false, "Windows 95 (Build 1212:  B )"},
        {OsPlatform::Windows9x, 4, 10, 0x040A07CE, " A ", true, "Windows 98 (Build 1998:  A )"},
        {OsPlatform::Windows9x, 4, 90, 3000, "   ", false, "Windows Me (Build 3000)"},
        {OsPlatform::Windows9x, 4, 11, 5, "", false, "Windows 4.11 (Build 5)"},
        {OsPlatform::Windows9x, 5, 0, 5, "", false, "Windows 5.0 (Build 5)"},
        {OsPlatform::WindowsNT, 5, 0, 2195, "Service Pack 4", true, "Windows 2000 (Build 2195: Service Pack 4)"},
        {OsPlatform::WindowsNT, 5, 1, 2600, "Service Pack 3", false, "Windows XP (Build 2600: Service Pack 3)"},
        {OsPlatform::WindowsNT, 5, 1, 2600, "", true, "Windows XP 64 bit (Build 2600)"},
        {OsPlatform::WindowsNT, 5, 2, 3790, "", true, "Windows 5.2 64 bit (Build 3790)"},
        {OsPlatform::WindowsNT, 6, 0, 6002, "Service Pack 2", true, "Windows Vista 64 bit (Build 6002: Service Pack 2)"},
        {OsPlatform::WindowsNT, 6, 0, 6000, "", false, "Windows Vista (Build 6000)"},
        {OsPlatform::WindowsNT, 6, 1, 7601, "", false, "Windows 6.1 (Build 7601)"},
        {OsPlatform::WindowsNT, 4, 0, 1381, "Service Pack 6", false, "Windows NT 4.0 (Build 1381: Service Pack 6)"},
        {OsPlatform::WindowsNT, 10, 0, 70000, "", true, "Windows NT 10.0 (Build 70000)"},
        {OsPlatform::Other, 3, 1, 7, "x", true, "Windows 3.1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mainwindow::ShowOSVersion(c.platform, c.major, c.minor, c.build, c.servicePack, c.win64), c.text)
            << c.text;
    // The last argument replaces "Windows" as the system name.
    EXPECT_EQ(mainwindow::ShowOSVersion(OsPlatform::Other, 6, 1, 0, {}, false, "Linux"), "Linux 6.1");

    // This system: the kernel's release, major and minor.
    const QStringList release = QSysInfo::kernelVersion().split('.');
    ASSERT_GE(release.size(), 2);
    // Only the part of the minor before a dash counts: a release of "6.1-rc2" must give a text
    // ending in " 6.1".
    EXPECT_TRUE(mainwindow::SystemOSVersion().endsWith(' ' + release[0] + '.' + release[1].section('-', 0, 0)));
}

TEST(AboutSystemInfo, MemoryIsRoundedUpToWholeMegabytes)
{
    struct Case {
        uint64_t bytes;
        int64_t mb;
    };
    // Bytes are divided by 1048576 and rounded up: 1048577 gives 2, 3221225472 gives exactly 3072,
    // and 64 TiB plus one byte gives 67108865, so large sizes don't overflow.
    const Case cases[] = {
        {0, 0}, {1, 1}, {1048576, 1}, {1048577, 2}, {3221225472ULL, 3072}, {3221225473ULL, 3073},
        {(uint64_t{64} << 40) + 1, 67108865},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mainwindow::PhysicalMemoryMB(c.bytes), c.mb) << c.bytes;
    EXPECT_EQ(mainwindow::PhysicalMemoryText(3221225472ULL), "Physical memory available to Linux: 3072 MB");
    EXPECT_GT(mainwindow::SystemPhysicalMemory(), 0u);
}

} // namespace aboutbox_test
