#pragma once
// Widths laid out in pixels for an 8-point system font whose characters average 5 pixels, scaled
// to this system's application font so that they hold the same texts.
namespace platform {

// The width scaled by the application font's average digit width against 5 pixels (the panels
// and labels that must hold their texts show numbers most of all); rounded up, so that widths
// keep their proportions to a pixel.
int ScaledWidth(int pixels);

} // namespace platform
