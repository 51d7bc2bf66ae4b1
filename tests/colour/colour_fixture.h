#pragma once
// The colour forms made as the program makes them, with their hooks, in a fresh settings and
// data folder; virtual instruments as the scan road tests start them.
#include "colour/Tcooform.h"
#include "colour/TlabchartF.h"
#include "colour/colourapplication.h"
#include "scanroad_fixture.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <memory>

namespace colourtest {

class ColourFixture : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        core::Global &g = core::global;
        g.ProgramDir = dir.path() + u'/';
        g.DataDir = dir.path() + QStringLiteral("/data/");
        QDir(dir.path()).mkdir(QStringLiteral("data"));
    }
    void TearDown() override
    {
        registration = {};
        chart.reset();
        form.reset();
        ScanRoadTest::TearDown();
    }

    // Two channels named as a start names them, without instruments.
    static void twoChannels()
    {
        core::Global &g = core::global;
        g.NrOfChannels = 2;
        g.ChannelNames[0] = QStringLiteral("Master");
        g.ChannelNames[1] = QStringLiteral("Slave1");
    }
    void makeForms()
    {
        registration = {};
        chart.reset();
        form.reset();
        form = std::make_unique<colour::Tcooform>();
        chart = std::make_unique<colour::TlabchartF>();
        registration = colour::InstallColourHooks();
    }
    QString settings(const char *name) const { return dir.path() + u'/' + QLatin1String(name); }
    QString data(const char *name) const { return dir.path() + QStringLiteral("/data/") + QLatin1String(name); }
    static QString fileText(const QString &path) { return QString::fromLatin1(kit::ReadFileBytes(path)); }
    static void writeText(const QString &path, const QString &text) { kit::WriteFileBytes(path, text.toLatin1()); }

    std::unique_ptr<colour::Tcooform> form;
    std::unique_ptr<colour::TlabchartF> chart;
    core::HookRegistration registration;
};

} // namespace colourtest
