// The type of the graphics Page View: the glyphs of the PDF's fonts (the
// monospaced face, and for a character it lacks a face fontconfig finds for
// it) rasterised by FreeType at the size the picture is drawn, so that the
// screen shows what the paper will. FreeType (libfreetype.so.6) and the
// fonts are opened the first time type is set, not before.
#pragma once
#include <cstdint>
#include <string>

#include "ui/graphics/surface_raster.h"

// The monospaced family type is set in ("" for DejaVu Sans Mono), the PDF's,
// and the text's language (LoadedText's), which chooses the ideographs' forms.
void UsePageViewType(const std::string &family, const std::string &language);
// The source the surface sets type with.
const TypeGlyphSource &PageViewType();
// Whether type can be set: FreeType and the monospaced face are there;
// reason says why not (in the program's words, CP866) when they are not.
bool PageViewTypeReady(std::string &reason);
// Once a run, after type was to be set and could not be: true with the
// reason (CP866), for the view to say once it has closed.
bool TakePageViewTypeFailure(std::string &reason);
// A glyph's coverage made a little heavier (raised to the power 0.7): small
// type on a screen looks as it prints, and reads better, with its stems
// darker.
std::uint8_t HeavierCoverage(std::uint8_t coverage);
