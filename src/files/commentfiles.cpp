/*
 * Writes and reads the one-line comment files beside spectrum files, and fills the chart title
 * lines from a file selection. A spectrum's extension maps to the comment extension of the same
 * mode, keeping a trailing X. The line written is picked by the global save and LIBS settings,
 * from an automatic name-and-time line to a comment the user types. Reading finds the file through
 * kit::FindFile and takes its first line. A selection is searched lower-cased for one mode's
 * extension, and each occurrence gives a title line of the file name and its comment. A saturation
 * log per experiment is appended beside saved spectra.
 */
#include "files/commentfiles.h"

#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace files {

namespace {

using core::global;

// Spectrum extensions of the four modes, as they appear lower-cased in dialog selections.
const QString kModeExtensions[4] = {QStringLiteral(".roh"), QStringLiteral(".abs"),
                                    QStringLiteral(".trm"), QStringLiteral(".irr")};
const QString kCommentExtensions[4] = {QStringLiteral(".rcm"), QStringLiteral(".acm"),
                                       QStringLiteral(".tcm"), QStringLiteral(".icm")};

QString automaticLine(const QString &name)
{
    const QDateTime now = kit::Now();
    return name + QStringLiteral("-   ") + kit::DateToStr(now.date()) + QStringLiteral("  ") +
           kit::TimeToStr(now.time());
}

// The LIBS integration delay of the measurement the channel is at, from the first channel's
// settings.
double libsDelay(int channel)
{
    const auto &libs = global.LibsSettings;
    // With a fixed delay, the first channel's value is used directly.
    if (!libs.VariableIntDelay)
        return libs.FixedIntDelay[0];
    const int planned = libs.NrOfMeasurements;
    const int k = libs.CurMeasurement[static_cast<std::size_t>(channel)];
    const double first = libs.IntDelayFirst[0];
    const double last = libs.IntDelayLast[0];
    // The delay steps linearly over the planned measurements. For example, planned 5, first 10,
    // last 50 and k 3 give 10 + 2 * 40 / 4 = 30. With several planned, a k beyond that count gives
    // 0.
    if (planned > 1 && k <= planned)
        return first + (k - 1) * (last - first) / (planned - 1);
    if (planned == 1)
        return first;
    return 0.0;
}

bool sameFile(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void writeComment(const QString &spectrumFileName, const QString &name, const QString &fastName,
                  const QString &caption, int libsChannel)
{
    const QString path = CommentFileName(spectrumFileName);
    // A spectrum name without extension would give its own name: never overwrite the spectrum.
    if (sameFile(path, spectrumFileName))
        return;

    QString line;
    // The order of these tests matters. Fast auto-save writes the short name's automatic line only
    // when neither auto-save nor auto comment runs; otherwise it writes an empty line. The
    // suppress option is tested only after that and writes nothing.
    if (global.AutoSaveFast) {
        if (!global.AutoSaveRunning && !global.AutoComment)
            line = automaticLine(fastName);
    } else if (core::MainUi().checked(ui::SuppressSaveCommentsDialog1)) {
        return;
    } else if (global.AutoSaveRunning || global.AutoComment) {
        line = automaticLine(name);
    } else if (core::MainUi().checked(ui::KR4107LibsEnable1)) {
        line = automaticLine(name) + QStringLiteral("  Int.Delay = ") +
               kit::FixedText(libsDelay(libsChannel), 2) + QStringLiteral(" µs, HWmode=") +
               QString::number(global.LibsSettings.HardwareSetup);
    } else {
        QString text;
        // A cancelled query leaves the text empty, so the file still holds the name prefix.
        if (!platform::InputQuery(caption, QStringLiteral("Enter comments (max 80 characters):"), text))
            text.clear();
        line = name + QStringLiteral("- ") + text;
    }
    kit::WriteFileBytes(path, kit::ToWindows1252(line));
}

// pathText is text in its original case (the selections are lower-cased for the search, but
// directories are looked up as they are).
QString commentLine(const QString &text, const QString &pathText, int position, uint8_t mode)
{
    static const QString notInNames = QStringLiteral("\"*/:<>?\\|");
    static const QString notInPaths = QStringLiteral("\"*<>?|");
    // A multichannel entry has an x among the four characters after the dot, so its extension
    // counts four letters instead of three.
    const bool multichannel = text.mid(position + 1, 4).contains(u'x');
    const int extensionLength = multichannel ? 4 : 3;

    qsizetype start = position;
    // The scan walks back from the dot to the nearest character not allowed in a file name, so
    // name holds the base name and extension.
    while (start > 0 && !notInNames.contains(text.at(start - 1)))
        --start;
    const QString name = text.mid(start, position + 1 + extensionLength - start);
    // The directory is the path that leads to the name within its own entry of the text.
    qsizetype pathStart = start;
    // The scan then walks back over characters allowed in paths, so separators and drive colons
    // stay in the directory.
    while (pathStart > 0 && !notInPaths.contains(text.at(pathStart - 1)))
        --pathStart;
    const QString &source = pathText.size() == text.size() ? pathText : text;
    const QString directory = source.mid(pathStart, start - pathStart);

    QString commentExtension;
    if (mode < 4)
        commentExtension = kCommentExtensions[mode] + (multichannel ? QStringLiteral("x") : QString());
    const QString commentFile =
        directory + name.left(name.size() - extensionLength - 1) + commentExtension;
    return name + QStringLiteral(": ") + ReadCommentText(commentFile);
}

void addCommentLines(QString text, QString pathText, int mode, int16_t *count)
{
    // Texts of different lengths cannot be sliced together, so the lower-cased text stands in for
    // both.
    if (pathText.size() != text.size())
        pathText = text;
    const QString &extension = kModeExtensions[mode];
    const QString multichannel = extension.mid(1) + u'x';
    qsizetype pos;
    while ((pos = text.indexOf(extension)) >= 0) {
        if (count)
            ++*count;
        const QString line = commentLine(text, pathText, static_cast<int>(pos), static_cast<uint8_t>(mode));
        global.Chart1TitleLines.push_back(line);
        // The search skips the dot and extension: 4 characters, or 5 when the line holds the
        // multichannel extension. Both texts drop the same prefix, so their positions stay
        // aligned.
        const qsizetype next = pos + (line.contains(multichannel) ? 5 : 4);
        text = text.mid(next);
        pathText = pathText.mid(next);
    }
}

// The last of the four mode extensions that the lower-cased text holds; -1 for none.
int modeOfSelection(const QString &lower)
{
    // A later mode wins when a selection holds several extensions, and only that mode's files are
    // listed.
    int mode = -1;
    for (int m = 0; m < 4; ++m)
        if (lower.contains(kModeExtensions[m]))
            mode = m;
    return mode;
}

} // namespace

qsizetype ExtensionDot(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot before the last separator belongs to a directory, not to an extension.
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return dot > slash ? dot : -1;
}

QString CommentFileName(const QString &spectrumFileName)
{
    const qsizetype dot = ExtensionDot(spectrumFileName);
    // With no extension the spectrum name itself is returned, which writeComment detects and
    // skips.
    if (dot < 0)
        return spectrumFileName;
    const QString extension = spectrumFileName.mid(dot).toUpper();
    static const QString spectrum[4] = {QStringLiteral(".ROH"), QStringLiteral(".ABS"),
                                        QStringLiteral(".TRM"), QStringLiteral(".IRR")};
    static const QString comment[4] = {QStringLiteral(".RCM"), QStringLiteral(".ACM"),
                                       QStringLiteral(".TCM"), QStringLiteral(".ICM")};
    QString replacement;
    for (int m = 0; m < 4; ++m) {
        // An unknown extension leaves the replacement empty, so the result is the name without its
        // extension.
        if (extension == spectrum[m])
            replacement = comment[m];
        else if (extension == spectrum[m] + u'X')
            replacement = comment[m] + u'X';
    }
    return spectrumFileName.left(dot) + replacement;
}

QString ReadCommentText(const QString &commentFileName)
{
    const QString found = kit::FindFile(commentFileName);
    if (found.isEmpty())
        return {};
    const QStringList lines = kit::ReadTextLines(found);
    return lines.isEmpty() ? QString() : lines.first();
}

void WriteChannelComment(const QString &spectrumFileName, int channel)
{
    const auto ch = static_cast<std::size_t>(channel);
    writeComment(spectrumFileName, global.ChannelNames[ch].toUpper(),
                 global.ChannelLabels[ch].toUpper(),
                 QStringLiteral("Comments ") + global.ChannelNames[ch], channel);
}

void WriteGroupComment(const QString &spectrumFileName, int group, int lastMember)
{
    // Only groups 1 and 2 have names; any other group gives an empty name.
    const QString name = group >= 1 && group <= 2
                             ? global.MergeSettings.MergeGroupName[static_cast<std::size_t>(group - 1)]
                             : QString();
    writeComment(spectrumFileName, name, name, QStringLiteral("Comments ") + name, lastMember);
}

void LogSaturatedSave(const QString &spectrumFileName, int channel)
{
    if (!global.SatLogToFile || global.SaturationSetting <= 0 ||
        !global.ChannelSaturated[static_cast<std::size_t>(channel)])
        return;
    // Without a slash, left(0) is empty, so the path is just the experiment name with .sat.
    const qsizetype slash = spectrumFileName.lastIndexOf(u'/');
    const QString path =
        spectrumFileName.left(slash + 1) + global.ExperimentName + QStringLiteral(".sat");
    QStringList lines;
    // A new log starts with a header line and a blank line.
    if (!kit::FileExists(path))
        lines << QStringLiteral("Saturation detection file for experiment name: ") + global.ExperimentName
              << QString();
    const QDateTime now = kit::Now();
    lines << (kit::DateToStr(now.date()) + QStringLiteral("  ") + kit::TimeToStr(now.time()) +
              QStringLiteral("   "))
                 .toUpper()
          << QString();
    kit::AppendTextLines(path, lines);
}

void AddSaturationLogLine(const QString &, uint8_t) {}

QString ReadCommentLine(const QString &text, int position, uint8_t mode)
{
    return commentLine(text, text, position, mode);
}

int16_t ShowSelectedFileComments(const QString &selection)
{
    global.Chart1TitleLines.clear();
    global.Chart1TitleAlignLeft = true;
    const QString lower = selection.toLower();
    const int mode = modeOfSelection(lower);
    int16_t count = 0;
    if (mode < 0)
        return count;
    addCommentLines(lower, selection, mode, &count);
    return count;
}

void ShowFileComments(int16_t index, const QString &fileName)
{
    // Only index 0 clears the title lines; later files of a series append theirs.
    if (index == 0)
        global.Chart1TitleLines.clear();
    global.Chart1TitleAlignLeft = true;
    const QString lower = fileName.toLower();
    const int mode = modeOfSelection(lower);
    if (mode >= 0)
        addCommentLines(lower, fileName, mode, nullptr);
}

} // namespace files
