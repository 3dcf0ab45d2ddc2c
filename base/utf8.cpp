/*
 * Utf8SequenceAt decodes one sequence, checking the lead byte, each continuation byte and the
 * range of the value. DecodeUtf8 walks a string with it and keeps each bad byte as one code point.
 * AppendUtf8 writes the reverse.
 */
#include "base/utf8.h"

namespace trivane {

std::optional<Utf8Sequence> Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80)
    return Utf8Sequence{1, b0};
  std::size_t len = 0;
  char32_t cp = 0;
  // Lead bytes 0xC0 and 0xC1 only begin overlong two-byte forms, and 0xF5 and up would pass
  // U+10FFFF, so they start nothing. Continuation bytes 0x80..0xBF start nothing either.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + len > s.size())
    return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80)
      return std::nullopt;
    // For example, E3 81 82 gives 0x03, then 0xC1, then 0x3042.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not well formed.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return std::nullopt;
  return Utf8Sequence{len, cp};
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (const std::optional<Utf8Sequence> seq = Utf8SequenceAt(s, i)) {
      out.push_back(seq->codePoint);
      i += seq->length;
    } else {
      out.push_back(static_cast<unsigned char>(s[i]));
      // Stepping one byte means the bytes after a broken lead are read again, each as its own
      // sequence or code point.
      ++i;
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+DC80 comes out as ED B2 80. Utf8SequenceAt refuses that as a surrogate, so DecodeUtf8
    // reads it back as three code points.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsEastAsianWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

}  // namespace trivane
