// Files: reading one whole, writing one through a temporary file that replaces the target.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/file.h"
#include "dxf/io.h"
#include "dxf/model.h"

namespace trivane::dxf {

namespace {

std::string ErrnoText() {
  return std::strerror(errno);
}

// File names are UTF-8 throughout, on Windows too (where a narrow name would be the ANSI code
// page's).
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) {
    throw ReadError(path, 0, "cannot open the file: " + ErrnoText());
  }
  // Read in one piece when the size is known; a stream that cannot tell it is read to its end.
  std::string content;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0 && in) {
    content.resize(static_cast<std::size_t>(size));
    in.read(content.data(), size);
    content.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
  } else {
    in.clear();
  }
  std::ostringstream rest;
  rest << in.rdbuf();
  if (in.bad()) {
    throw ReadError(path, 0, "cannot read the file: " + ErrnoText());
  }
  content += rest.str();
  return content;
}

}  // namespace

Document ReadFile(const std::string& path, const ReadOptions& options) {
  return Read(FileBytes(path), path, options);
}

Document ReadFile(const std::string& path, const ReadOptions& options, Repairs& repairs) {
  return Read(FileBytes(path), path, options, repairs);
}

void WriteBytesReplacing(const std::string& path, std::string_view bytes) {
  try {
    WriteFileReplacing(PathOf(path), bytes);
  } catch (const FileReplaceError& e) {
    throw WriteError(e.what());
  }
}

void WriteFile(Document& document, const std::string& path) {
  RegisterApplications(document);
  WriteBytesReplacing(path, Write(document));
}

}  // namespace trivane::dxf
