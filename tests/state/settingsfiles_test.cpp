#include "platform/ioerror.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "system_refusal.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace settingsfiles_test {

using core::DamagedSettings;
using core::global;

const QString kReset = QStringLiteral("Settings files that could not be read were reset to their defaults:");

// A settings file of one number whose default is 7.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        global = core::Global{};
        global.ProgramDir = dir.path() + '/';
    }
    void TearDown() override { global = core::Global{}; }

    void save(const QString &name, double saved)
    {
        kit::SettingsWriter w(core::SettingsPath(name));
        w.writeReal(saved);
        w.commit();
    }
    void load(const QString &name, DamagedSettings damaged)
    {
        core::LoadSettingsFile(
            name,
            [this](const QString &path) {
                return [this, read = kit::SettingsReader(path).readReal()] { value = read; };
            },
            [this] { value = 7; }, [this, name] { save(name, value); }, damaged);
    }
    QByteArray bytes(const QString &name) const { return kit::ReadFileBytes(dir.file(name)); }
    void put(const QString &name, const QByteArray &bytes) const { kit::WriteFileBytes(dir.file(name), bytes); }
    QString unreadable(const QString &name, const QString &text) const
    {
        return QStringLiteral("Invalid numeric input in \"%1\", line 1: \"%2\"").arg(dir.file(name), text);
    }

    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
    double value = 0;
};

TEST_F(SettingsFiles, ADamagedFileIsKeptBesideItsDefaultsAndNoEarlierOneIsOverwritten)
{
    const QByteArray defaults = " 7.00000000000000E+0000\r\n";
    load("a.ini", DamagedSettings::Replace);
    EXPECT_EQ(bytes("a.ini"), defaults);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "a missing file is created without a word";

    // Each later damage gets the next number; a name taken in another case counts as taken.
    put("A.INI.DAMAGED3", "someone's");
    const struct {
        QByteArray file;
        const char *keptAs;
    } damages[] = {{"one\r\n", "a.ini.damaged"}, {"two\r\n", "a.ini.damaged2"}, {"", "a.ini.damaged4"}};
    for (const auto &d : damages) {
        SCOPED_TRACE(d.keptAs);
        put("a.ini", d.file);
        const QString reason = d.file.isEmpty()
                                   ? QStringLiteral("Read beyond end of file \"%1\": line 1 is missing").arg(dir.file("a.ini"))
                                   : unreadable("a.ini", QString::fromLatin1(d.file.trimmed()));
        dialogs.answer(kReset + "\na.ini, kept as " + d.keptAs + ": " + reason);
        value = 0;
        load("a.ini", DamagedSettings::Replace);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(bytes("a.ini"), defaults);
        EXPECT_EQ(bytes(d.keptAs), d.file);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(bytes("a.ini.damaged"), "one\r\n");
    EXPECT_EQ(bytes("A.INI.DAMAGED3"), "someone's");

    // Report: the error goes to the caller and the file stays as it is.
    put("b.ini", "three\r\n");
    try {
        load("b.ini", DamagedSettings::Report);
        ADD_FAILURE() << "read";
    } catch (const platform::EInOutError &e) {
        EXPECT_EQ(e.message(), unreadable("b.ini", "three"));
    }
    EXPECT_EQ(bytes("b.ini"), "three\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"b.ini.*"}, QDir::Files), QStringList{});
}

TEST_F(SettingsFiles, AFileThatCannotBeMovedAsideIsLeftAsItIsAndToldOfOnce)
{
    // A folder nobody can write to, whoever runs the tests.
    global.ProgramDir = "/proc/";
    const QByteArray before = kit::ReadFileBytes("/proc/version");
    dialogs.answer(kReset);
    for (int load = 0; load < 2; ++load) {
        value = 0;
        core::LoadSettingsFile(
            "VERSION",
            [](const QString &path) -> core::SettingsTake { throw platform::EInOutError("damaged " + path); },
            [this] { value = 7; }, [] { ADD_FAILURE() << "written over"; }, DamagedSettings::Replace);
        EXPECT_EQ(value, 7);
    }
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].startsWith(
        kReset + "\nversion, left as it is: damaged /proc/version (Cannot rename \"/proc/version\" to "
                 "\"/proc/version.damaged\": "))
        << dialogs.shown()[0].toStdString();
    EXPECT_EQ(kit::ReadFileBytes("/proc/version"), before);
}

TEST_F(SettingsFiles, DuringAStartTheResetsAreNamedInOneMessageAtItsEnd)
{
    put("a.ini", "x\r\n");
    put("B.ini", "y\r\n");
    const QString message = kReset + "\na.ini, kept as a.ini.damaged: " + unreadable("a.ini", "x") +
                            "\nB.ini, kept as B.ini.damaged: " + unreadable("B.ini", "y");
    core::GatherSettingsResets([&] {
        load("a.ini", DamagedSettings::Replace);
        // Nested work gathers into the same message.
        core::GatherSettingsResets([&] { load("b.ini", DamagedSettings::Replace); });
        load("a.ini", DamagedSettings::Replace);  // read back: nothing more to say
        EXPECT_TRUE(dialogs.shown().isEmpty());
        dialogs.answer(message);
    });
    EXPECT_EQ(dialogs.shown(), QStringList{message});
    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Warning);

    // Work that throws still names what it reset.
    put("a.ini", "z\r\n");
    dialogs.answer(kReset + "\na.ini, kept as a.ini.damaged2: " + unreadable("a.ini", "z"));
    EXPECT_THROW(core::GatherSettingsResets([&] {
                     load("a.ini", DamagedSettings::Replace);
                     throw platform::EInOutError("stop");
                 }),
                 platform::EInOutError);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 2);
}

