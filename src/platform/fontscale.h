#pragma once
// Widths laid out in pixels for an 8-point system font whose characters average 5 pixels, scaled
// to this system's application font so that they hold the same texts; and the width an edit needs
// for a text.
class QLineEdit;
class QString;

namespace platform {

// The width scaled by the application font's average digit width against 5 pixels (the panels
// and labels that must hold their texts show numbers most of all); rounded up, so that widths
// keep their proportions to a pixel.
int ScaledWidth(int pixels);

// Makes the edit at least as wide as its widest text needs, at its font and inside its frame.
void FitEditWidth(QLineEdit &edit, const QString &widest);

} // namespace platform
