/*
 * Tests saving and loading per-channel dark and reference spectra as files named after each
 * channel's serial number in the fixture's folder. The fixture replaces the RecomputeAllChannels
 * hook so that each recompute records a snapshot of both saved-flag arrays. Tests can then check
 * that a load recomputes once per call, and only after the flags are final. Save tests inspect the
 * written folder and the data arrays. Load tests save first, clear the arrays, then load and
 * compare the flags, arrays and found result.
 */
#include "files/darkreference.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "state/hooks.h"

namespace darkreference_test {

using namespace filestest;
using files::LoadSavedDarkOrReference;

class DarkReference : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Copies the flag arrays at the moment of the call, so a test sees what was set before
        // recomputing, not what changed afterwards.
        core::hooks.RecomputeAllChannels = [this] { recomputed.push_back({g.DarkSaved, g.ReferenceSaved}); };
    }
    struct Flags {
        core::PerChannel<bool> dark, reference;
    };
    std::vector<Flags> recomputed;
};

TEST_F(DarkReference, SavesUnderTheUpperCaseSerialAndFillsTheReferenceOutsideTheRange)
{
    // Set past the device's pixels so the test can see that filling the reference outside the
    // measured range stops at the device's pixel count.
    g.ReferenceData[1][3000] = 7.0;
    files::SaveDark(1);
    files::SaveReference(1);
    const QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written, QStringList({"AB12CD.DRK", "AB12CD.REF"})) << "and no comment files";
    EXPECT_EQ(g.DarkData[1][11], 111.0);
    EXPECT_EQ(g.ReferenceData[1][11], 111.0);
    // Pixels below and above the measured range but inside the device read 1.0 after the reference
    // is saved, while pixel 11 inside the range keeps its measured value.
    EXPECT_EQ(g.ReferenceData[1][0], 1.0);
    EXPECT_EQ(g.ReferenceData[1][9], 1.0);
    EXPECT_EQ(g.ReferenceData[1][2047], 1.0);
    EXPECT_EQ(g.ReferenceData[1][3000], 7.0) << "beyond the device's pixels";
    EXPECT_FALSE(g.DarkSaved[1]) << "the callers set the flags";
}

