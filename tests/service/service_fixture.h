#pragma once
// The production forms made as the program makes them, on virtual instruments started as the
// scan road tests start them, in a fresh settings and data folder with a production share.
#include "scanroad_fixture.h"
#include "service/TDetectorDefaultsF.h"
#include "service/TDetectorTestF.h"
#include "service/TStrayLightTestForm.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <memory>

namespace servicetest {

namespace virt = platform::virt;

class ServiceFixture : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        folders();
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("share"));
        kit::WriteTextLines(dir.file(QStringLiteral("production.ini")), {share()});
    }
    // The program state back to its start, in the same folders.
    void resetState()
    {
        stray.reset();
        test.reset();
        defaults.reset();
        reset();
        folders();
    }
    void folders()
    {
        core::Global &g = core::global;
        g.ProgramDir = dir.path() + u'/';
        g.DataDir = dir.path() + QStringLiteral("/data/");
    }
    void TearDown() override
    {
        stray.reset();
        test.reset();
        defaults.reset();
        ScanRoadTest::TearDown();
    }
    void makeForms()
    {
        stray = std::make_unique<service::TStrayLightTestForm>();
        test = std::make_unique<service::TDetectorTestF>();
        defaults = std::make_unique<service::TDetectorDefaultsF>();
    }
    // One instrument on channel 0, the program started on it.
    void startOne(virt::InstrumentDeclaration declared)
    {
        ASSERT_TRUE(virt::AddInstrument(declared));
        startUp();
        makeForms();
        dialogs.clear();
    }
    static virt::InstrumentDeclaration device(const QString &serial, uint8_t type)
    {
        virt::InstrumentDeclaration s = instrument(serial);
        s.detectorType = type;
        return s;
    }
    QString share() const { return dir.path() + QStringLiteral("/share"); }
    QString data(const QString &name) const { return dir.path() + QStringLiteral("/data/") + name; }
    static QByteArray bytes(const QString &path) { return kit::ReadFileBytes(path); }

    std::unique_ptr<service::TStrayLightTestForm> stray;
    std::unique_ptr<service::TDetectorTestF> test;
    std::unique_ptr<service::TDetectorDefaultsF> defaults;
};

} // namespace servicetest
