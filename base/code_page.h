// A code page's own conversions between its bytes and UTF-8, by the platform's converter (glibc
// iconv; on Windows the system's tables, MultiByteToWideChar and WideCharToMultiByte): the one
// place that converts, for the DXF files, the settings file and the SIMA coordinate files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace trivane {

class CodePage {
 public:
  // The code page by its iconv name ("CP932", "CP1252", "ISO-8859-1", "EUC-KR", ...); null when
  // the platform does not know it.
  static std::unique_ptr<CodePage> Open(const std::string& iconvName);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // Appends the UTF-8 of `bytes`. A byte the code page does not read (not one of its characters,
  // or a lead byte cut short) is carried as the code point U+DC80..U+DCFF of that byte (the
  // "surrogate escape" scheme), so that nothing is lost and a caller that refuses such bytes can
  // find them (FirstEscapedByte).
  void DecodeInto(std::string_view bytes, std::string& out) const;
  // Appends the bytes of one character; false, appending nothing, when the code page lacks it.
  bool EncodeChar(char32_t codePoint, std::string& out) const;

 private:
  struct Handles;
  explicit CodePage(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

// Whether a code point carries an undecodable byte (U+DC80..U+DCFF).
inline bool IsEscapedByte(char32_t codePoint) {
  return codePoint >= 0xDC80 && codePoint <= 0xDCFF;
}

// The offset in `utf8` of the first escaped byte (its three-byte sequence), or npos.
std::size_t FirstEscapedByte(std::string_view utf8);

}  // namespace trivane
