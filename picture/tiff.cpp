// The TIFF of a print for online filing: the page rendered to one bit a pixel (png.cpp), encoded
// by libtiff with CCITT Group 4 in memory and written whole.
//
// libtiff is opened when a TIFF is written, as librsvg is when a picture is drawn: it brings a
// dozen compression libraries that no other run needs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/svg.h"

#ifdef TRIVANE_HAVE_TIFF
#include <dlfcn.h>
#include <tiffio.h>
#endif

namespace trivane::picture {

using host::Drawing;

#ifdef TRIVANE_HAVE_TIFF

namespace {

// Each libtiff function used here is named once in this list. The same list both declares the
// members below and drives the dlsym lookups in Open, so a name added here gets a member and a
// lookup together.
#define TRIVANE_TIFF_FUNCTIONS(X) \
  X(TIFFClientOpen)               \
  X(TIFFSetField)                 \
  X(TIFFWriteScanline)            \
  X(TIFFClose)

// libtiff, opened for one file; it stays loaded once opened, as librsvg does.
class Libtiff {
 public:
  static std::optional<Libtiff> Open() {
    // RTLD_NOW resolves every symbol at load time. RTLD_LOCAL keeps libtiff's symbols away from
    // other libraries. RTLD_NODELETE keeps the library mapped even after the destructor's dlclose,
    // which is why it stays loaded once opened.
    void* library = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
      return std::nullopt;
    // From here t owns the handle, so the early nullopt return below runs its destructor and
    // dlcloses.
    Libtiff t(library);
    bool complete = true;
// Every name is looked up and cast to the pointer type of its tiffio.h declaration. A single
// missing symbol turns complete false, though the remaining lookups still run.
#define TRIVANE_RESOLVE(name)                                          \
  t.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  complete = complete && t.name != nullptr;
    TRIVANE_TIFF_FUNCTIONS(TRIVANE_RESOLVE)
#undef TRIVANE_RESOLVE
    if (!complete)
      return std::nullopt;
    return t;
  }
  // Copies the handle and all function pointers through the private copy constructor, then clears
  // the source's handle. Only one of the two objects ever calls dlclose.
  Libtiff(Libtiff&& other) noexcept : Libtiff(other) {
    other.library_ = nullptr;
  }
  Libtiff& operator=(Libtiff&&) = delete;
  ~Libtiff() {
    if (library_)
      dlclose(library_);
  }

#define TRIVANE_MEMBER(name) decltype(&::name) name = nullptr;
  TRIVANE_TIFF_FUNCTIONS(TRIVANE_MEMBER)
#undef TRIVANE_MEMBER

