#pragma once
// The main chart's popup on a right-clicked curve (PopupMenu1: "&DeActivate", "&Line Properties",
// "Save Spectru&m" or "E&dit Comment", "&Show Info") and what its items do to the clicked curve,
// and the curve under the mouse for the hover hint.
#include <QPoint>
#include <QString>

namespace files {
struct TMergedHeader;
}

namespace mainwindow {

// A click on the series with that index: a right click on a curve sets the clicked curve and the
// popup's items for it (true: the popup opens). Lamp-line overlays and other buttons do nothing.
bool PrepareSeriesPopup(int series, Qt::MouseButton button);

// "&DeActivate": a live channel is deactivated, a saved graph removed.
void DeActivateClickedCurve();
// "&Line Properties": the Line Editor on the clicked curve's pen; when confirmed the curve takes
// it and "lines.ini" is written (true).
bool EditClickedCurveLine();
// "Save Spectru&m" on a live channel: its current spectrum under the next file name, which then
// advances. "E&dit Comment" on a saved graph: its comment file rewritten and its title line
// with it.
void SaveSpectrumOrEditComment();

// The comment file extension of a spectrum file (".ROH" -> ".rcm", ".ROHX" -> ".rcmx", ...);
// empty for any other extension.
QString CommentExtension(const QString &spectrumFileName);

// "&Show Info": the contents of the clicked multichannel graph's file in a message box.
void ShowSavedGraphInfo();
// The text it shows; empty for a header of no channel or of more than eight.
QString SavedGraphInfoText(const QString &fileName, const files::TMergedHeader &header);

// The first series, in chart order, with a point under pos; -1 for none.
int SeriesUnderMouse(QPoint pos);

} // namespace mainwindow
