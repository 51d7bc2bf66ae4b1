// Settings files the system does not let be read (their permission), through the real program:
// told once as the start or the window reads them, and left as they are by every window left
// without a change and by Exit; a save of a change asks before it replaces the file.
#include "formsweep_support.h"
#include "system_refusal.h"

#include "irradiance/TirrSettingsForm.h"
#include "state/kit/binstream.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace refusedsettings_test {

using namespace formsweep;

// The bytes of a file and the file under its name: a write changes the second, whatever it writes.
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    timespec changed{};

    explicit FileState(const QString &path)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            inode = st.st_ino;
            changed = st.st_mtim;
        }
    }
    bool operator==(const FileState &o) const
    {
        return bytes == o.bytes && inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The user's settings, each unlike the program's defaults.
void oxygenWithK(double k)
{
    kit::SettingsWriter w(QDir::current().filePath(QStringLiteral("oxygen.ini")));
    for (int ch = 0; ch < 8; ++ch) {
        for (const double value : {0.0, 100.0, k, 1000.0, 650.0})
            w.writeReal(value);
        w.writeText(QStringLiteral("%"));
    }
    w.commit();
}

void irrad50()
{
    QStringList lines{QDir::current().filePath(QStringLiteral("example.lmp"))};
    for (int ch = 0; ch < 8; ++ch)
        lines << (ch % 2 ? QStringLiteral("4000") : QStringLiteral("600"));
    kit::WriteTextLines(QDir::current().filePath(QStringLiteral("irrad50.ini")), lines);
}

void calibrationOfFsa()
{
    kit::BinaryWriter w;
    for (const double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, 200.0, 0.44, 0.0, 0.0, 0.0})
        w.writeDouble(v);
    w.commit(QDir::current().filePath(QStringLiteral("FSA.cfg")));
}

class RefusedSettings : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        RegisterApplications();
        StartProgram();
    }

    // The user's file made and refused from the next start on; what that start told.
    QStringList startRefusing(const QString &name, const std::function<void()> &mine)
    {
        m_path = QDir::current().filePath(name);
        return StartAgain([&] {
            mine();
            m_before.emplace(m_path);
            m_unreadable.emplace(QStringList{m_path});
            ASSERT_TRUE(m_unreadable->refusing());
        });
    }
    // Exit, and a start with the file readable again; what the close told.
    QStringList exitAndLift()
    {
        return StartAgain([this] { m_unreadable.reset(); });
    }
    QStringList about(const QStringList &told) const
    {
        QStringList named;
        for (const QString &text : told)
            if (text.contains(QFileInfo(m_path).fileName(), Qt::CaseInsensitive))
                named << text;
        return named;
    }

    QString m_path;
    std::optional<FileState> m_before;
    std::optional<testsupport::UnreadableFiles> m_unreadable;
};

TEST_F(RefusedSettings, AWindowLeftWithoutAChangeLeavesItsRefusedFileAsItIs)
{
    using Leave = std::function<int(QWidget &)>;
    const Leave closeForm = [](QWidget &form) {
        Press(form, QStringLiteral("Close Form"));
        return resultOf(form);
    };
    const Leave ok = [](QWidget &form) {
        Press(form, QStringLiteral("OK"));
        return resultOf(form);
    };
    const Leave lampChooserCancelled = [](QWidget &form) {
        if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(&form))
            irr->btnSelectLamp->click();
        return int(platform::mrCancel);
    };
    const Leave cancel = [](QWidget &) { return int(platform::mrCancel); };
    struct Row {
        const char *file;
        std::function<void()> mine;
        std::vector<std::pair<const char *, Leave>> visits;  // each window and how it is left
    };
    const Row rows[] = {
        {"oxygen.ini", [] { oxygenWithK(0.02); }, {{"TOxForm", closeForm}}},
        // The calibration's save dialog closed without a save.
        {"irrad50.ini", irrad50, {{"TirrSettingsForm", lampChooserCancelled}, {"TIntCalForm", cancel}}},
        {"FSA.cfg", calibrationOfFsa, {{"TWLForm", ok}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        QStringList told = startRefusing(QString::fromLatin1(row.file), row.mine);
        for (const auto &[form, leave] : row.visits) {
            SCOPED_TRACE(form);
            SweepDialogs answers;
            ASSERT_TRUE(VisitForm(SweptCase(QString::fromLatin1(form)), answers, leave));
            told += answers.shown;
        }
        told += exitAndLift();
        EXPECT_TRUE(FileState(m_path) == *m_before) << "written over";
        const QStringList named = about(told);
        ASSERT_EQ(named.size(), 1) << named.join(" / ").toStdString();
        const QString refusal = QStringLiteral(", left as it is: Cannot open \"%1\": Permission denied").arg(m_path);
        EXPECT_TRUE(named[0].contains(refusal)) << named[0].toStdString();
    }
}

// A change saved over the refused file asks first, naming it and the reason; No keeps the file.
TEST_F(RefusedSettings, ASaveOfAChangeAsksBeforeItReplacesTheRefusedFile)
{
    startRefusing(QStringLiteral("oxygen.ini"), [] { oxygenWithK(0.02); });
    SweepDialogs answers;
    ASSERT_TRUE(VisitForm(SweptCase(QStringLiteral("TOxForm")), answers, [](QWidget &form) {
        form.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("0.03"));
        Press(form, QStringLiteral("Save Channel"));
        Press(form, QStringLiteral("Close Form"));
        return resultOf(form);
    }));
    EXPECT_EQ(answers.asked, QStringList{QStringLiteral("oxygen.ini could not be read and was left as it is: Cannot "
                                                        "open \"%1\": Permission denied\nReplace it with the settings "
                                                        "you are saving?")
                                             .arg(m_path)});
    exitAndLift();
    EXPECT_TRUE(FileState(m_path) == *m_before) << "written over";
}

} // namespace refusedsettings_test
