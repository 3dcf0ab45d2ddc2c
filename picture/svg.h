// What the SVG painter gives the PNG and PDF writers (png.cpp), which draw its pictures again, and
// how the picture's files are written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/model/drawing.h"
#include "picture/picture.h"

namespace trivane::picture {

// The SVG of a print's page, in millimetres of paper.
std::string PageSvg(const host::Drawing& drawing, const PrintLayout& layout);

// A page as one bit a pixel: rows top to bottom of `width` pixels, each `rowBytes` long, the first
// pixel in the highest bit; a set bit is black.
struct BitonalPage {
  int width = 0;
  int height = 0;
  std::size_t rowBytes = 0;
  std::vector<unsigned char> bits;
};

// The print's page rendered at `dotsPerInch` (librsvg and cairo) and cut to black and white at mid
// grey. PictureError (naming `path`) when it cannot be rendered.
BitonalPage RenderBitonalPage(const host::Drawing& drawing, const PrintLayout& layout,
                              int dotsPerInch, const std::string& path);

// Writes the bytes through a temporary file beside the target, renamed over it once complete.
// Throws PictureError when that fails; the target is then untouched.
void WriteAtomically(const std::string& path, const std::string& bytes);

}  // namespace trivane::picture
