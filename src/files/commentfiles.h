#pragma once
// Comment files beside saved spectra (one line, no line end) and the experiment's saturation log.
#include <QString>
#include <cstdint>

namespace files {

// Index of the '.' that starts the extension of the name's last component; -1 when none.
qsizetype ExtensionDot(const QString &fileName);

// The spectrum file name with its extension replaced by the comment extension (".ROH" ->
// ".RCM", ".ROHX" -> ".RCMX", ...); any other extension is dropped.
QString CommentFileName(const QString &spectrumFileName);
// The first line of a comment file, found whatever the case of its name; empty when missing.
QString ReadCommentText(const QString &commentFileName);

// The comment file of a saved single-channel file of the channel (asked, automatic, LIBS,
// suppressed or fast-save line, by the save state).
void WriteChannelComment(const QString &spectrumFileName, int channel);
// The comment file of a merge group's multichannel file; lastMember is the group's last channel.
void WriteGroupComment(const QString &spectrumFileName, int group, int lastMember);

// Appends the save to the experiment's ".sat" log when saturation logging applies to the
// channel's last scan.
void LogSaturatedSave(const QString &spectrumFileName, int channel);
// A line of a results file's saturation log: writes nothing, so such a log holds only the
// header its caller creates.
void AddSaturationLogLine(const QString &logFileName, uint8_t channel);

// Text holds one or more file names, position is the index of the '.' that starts an extension,
// mode 0..3 selects the comment extension. Answers the file name, ": " and its comment.
QString ReadCommentLine(const QString &text, int position, uint8_t mode);
// Shows the comment lines of the spectrum files named in an open dialog's selection in the chart
// title; answers the number of files found.
int16_t ShowSelectedFileComments(const QString &selection);
// Adds the comment line of a file of a batch to the chart title (index 0 starts a new title).
void ShowFileComments(int16_t index, const QString &fileName);

} // namespace files
