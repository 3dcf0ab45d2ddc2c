/*
 * Converts text between a legacy code page, named by its iconv name, and UTF-8. On Windows the
 * name is mapped to a code page number and characters go one at a time through UTF-16; elsewhere a
 * pair of iconv descriptors does the work, one for each direction. Decoding never fails: a byte
 * that is not a character of the code page is carried as U+DC00 plus the byte, and
 * FirstEscapedByte finds the first such escape in the output. EncodeChar converts one code point
 * and returns false when the code page cannot hold it exactly.
 */
#include "base/code_page.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace trivane {

#ifdef _WIN32

namespace {

// The Windows code page of an iconv name; 0 when there is none.
UINT WindowsCodePage(std::string_view iconvName) {
  // Reads decimal digits and returns 0 for an empty string or any non-digit; the bound stops the
  // value before it could overflow, and "CP1252" gives 1252.
  const auto number = [](std::string_view digits) -> UINT {
    UINT v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9' || v > 100000)
        return 0;
      v = v * 10 + static_cast<UINT>(c - '0');
    }
    return v;
  };
  if (iconvName.starts_with("CP"))
    return number(iconvName.substr(2));
  if (iconvName.starts_with("ISO-8859-")) {
    const UINT part = number(iconvName.substr(9));
    // "ISO-8859-5" gives 28590 + 5 = 28595, while "ISO-8859-" with no digits gives 0.
    return part == 0 ? 0 : 28590 + part;
  }
  static constexpr std::pair<std::string_view, UINT> kNamed[] = {
      {"EUC-KR", 51949}, {"BIG5", 950}, {"GB2312", 936}, {"JOHAB", 1361}, {"MACINTOSH", 10000}};
  for (const auto& [name, page] : kNamed) {
    if (iconvName == name)
      return page;
  }
  return 0;
}

void AppendUtf16AsUtf8(std::string& out, const wchar_t* units, int count) {
  for (int k = 0; k < count; ++k) {
    std::uint32_t cp = static_cast<std::uint16_t>(units[k]);
    // A high surrogate followed by a low one combines into one code point, so D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; an unpaired unit is passed on as it is.
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < count) {
      const std::uint32_t low = static_cast<std::uint16_t>(units[k + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++k;
      }
    }
    AppendUtf8(out, cp);
  }
}

}  // namespace

// The Windows backend holds only the code page number, so there is nothing to close.
struct CodePage::Handles {
  UINT codePage = 0;

  bool Open(const std::string& iconvName) {
    codePage = WindowsCodePage(iconvName);
    // IsValidCodePage rejects numbers for which the system has no conversion tables installed.
    return codePage != 0 && IsValidCodePage(codePage);
  }

  void DecodeInto(std::string_view bytes, std::string& out) const {
    wchar_t units[4];
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b < 0x80) {
        out += static_cast<char>(b);
        ++i;
        continue;
      }
      // A lead byte and its trail byte first, else the byte alone; neither read: escaped.
      int used = 0;
      int count = 0;
      // A lead byte that is the last byte has no trail byte to read, and a pair that fails to
      // convert falls back to the lead byte alone.
      if (i + 1 < bytes.size() && IsDBCSLeadByteEx(codePage, b)) {
        count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + i, 2, units, 4);
        used = 2;
      }
      if (count <= 0) {
        count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + i, 1, units, 4);
        used = 1;
      }
      if (count <= 0) {
        // An undecodable byte 0x81 becomes U+DC81, written as ED B2 81.
        AppendUtf8(out, 0xDC00u + b);
        ++i;
        continue;
      }
      AppendUtf16AsUtf8(out, units, count);
      i += static_cast<std::size_t>(used);
    }
  }

  bool EncodeChar(std::uint32_t cp, std::string& out) const {
    wchar_t units[2];
    int count = 1;
    if (cp >= 0x10000) {
      // The code point is split into a surrogate pair, so U+1F600 gives 0xD800 + 0x3D = D83D and
      // 0xDC00 + 0x200 = DE00.
      units[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      count = 2;
    } else {
      units[0] = static_cast<wchar_t>(cp);
    }
    char buf[16];
    BOOL usedDefault = FALSE;
    // With WC_NO_BEST_FIT_CHARS, a character with no exact mapping sets usedDefault instead of
    // being swapped for a look-alike, and the encode is then refused.
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, count, buf, sizeof buf,
                                      nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
      return false;
    out.append(buf, static_cast<std::size_t>(n));
    return true;
  }
};

