/*
 * Turns the bytes of a settings file into UTF-8 text for the INI reader, and reads such a file
 * from disk. SettingsFileText chooses by the byte-order mark: UTF-16 in either byte order is
 * converted, UTF-8 after its mark must be well formed, unmarked bytes are kept when they are valid
 * UTF-8, and otherwise they are decoded as code page 932. Each decoding fault carries a line
 * number as a SettingsDecodeError, which ReadSettingsFile turns into a UsageError "name:line:
 * what" after its own checks of the path.
 */
#include "cli/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/code_page.h"
#include "base/utf8.h"
#include "cli/errors.h"

namespace trivane::cli {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The line (from 1) that the byte at `offset` is on, counting LF, CR LF and CR line ends.
int LineAt(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

enum class ByteOrder { LittleEndian, BigEndian };

std::string FromUtf16(std::string_view bytes, ByteOrder order) {
  std::string out;
  // Only LF moves the line count used in error messages.
  int line = 1;
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(order == ByteOrder::LittleEndian ? a | (b << 8) : (a << 8) | b);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    char32_t c = u;
    // A high surrogate followed by a low one makes one code point: units D83D DE00 give 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. The pair takes four bytes, the loop adding two more to the
    // two added here.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      throw SettingsDecodeError(line, "a lone UTF-16 surrogate");
    }
    if (c == U'\n')
      ++line;
    AppendUtf8(out, c);
  }
  // The loop stops with one byte left only when the count of bytes is odd.
  if (i < bytes.size())
    throw SettingsDecodeError(line, "an odd number of bytes in UTF-16 text");
  return out;
}

// The offset of the first byte that is not well-formed UTF-8, or nothing.
std::optional<std::size_t> FirstBadUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::optional<Utf8Sequence> seq = Utf8SequenceAt(s, i);
    // Utf8SequenceAt gives the length of the well-formed sequence at `i`, or nothing at the first
    // bad byte.
    if (!seq)
      return i;
    i += seq->length;
  }
  return std::nullopt;
}

// Code page 932 as Windows extends Shift_JIS; a byte sequence it does not define is refused.
std::string FromCodePage932(std::string_view bytes) {
  const std::unique_ptr<CodePage> cp932 = CodePage::Open("CP932");
  if (!cp932)
    throw std::runtime_error("the code page CP932 is not available");
  std::string out;
  cp932->DecodeInto(bytes, out);
  // FirstEscapedByte gives an offset in the decoded text, so the line is counted in that text, not
  // in the input bytes.
  if (const std::size_t bad = FirstEscapedByte(out); bad != std::string::npos)
    throw SettingsDecodeError(LineAt(out, bad), "bytes that are neither UTF-8 nor code page 932");
  return out;
}

}  // namespace

std::string SettingsFileText(std::string_view bytes) {
  // A UTF-16 mark decides the encoding without any check of the rest; the text that follows must
  // still be well-formed UTF-16.
  if (bytes.starts_with(kUtf16LeMark))
    return FromUtf16(bytes.substr(kUtf16LeMark.size()), ByteOrder::LittleEndian);
  if (bytes.starts_with(kUtf16BeMark))
    return FromUtf16(bytes.substr(kUtf16BeMark.size()), ByteOrder::BigEndian);
  if (bytes.starts_with(kUtf8Mark)) {
    bytes.remove_prefix(kUtf8Mark.size());
    if (const std::optional<std::size_t> bad = FirstBadUtf8(bytes))
      throw SettingsDecodeError(LineAt(bytes, *bad), "bytes that are not UTF-8 after its mark");
    return std::string(bytes);
  }
  // Unmarked text that is valid UTF-8, plain ASCII included, is kept; code page 932 is only tried
  // when UTF-8 fails.
  if (!FirstBadUtf8(bytes))
    return std::string(bytes);
  return FromCodePage932(bytes);
}

app::IniDocument ReadSettingsFile(const std::filesystem::path& path) {
  const std::string name = PathText(path);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // The missing-file and folder cases are tested before `ec`, so they keep their own messages.
  if (status.type() == std::filesystem::file_type::not_found)
    throw UsageError(name + ": no such settings file");
  if (status.type() == std::filesystem::file_type::directory)
    throw UsageError(name + ": the settings file is a folder, not a file");
  if (ec)
    throw UsageError(name + ": cannot read the settings file: " + ec.message());
  if (status.type() != std::filesystem::file_type::regular)
    throw UsageError(name + ": the settings file is not a regular file");

  // errno is cleared so that strerror reports the failure of this fopen or fread.
  errno = 0;
  // fclose runs on every way out of the function, the throws included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                             &std::fclose);
  if (!file)
    throw UsageError(name + ": cannot read the settings file: " + std::strerror(errno));
  std::string bytes;
  char buffer[8192];
  std::size_t n = 0;
  // Reads in 8 KiB chunks until fread returns 0; ferror then tells a read fault from the end of
  // the file.
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    bytes.append(buffer, n);
  if (std::ferror(file.get()))
    throw UsageError(name + ": cannot read the settings file: " + std::strerror(errno));
  try {
    return app::IniDocument(SettingsFileText(bytes));
  } catch (const SettingsDecodeError& e) {
    // The line number from decoding goes into the message: "trivane.ini:4: a lone UTF-16
    // surrogate".
    throw UsageError(name + ":" + std::to_string(e.line()) + ": " + e.what());
  }
}

}  // namespace trivane::cli