 private:
  explicit Libtiff(void* library) : library_(library) {}
  // The copy constructor is private, so outside this class a Libtiff can only be moved, and the
  // handle is never closed twice.
  Libtiff(const Libtiff&) = default;
  void* library_ = nullptr;
};

// The file libtiff writes, in memory: it seeks back to patch the header and directory.
struct MemoryFile {
  std::string bytes;
  // Can point past the end of bytes after a seek; WriteBytes fills the gap.
  toff_t position = 0;
};

MemoryFile& FileOf(thandle_t handle) {
  return *static_cast<MemoryFile*>(handle);
}

tmsize_t ReadNothing(thandle_t, void*, tmsize_t) {
  return 0;
}

// Grows bytes to cover position + n, then writes at position. This also overwrites earlier bytes
// when libtiff seeks back. Example: with size 8, position 4 and n 8, the string grows to 12, bytes
// 4 to 11 are written, and position becomes 12. It always reports the whole size as written.
tmsize_t WriteBytes(thandle_t handle, void* data, tmsize_t size) {
  MemoryFile& f = FileOf(handle);
  const auto n = static_cast<std::size_t>(size);
  if (f.bytes.size() < f.position + n)
    f.bytes.resize(f.position + n);
  std::memcpy(f.bytes.data() + f.position, data, n);
  f.position += n;
  return size;
}

// SEEK_SET counts from 0, SEEK_CUR from position, and anything else from the end of the bytes.
toff_t SeekTo(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& f = FileOf(handle);
  const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : f.bytes.size();
  f.position = base + offset;
  return f.position;
}

int CloseNothing(thandle_t) {
  return 0;
}

toff_t SizeOf(thandle_t handle) {
  return FileOf(handle).bytes.size();
}

// Returning 0 reports that no mapping exists, so libtiff falls back to the read and write
// callbacks.
int MapNothing(thandle_t, void**, toff_t*) {
  return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// TIFFClose is resolved at run time, so the deleter holds the Libtiff. That Libtiff must outlive
// the handle.
struct TiffClose {
  const Libtiff* t;
  void operator()(TIFF* tiff) const { t->TIFFClose(tiff); }
};

// The page as a one-strip, bilevel TIFF compressed with CCITT Group 4.
std::string EncodeGroup4(const Libtiff& t, const BitonalPage& page, int dotsPerInch,
                         const std::string& path) {
  // file is declared before tiff so it outlives the handle. The TIFFClose at the end of the block
  // still writes into it.
  MemoryFile file;
  {
    // The path only names the file for libtiff; every byte goes through the callbacks into file.
    const std::unique_ptr<TIFF, TiffClose> tiff(
        t.TIFFClientOpen(path.c_str(), "w", &file, ReadNothing, WriteBytes, SeekTo, CloseNothing,
                         SizeOf, MapNothing, UnmapNothing),
        TiffClose{&t});
    if (!tiff)
      throw PictureError("cannot write " + path + ": libtiff cannot start the file");
    const auto dpi = static_cast<float>(dotsPerInch);
    // && stops at the first tag libtiff refuses. ROWSPERSTRIP equal to the height gives a single
    // strip. MINISWHITE makes a 0 bit white.
    const bool tagged =
        t.TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width)) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height)) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.height)) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_XRESOLUTION, dpi) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_YRESOLUTION, dpi) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
        t.TIFFSetField(tiff.get(), TIFFTAG_SOFTWARE, "Trivane");
    if (!tagged)
      throw PictureError("cannot write " + path + ": libtiff refuses the image's tags");
    std::vector<unsigned char> row(page.rowBytes);
    for (int y = 0; y < page.height; ++y) {
      // libtiff may encode in place: each row goes from a copy.
      const unsigned char* from = page.bits.data() + page.rowBytes * static_cast<std::size_t>(y);
      std::copy(from, from + page.rowBytes, row.begin());
      // TIFFWriteScanline returns 1 on success; the sample argument is 0 because the planar
      // configuration is contiguous.
      if (t.TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(y), 0) != 1)
        throw PictureError("cannot write " + path + ": libtiff cannot encode row " +
                           std::to_string(y));
    }
  }  // TIFFClose writes the directory
  // By now the inner block has closed the TIFF, so bytes holds the finished file, directory
  // included.
  return std::move(file.bytes);
}

std::optional<Libtiff> OpenLibtiff() {
  return Libtiff::Open();
}

}  // namespace

// Both PNG and libtiff must be available. The library opened here is dropped at once but stays
// mapped because of RTLD_NODELETE.
bool TiffAvailable() {
  return PngAvailable() && OpenLibtiff().has_value();
}

void WriteTiffFile(const Drawing& drawing, const std::string& path, const PrintLayout& layout,
                   int dotsPerInch) {
  // The library is loaded before rendering, so a missing libtiff fails before any rendering work
  // is done. The file is only written once the whole encoding has succeeded.
  const std::optional<Libtiff> t = OpenLibtiff();
  if (!t)
    throw PictureError("cannot write " + path + ": libtiff (libtiff.so.6) cannot be loaded");
  const BitonalPage page = RenderBitonalPage(drawing, layout, dotsPerInch, path);
  WriteAtomically(path, EncodeGroup4(*t, page, dotsPerInch, path));
}

#else

// Without TRIVANE_HAVE_TIFF no TIFF is ever offered, and writing one always throws.
bool TiffAvailable() {
  return false;
}

void WriteTiffFile(const Drawing&, const std::string& path, const PrintLayout&, int) {
  throw PictureError("cannot write " + path + ": this build has no TIFF support (libtiff)");
}

#endif

}  // namespace trivane::picture
