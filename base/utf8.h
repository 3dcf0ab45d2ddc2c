// UTF-8 in and out, and how wide a character stands: the one place that knows the encoding's
// bytes (the DXF code pages, the settings file, the host's text measures and wildcards, the
// command line's tables).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trivane {

// The well-formed UTF-8 sequence starting at s[i] (i < s.size()): its length and code point, or
// nothing for a byte that starts none (overlong forms, surrogates and values past U+10FFFF are
// not well formed).
struct Utf8Sequence {
  std::size_t length;
  char32_t codePoint;
};
std::optional<Utf8Sequence> Utf8SequenceAt(std::string_view s, std::size_t i);

// The code points of a UTF-8 text. A byte that does not start a well-formed sequence stands for
// itself (as U+0080..U+00FF would), so that no input is lost or rejected.
std::u32string DecodeUtf8(std::string_view s);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF; a lone surrogate is encoded as it
// stands, as the DXF reader keeps undecodable bytes as U+DC80..U+DCFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// East Asian wide and fullwidth characters (CJK, kana, Hangul, fullwidth forms), which stand two
// columns wide in a terminal and twice as wide as a Latin letter in a CAD's text.
bool IsEastAsianWide(char32_t codePoint);

}  // namespace trivane