TEST_F(DarkReference, SerialsThatCannotNameAFileAreRefused)
{
    g.ChannelActive = {0, 1};
    for (const char *serial : {"../up", "a/b", "..", "", "a\\b"}) {
        SCOPED_TRACE(serial);
        core::SetFixedText(g.SecureBlocks[1].SerialNumber, QString::fromLatin1(serial));
        // Copied before the failing calls, to show that a refused save leaves the reference array
        // untouched.
        const auto reference = g.ReferenceData;
        EXPECT_THROW(files::SaveDark(1), platform::EInOutError);
        EXPECT_THROW(files::SaveReference(1), platform::EInOutError);
        EXPECT_EQ(g.ReferenceData, reference);
        bool found = true;
        LoadSavedDarkOrReference(files::KindDark, found);
        EXPECT_FALSE(found);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../UP.DRK")));
}

TEST_F(DarkReference, LoadsEveryActiveChannelThatHasAFileThenRecomputes)
{
    files::SaveDark(1);
    files::SaveReference(1);
    // Cleared after saving so loaded values can be told apart from the values that were saved.
    g.DarkData[1].assign(core::MaxPixels, 0.0);
    g.ReferenceData[1].assign(core::MaxPixels, 0.0);

    // In the first case channel 0 is active but has no file, so found is false even though channel
    // 1 loads. Kind 7 is neither dark nor reference: it loads nothing, still reports found, and
    // leaves the flags from the earlier cases.
    struct Case {
        int16_t kind;
        core::PerChannel<int16_t> active;
        bool found;
        bool darkSaved1, referenceSaved1;
    } const cases[] = {
        {files::KindDark, {1, 1}, false, true, false},       // channel 0 has no file
        {files::KindReference, {0, 1}, true, true, true},
        {7, {1, 1}, true, true, true},                        // another kind loads nothing
    };
    for (const Case &c : cases) {
        g.ChannelActive = c.active;
        // Starts at the opposite of the expected result, so the check proves the call assigned it.
        bool found = !c.found;
        LoadSavedDarkOrReference(c.kind, found);
        EXPECT_EQ(found, c.found);
        EXPECT_FALSE(g.DarkSaved[0]);
        EXPECT_FALSE(g.ReferenceSaved[0]);
        EXPECT_EQ(g.DarkSaved[1], c.darkSaved1);
        EXPECT_EQ(g.ReferenceSaved[1], c.referenceSaved1);
        ASSERT_FALSE(recomputed.empty());
        EXPECT_EQ(recomputed.back().dark, g.DarkSaved) << "recomputed after loading";
        EXPECT_EQ(recomputed.back().reference, g.ReferenceSaved);
    }
    EXPECT_EQ(recomputed.size(), 3u);
    // A loaded dark spectrum also lands in the scope data; pixel 9 lies outside the saved range
    // and keeps the cleared 0.
    EXPECT_EQ(g.DarkData[1][12], 112.0);
    EXPECT_EQ(g.ScopeData[1][12], 112.0);
    EXPECT_EQ(g.ReferenceData[1][10], 110.0);
    EXPECT_EQ(g.DarkData[1][9], 0.0);
}

TEST_F(DarkReference, FilesOlderThanVersion69CountAsMissing)
{
    // A readable version-60 scope file of channel 1, pixels 0..1.
    Floats v60;
    v60 << 60.0f;
    v60.repeat(0.0f, 5 + 9) << 0.0f << 1.0f << 0.0f << 1.0f << 5.0f << 5.0f << 1.0f << 1.0f << 1.0f;
    writeBytes(path(QStringLiteral("AB12CD.DRK")), v60.bytes);
    g.ChannelActive = {0, 1};
    bool found = true;
    LoadSavedDarkOrReference(files::KindDark, found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(g.DarkSaved[1]);
    // An old file counts as missing without a dialog and is not shown as a saved graph.
    EXPECT_EQ(g.Displays[0].Loaded, 0) << "never drawn as a saved graph";
    EXPECT_EQ(g.ChannelInSavedGraph[1], 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(DarkReference, AFileThatIsNoSpectrumFileSaysSoWithItsName)
{
    g.ChannelActive = {0, 1};
    // First floats that no version of the program ever wrote: text, zeros, a negative number, a
    // fraction; each is below 69, where a real old file counts as missing.
    const QByteArray garbage[] = {
        QByteArray("\x01\x02\x03\x04 not a spectrum at all, just some bytes"),
        QByteArray(400, '\0'),
        Floats().repeat(-3.5f, 100).bytes,
        Floats().repeat(55.25f, 100).bytes,
    };
    for (const QByteArray &bytes : garbage) {
        writeBytes(path(QStringLiteral("AB12CD.DRK")), bytes);
        bool found = true;
        try {
            LoadSavedDarkOrReference(files::KindDark, found);
            ADD_FAILURE() << "no error for " << bytes.left(8).toHex().toStdString();
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().startsWith(path(QStringLiteral("AB12CD.DRK")) +
                                               " is not a readable spectrum file"))
                << e.message().toStdString();
        }
        EXPECT_FALSE(g.DarkSaved[1]);
    }
}

TEST_F(DarkReference, TheFileIsFoundWhateverTheCaseOfItsName)
{
    core::SetFixedText(g.SecureBlocks[0].SerialNumber, QStringLiteral("Xy7"));
    core::MeasConfig &c = g.MeasConfigs[0];
    c.StartPixel = 0;
    c.StopPixel = 1;
    g.ScopeData[0][1] = 42.0;
    files::SaveDark(0);
    // Renaming the saved upper-case file to lower case checks that the load matches the name
    // without regard to case.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("XY7.DRK")), path(QStringLiteral("xy7.drk"))));
    g.DarkData[0][1] = 0.0;
    g.ChannelActive = {1, 0};
    bool found = false;
    LoadSavedDarkOrReference(files::KindDark, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(g.DarkData[0][1], 42.0);
}

} // namespace darkreference_test