#else

struct CodePage::Handles {
  // (iconv_t)-1 is the value iconv_open returns on failure, and here it also marks a descriptor as
  // closed.
  iconv_t decode = reinterpret_cast<iconv_t>(-1);
  iconv_t encode = reinterpret_cast<iconv_t>(-1);

  Handles() = default;
  // Copying is deleted so that two objects never close the same descriptors.
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() { Close(); }

  bool Open(const std::string& iconvName) {
    Close();
    const auto bad = reinterpret_cast<iconv_t>(-1);
    decode = iconv_open("UTF-8", iconvName.c_str());
    // decode converts from the code page to UTF-8 and encode the other way; when either fails to
    // open, both are closed.
    encode = iconv_open(iconvName.c_str(), "UTF-8");
    if (decode == bad || encode == bad) {
      Close();
      return false;
    }
    return true;
  }

  void Close() {
    const auto bad = reinterpret_cast<iconv_t>(-1);
    if (decode != bad)
      iconv_close(decode);
    if (encode != bad)
      iconv_close(encode);
    decode = encode = bad;
  }

  void DecodeInto(std::string_view bytes, std::string& out) const {
    // Allows four output bytes for each input byte plus some slack; if the buffer still fills,
    // E2BIG makes the loop go around again.
    std::vector<char> buf(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Resets the shift state so nothing carries over from an earlier call.
    iconv(decode, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = buf.data();
      std::size_t outLeft = buf.size();
      const std::size_t r = iconv(decode, &in, &inLeft, &outPtr, &outLeft);
      out.append(buf.data(), static_cast<std::size_t>(outPtr - buf.data()));
      // E2BIG only means the buffer filled, and the loop continues from where it stopped; any
      // other error skips one byte as an escape and resets the state.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // Not a character of the code page (or cut short): carry the byte as an escape.
        AppendUtf8(out, 0xDC00u + static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        iconv(decode, nullptr, nullptr, nullptr, nullptr);
      }
    }
  }

  bool EncodeChar(std::uint32_t cp, std::string& out) const {
    std::string utf8;
    AppendUtf8(utf8, cp);
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char buf[16];
    char* outPtr = buf;
    std::size_t outLeft = sizeof buf;
    iconv(encode, nullptr, nullptr, nullptr, nullptr);
    const std::size_t r = iconv(encode, &in, &inLeft, &outPtr, &outLeft);
    // Leftover input means the character was not fully converted.
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
      return false;
    out.append(buf, static_cast<std::size_t>(outPtr - buf));
    return true;
  }
};

#endif

CodePage::CodePage(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

CodePage::~CodePage() = default;

// Returns null when the name is unknown or the platform cannot open it.
std::unique_ptr<CodePage> CodePage::Open(const std::string& iconvName) {
  auto handles = std::make_unique<Handles>();
  if (!handles->Open(iconvName))
    return nullptr;
  return std::unique_ptr<CodePage>(new CodePage(std::move(handles)));
}

void CodePage::DecodeInto(std::string_view bytes, std::string& out) const {
  handles_->DecodeInto(bytes, out);
}

bool CodePage::EncodeChar(char32_t codePoint, std::string& out) const {
  return handles_->EncodeChar(static_cast<std::uint32_t>(codePoint), out);
}

std::size_t FirstEscapedByte(std::string_view utf8) {
  // U+DC80..U+DCFF: ED B2 80 .. ED B3 BF.
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
    if (static_cast<unsigned char>(utf8[i]) == 0xED && (b1 == 0xB2 || b1 == 0xB3))
      return i;
  }
  return std::string_view::npos;
}

}  // namespace trivane
