/*
 * Puts every file write behind OutputTarget, which resolves a requested path through symbolic
 * links to the file actually written. Each writer turns its library's error into OutputError,
 * while a print that cannot be laid out becomes UsageError. LayOutPdf must run before WritePdf or
 * WriteTiff, since both take the layout it returns.
 */
#include "cli/output.h"

#include "cli/errors.h"
#include "host/bridge/dxf_bridge.h"

namespace trivane::cli {

namespace fs = std::filesystem;

fs::path OutputTarget(const fs::path& path) {
  // Bounds the walk so a cycle of links ends in an error rather than looping forever.
  constexpr int kMaxLinks = 40;  // as many as the system follows in one path
  fs::path at = path;
  for (int links = 0;; ++links) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(at, ec);
    // The type is tested before `ec`, so a missing path counts as a target to create rather than
    // an error, and a regular file is returned as it is.
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular)
      return at;
    if (ec)
      throw OutputError(PathText(path) + ": cannot write: " + ec.message());
    if (status.type() != fs::file_type::symlink)
      throw OutputError(
          PathText(path) + ": cannot write: " +
          (status.type() == fs::file_type::directory ? "a folder" : "not a regular file") +
          (at == path ? "" : " (" + PathText(at) + ")"));
    if (links == kMaxLinks)
      throw OutputError(PathText(path) + ": cannot write: too many symbolic links");
    const fs::path next = fs::read_symlink(at, ec);
    if (ec)
      throw OutputError(PathText(path) + ": cannot write: " + ec.message());
    // A relative link target is resolved against the link's own folder, so a link a/b that reads
    // "c" leads to a/c.
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
}

void WriteDxf(const host::Drawing& drawing, const std::filesystem::path& requested) {
  const fs::path path = OutputTarget(requested);
  try {
    host::WriteDrawingFile(drawing, PathText(path));
  } catch (const dxf::Error& e) {
    // Only DXF errors gain a prefix; picture errors already carry their text and are passed on
    // unchanged.
    throw OutputError(PathText(path) + ": cannot write the drawing: " + e.what());
  }
}

void WriteSvg(const host::Drawing& drawing, const std::filesystem::path& requested) {
  const fs::path path = OutputTarget(requested);
  try {
    picture::WriteSvgFile(drawing, PathText(path));
  } catch (const picture::PictureError& e) {
    throw OutputError(e.what());
  }
}

void CheckPicture(const host::Drawing& drawing) {
  try {
    picture::CheckPictureSize(drawing);
  } catch (const picture::PictureError& e) {
    throw OutputError(std::string("cannot draw the picture: ") + e.what());
  }
}

bool PngAvailable() {
  return picture::PngAvailable();
}

void WritePng(const host::Drawing& drawing, const std::filesystem::path& requested) {
  const fs::path path = OutputTarget(requested);
  try {
    picture::WritePngFile(drawing, PathText(path));
  } catch (const picture::PictureError& e) {
    throw OutputError(e.what());
  }
}

picture::PrintLayout LayOutPdf(const host::Drawing& drawing, const picture::PrintOptions& options,
                               std::string_view option) {
  try {
    return picture::LayOutPrint(drawing, options);
  } catch (const picture::PictureError& e) {
    // The message starts with the option that asked for the print, so the user sees which flag
    // failed.
    throw UsageError(std::string(option) + ": " + e.what());
  }
}

bool PdfAvailable() {
  return picture::PdfAvailable();
}

void WritePdf(const host::Drawing& drawing, const std::filesystem::path& requested,
              const picture::PrintLayout& layout) {
  const fs::path path = OutputTarget(requested);
  try {
    picture::WritePdfFile(drawing, PathText(path), layout);
  } catch (const picture::PictureError& e) {
    throw OutputError(e.what());
  }
}

bool TiffAvailable() {
  return picture::TiffAvailable();
}

void WriteTiff(const host::Drawing& drawing, const std::filesystem::path& requested,
               const picture::PrintLayout& layout) {
  const fs::path path = OutputTarget(requested);
  try {
    picture::WriteTiffFile(drawing, PathText(path), layout);
  } catch (const picture::PictureError& e) {
    throw OutputError(e.what());
  }
}

std::string DescribeLayout(const picture::PrintLayout& layout) {
  return "1/" + std::to_string(layout.scale) + ", " +
         std::string(picture::PaperName(layout.paper)) +
         (layout.landscape ? " landscape" : " portrait");
}

}  // namespace trivane::cli