// The system refusing to let a file be read is no damage: its defaults are taken in memory, the
// file stays as it is, nothing is written over it, and the refusal is told once until it reads
// again.
TEST_F(SettingsFiles, AFileTheSystemRefusesIsToldOnceAndLeftAsItIs)
{
    put("a.ini", " 3.00000000000000E+0000\r\n");
    const QString refused = "\na.ini, left as it is: Cannot open \"" + dir.file("a.ini") + "\": ";
    for (int outage = 0; outage < 2; ++outage) {
        SCOPED_TRACE(outage);
        {
            testsupport::UnreadableFiles unreadable({dir.file("a.ini")});
            ASSERT_TRUE(unreadable.refusing());
            dialogs.answer(kReset + refused + "Permission denied");
            for (int load = 0; load < 2; ++load) {
                value = 0;
                this->load("a.ini", DamagedSettings::Replace);
                EXPECT_EQ(value, 7);
                EXPECT_TRUE(core::SettingsFileRefused("a.ini"));
            }
            EXPECT_EQ(dialogs.unanswered(), 0u);
            // With every descriptor in use the outage goes on: nothing more told.
            testsupport::DescriptorsInUse descriptors;
            this->load("a.ini", DamagedSettings::Replace);
        }
        EXPECT_EQ(bytes("a.ini"), " 3.00000000000000E+0000\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList({"a.ini.*"}, QDir::Files), QStringList{});
        // Readable again: taken, nothing told; a later refusal is a new outage.
        this->load("a.ini", DamagedSettings::Replace);
        EXPECT_EQ(value, 3);
        EXPECT_FALSE(core::SettingsFileRefused("a.ini"));
    }
    EXPECT_EQ(dialogs.shown().size(), 2);

    // Report: the refusal goes to the caller.
    testsupport::DescriptorsInUse descriptors;
    EXPECT_THROW(load("a.ini", DamagedSettings::Report), platform::ESystemRefusal);
}

// A file the system refused is written over only by the user's save, and only once the user said
// Yes to the question naming it and the reason; a save of what stands in its place (the defaults
// taken, or what the user kept it from) writes and asks nothing.
TEST_F(SettingsFiles, ARefusedFileIsWrittenOnlyByTheUsersSaveOfAChange)
{
    const QByteArray users = " 3.00000000000000E+0000\r\n";
    put("a.ini", users);
    const QString question = "a.ini could not be read and was left as it is: Cannot open \"" + dir.file("a.ini") +
                             "\": Permission denied\nReplace it with the settings you are saving?";
    {
        testsupport::UnreadableFiles unreadable({dir.file("a.ini")});
        ASSERT_TRUE(unreadable.refusing());
        dialogs.answer(kReset);
        load("a.ini", DamagedSettings::Replace);
        ASSERT_EQ(value, 7);
        save("a.ini", 9);  // a close, Exit, a device change
        {
            core::UserSave user;
            save("a.ini", 7);  // nothing changed
            dialogs.answer(question, platform::mrNo);
            save("a.ini", 9);
            save("a.ini", 9);  // what the user kept it from
        }
        save("a.ini", 8);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(dialogs.shown().size(), 2);
        EXPECT_TRUE(core::SettingsFileRefused("a.ini"));
    }
    EXPECT_EQ(bytes("a.ini"), users);

    {
        testsupport::UnreadableFiles unreadable({dir.file("a.ini")});
        core::UserSave user;
        dialogs.answer(question, platform::mrYes);
        save("a.ini", 8);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
    EXPECT_EQ(bytes("a.ini"), " 8.00000000000000E+0000\r\n");
    EXPECT_FALSE(core::SettingsFileRefused("a.ini"));
    save("a.ini", 5);
    EXPECT_EQ(bytes("a.ini"), " 5.00000000000000E+0000\r\n");

    // Report: the caller keeps what it had in memory in the file's place.
    put("b.ini", users);
    testsupport::UnreadableFiles unreadable({dir.file("b.ini")});
    value = 6;
    EXPECT_THROW(load("b.ini", DamagedSettings::Report), platform::ESystemRefusal);
    save("b.ini", 7);
    core::UserSave user;
    save("b.ini", 6);
    dialogs.answer("b.ini could not be read", platform::mrNo);
    save("b.ini", 7);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    unreadable.restore();
    EXPECT_EQ(bytes("b.ini"), users);

    // Read again, though damaged, it is refused no longer: the save writes it.
    QFile damaged(dir.file("b.ini"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("x\r\n");
    damaged.close();
    EXPECT_THROW(load("b.ini", DamagedSettings::Report), platform::EInOutError);
    save("b.ini", 6);
    EXPECT_EQ(bytes("b.ini"), " 6.00000000000000E+0000\r\n");
}

// A file gone between its lookup and its read is a missing one: its defaults taken and written,
// nothing told.
TEST_F(SettingsFiles, AFileGoneBeforeItsReadIsMadeAnew)
{
    for (const DamagedSettings damaged : {DamagedSettings::Replace, DamagedSettings::Report}) {
        put("a.ini", " 3.00000000000000E+0000\r\n");
        value = 0;
        core::LoadSettingsFile(
            "a.ini",
            [this](const QString &path) {
                QFile::remove(path);
                return [this, read = kit::SettingsReader(path).readReal()] { value = read; };
            },
            [this] { value = 7; }, [this] { save("a.ini", value); }, damaged);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(bytes("a.ini"), " 7.00000000000000E+0000\r\n");
        EXPECT_FALSE(core::SettingsFileRefused("a.ini"));
    }
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
}

} // namespace settingsfiles_test
