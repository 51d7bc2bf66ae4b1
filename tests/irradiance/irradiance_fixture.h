#pragma once
// The irradiance application's forms on a fresh program state: three channels "Master",
// "Slave1" and "Slave2", the settings folder the test's folder, the data folder "data/" in it,
// '.' as the decimal separator, and the application's entry with the main window.
#include "device_fixture.h"
#include "irradiance/TFiberDialog.h"
#include "irradiance/TLampform.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/applicationentries.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace irradiancetest {

class IrradianceFixture : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        kit::formatSettings() = kit::FormatSettings{};
        core::Global &g = core::global;
        g.ProgramDir = dir.path() + u'/';
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        g.DataDir = dir.path() + QStringLiteral("/data/");
        g.NrOfChannels = 3;
        g.ChannelNames = {"Master", "Slave1", "Slave2", "Slave3", "Slave4", "Slave5", "Slave6", "Slave7"};
        entries.irradiance = &entry;
    }

    void TearDown() override
    {
        kit::formatSettings() = kit::FormatSettings{};
        DeviceFixture::TearDown();
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    irradiance::TirrSettingsForm settings;
    irradiance::TLampform lamp;
    irradiance::TFiberDialog fiber;
    irradiance::IrradianceApplicationEntry entry;
    mainwindow::ApplicationEntries entries;
};

} // namespace irradiancetest
