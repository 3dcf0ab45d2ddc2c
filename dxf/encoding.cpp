/*
 * Converts DXF tag text between file bytes and UTF-8. A Codec either passes UTF-8 files through
 * unchanged or opens a code page by its iconv name, falling back to ISO-8859-1. Decode converts
 * through the code page first and then turns \U+XXXX escapes into characters. Encode walks the
 * UTF-8 code point by code point: it returns the escaped bytes U+DC80..U+DCFF to their raw byte
 * values and writes \U+XXXX, or a surrogate pair of such escapes, for characters the code page
 * cannot hold. Pure ASCII text skips the code page in both directions.
 */
#include "dxf/encoding.h"

#include <cstdint>
#include <stdexcept>

#include "base/code_page.h"
#include "base/text.h"
#include "base/utf8.h"

namespace trivane::dxf {

namespace {

// Length of the UTF-8 sequence at s[i] and its code point; 0 when the bytes there are not a
// well-formed sequence. Surrogates (the escaped bytes) are accepted on purpose.
std::size_t NextUtf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  // For example, "é" is C3 A9: C3 gives len 2 and cp 3, then A9 adds 0x29, so cp = (3<<6)|0x29 =
  // 0xE9.
  if ((b & 0xE0) == 0xC0) {
    len = 2;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short at the end of the text is not well-formed and gives 0.
  if (i + len > s.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      return 0;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The code unit of a "\U+XXXX" escape starting at s[i], or -1.
long EscapeAt(std::string_view s, std::size_t i) {
  // An escape is seven characters: a backslash, U or u, '+', and four hex digits. For example,
  // "\U+00E9" gives 0xE9.
  if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') {
    return -1;
  }
  long v = 0;
  for (std::size_t k = 3; k < 7; ++k) {
    const int h = HexValue(s[i + k]);
    if (h < 0) {
      return -1;
    }
    v = v * 16 + h;
  }
  return v;
}

void AppendEscape(std::string& out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\U+";
  // Always exactly four upper-case digits, from the highest nibble down; 0xE9 is written as
  // "\U+00E9".
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kHex[(unit >> shift) & 0xF];
  }
}

}  // namespace

std::string IconvNameOfCodePage(std::string_view dwgCodePage) {
  // The name is upper-cased first. "ansi_932" gives "CP932", "DOS850" gives "CP850", and
  // "ISO8859-1" gives "ISO-8859-1"; a bare "ANSI_" is returned as it stands.
  const std::string name = FoldAsciiUpper(dwgCodePage);
  if (name == "UTF-8" || name == "UTF8") {
    return "";
  }
  for (std::string_view prefix : {"ANSI_", "DOS"}) {
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size()) {
      return "CP" + name.substr(prefix.size());
    }
  }
  if (name.rfind("ISO8859-", 0) == 0) {
    return "ISO-8859-" + name.substr(8);
  }
  if (name == "KSC5601") {
    return "EUC-KR";
  }
  return name;  // BIG5, GB2312, JOHAB, MACINTOSH are iconv names as they stand
}

Codec::Codec(std::string_view dwgCodePage) {
  const std::string iconvName = IconvNameOfCodePage(dwgCodePage);
  // An empty iconv name means UTF-8, and no code page is opened.
  if (iconvName.empty()) {
    utf8_ = true;
    return;
  }
  codePage_ = CodePage::Open(iconvName);
  if (!codePage_) {
    // ISO-8859-1 maps every byte to one code point and back: nothing is lost.
    fallback_ = true;
    codePage_ = CodePage::Open("ISO-8859-1");
    if (!codePage_)
      throw std::runtime_error("the code page ISO-8859-1 is not available");
  }
}

Codec::~Codec() = default;

std::string Codec::Decode(std::string_view bytes) {
  if (utf8_) {
    return std::string(bytes);
  }
  // ASCII bytes are not sent through the code page; only the escapes are decoded.
  if (IsAscii(bytes)) {
    return DecodeUnicodeEscapes(bytes);
  }
  std::string out;
  codePage_->DecodeInto(bytes, out);
  // Escapes are decoded after the conversion, so a "\U+" written in the file's bytes becomes its
  // character.
  return DecodeUnicodeEscapes(out);
}

bool Codec::DecodesToItself(std::string_view bytes) const {
  // Any backslash might start an escape, so text containing one is not reported as unchanged.
  return utf8_ || (IsAscii(bytes) && bytes.find('\\') == std::string_view::npos);
}

void Codec::AppendEncoded(std::string& out, std::string_view utf8) {
  // This applies the same ASCII shortcut as Encode, appending straight to out.
  if (utf8_ || IsAscii(utf8))
    out += utf8;
  else
    out += Encode(utf8);
}

std::string Codec::Encode(std::string_view utf8) {
  if (utf8_ || IsAscii(utf8)) {
    return std::string(utf8);
  }
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = NextUtf8(utf8, i, cp);
    if (len == 0) {
      out += utf8[i];  // not UTF-8 at all: pass the byte through untouched
      ++i;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
      // A byte escaped on decoding goes back as that byte: U+DCE9 is written as 0xE9.
      out += static_cast<char>(cp - 0xDC00);
    } else if (!codePage_->EncodeChar(cp, out)) {
      if (cp >= 0x10000) {
        // Beyond U+FFFF, the character is written as a surrogate pair. U+1F600 gives 0xF600, whose
        // top bits give D83D and low bits give DE00, so "\U+D83D\U+DE00" is written; the pair
        // branch of DecodeUnicodeEscapes reverses this.
        AppendEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
        AppendEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        AppendEscape(out, cp);
      }
    }
    i += len;
  }
  return out;
}

std::string DecodeUnicodeEscapes(std::string_view s) {
  // Without any backslash the text is copied as it is.
  if (s.find('\\') == std::string_view::npos) {
    return std::string(s);
  }
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      out += s[i++];
      continue;
    }
    // A "\\" pair is copied whole, so its second backslash cannot start an escape.
    if (i + 1 < s.size() && s[i + 1] == '\\') {
      out += "\\\\";
      i += 2;
      continue;
    }
    const long unit = EscapeAt(s, i);
    // A unit of 0 is not decoded. Units below D800, or from E000 upward, are single characters.
    if (unit > 0 && unit < 0xD800) {
      AppendUtf8(out, static_cast<std::uint32_t>(unit));
      i += 7;
      continue;
    }
    if (unit >= 0xE000) {
      AppendUtf8(out, static_cast<std::uint32_t>(unit));
      i += 7;
      continue;
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
      const long low = EscapeAt(s, i + 7);
      // A high surrogate is decoded only when a low-surrogate escape follows it directly; both
      // escapes, 14 characters in all, become one character.
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000u + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                            (static_cast<std::uint32_t>(low) - 0xDC00));
        i += 14;
        continue;
      }
    }
    out += s[i++];  // not an escape we decode (a lone surrogate, U+0000): keep the text
  }
  return out;
}

}  // namespace trivane::dxf
