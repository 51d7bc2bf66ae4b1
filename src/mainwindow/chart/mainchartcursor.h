#pragma once
// The cursor of the main chart: a vertical line at CursorWavelength, switched by the tool button
// "cronoffbtn", dragged with the mouse, typed into "EditWav" or stepped by buttons and keys; and
// the status-bar texts that show each channel's value at it. The line itself is painted by the
// window after every paint of the chart (CursorX is the place).
#include <QColor>
#include <QPoint>
#include <cstdint>

namespace mainwindow {

// The cursor is on while its tool button is down.
bool CursorOn();

// Places the cursor: a wavelength outside the bottom axis goes 1 % of the axis width inside the
// nearer end; CursorX, the edit and CursorWavelength follow.
void SetCursorWavelength(double wavelength);
// The line's colour on a background: the background XOR green.
QColor CursorLineColor(const QColor &background);
// What follows each drawing of the line: while it is dragged the wavelength is read from CursorX;
// while no measurement runs the status texts follow.
void CursorLineDrawn();

// The value of a curve at a wavelength, interpolated between the screen positions of its two
// points around it: source LiveSource for a channel's live curve, 0 .. 11 for a saved-graph slot.
// 0 outside the bottom axis or without two visible points around it.
void ValueAtCursor(uint8_t source, uint8_t channel, float &value, double wavelength);
// Amplitude, integration-time and averages panels of the status bars, and the saved-graph titles.
void UpdateCursorStatus();

// The wavelength edit taken (on leaving it or on Enter): a number moves the cursor there.
void EditWavExit();
// The tool button toggled: step buttons shown while on; the line drawn or removed when idle.
void CursorButtonClicked();

// Mouse on the chart (chart pixels). A press grabs the line when within 2 pixels of it (true).
bool GrabCursor(int x);
// While grabbed, a move inside the plot area carries the line along (true).
bool DragCursor(QPoint pos);
// The pointer is over the line (the window shows the split pointer).
bool OverCursorLine(int x);
void ReleaseCursor();

enum class CursorStep { BigLeft, SmallLeft, SmallRight, BigRight };
// A step button: the steps re-read from "curstep.ini"; askStep (Ctrl held) first offers the step
// size for change; the cursor then moves by the step from the wavelength in the edit.
void StepCursor(CursorStep step, bool askStep);

} // namespace mainwindow
