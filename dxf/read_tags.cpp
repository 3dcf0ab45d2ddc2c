// The tokenizer: a text split into its tags.
#include <algorithm>

#include "dxf/read_tags.h"

namespace trivane::dxf::detail {

// Splits the text into tags up to and including 0/EOF. With a repair log, a file without 0/EOF
// gives its tags; the structure pass decides whether they are whole.
std::vector<RawTag> Tokenize(std::string_view text, const std::string& file, std::string& lineEnd,
                             RepairLog* log) {
  std::vector<RawTag> tags;
  // Two lines a tag: one allocation for the whole file.
  tags.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) / 2 + 1);
  TagReader reader(text, file);
  TextTag t;
  while (reader.Next(t)) {
    tags.push_back(RawTag{t.code, CompactText(t.value), t.line});
    if (Is(t, "EOF")) {
      lineEnd = reader.LineEnd();
      return tags;  // whatever follows EOF is not part of the drawing
    }
  }
  lineEnd = reader.LineEnd();
  if (log && !tags.empty())
    return tags;
  throw ReadError(
      file, reader.Line(),
      tags.empty() ? "the file is empty" : "the file ends without 0/EOF (truncated file)");
}

}  // namespace trivane::dxf::detail
