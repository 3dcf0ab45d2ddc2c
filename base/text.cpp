/*
 * Every parser strips the text with NumberBody and hands the rest to std::from_chars, which reads
 * base 10 with "." whatever the locale. A value counts only when there is no error and the whole
 * body has been consumed. ToDecimal and ToInteger throw where the parsers give nothing.
 */
#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace trivane {
namespace {

// These are the six ASCII white-space bytes. Numbers shed all of them, whereas TrimBlanks drops
// only space and tab.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without its blanks and without one leading "+" (from_chars takes only "-"); nothing
// when no number can be left, so that "+-1" and "+" are refused.
std::optional<std::string_view> NumberBody(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // A second sign after "+" must be refused here, since once the plus is gone from_chars would
    // read "+-1" as -1.
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
      return std::nullopt;
  }
  if (text.empty())
    return std::nullopt;
  return text;
}

template <typename Integer>
std::optional<Integer> ParseWhole(std::string_view text) {
  const auto body = NumberBody(text);
  if (!body)
    return std::nullopt;
  Integer value = 0;
  const auto [end, ec] = std::from_chars(body->data(), body->data() + body->size(), value, 10);
  // An out-of-range value sets ec, so "2147483648" fails for int. A short end refuses trailing
  // text such as "8.0", where reading stops at the point.
  if (ec != std::errc() || end != body->data() + body->size())
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  const auto body = NumberBody(text);
  if (!body)
    return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(body->data(), body->data() + body->size(), value, std::chars_format::general);
  // from_chars reads "inf" and "nan", so isfinite is what refuses them. The general format takes
  // fixed and exponent forms but not hexadecimal.
  if (ec != std::errc() || end != body->data() + body->size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int> ParseInteger(std::string_view text) {
  return ParseWhole<int>(text);
}

std::optional<std::int64_t> ParseInteger64(std::string_view text) {
  return ParseWhole<std::int64_t>(text);
}

NumberConversionError::NumberConversionError(std::string_view text)
    : std::invalid_argument("'" + std::string(text) + "' is not a valid number") {}

double ToDecimal(std::string_view text) {
  if (const auto v = ParseDecimal(text))
    return *v;
  throw NumberConversionError(text);
}

int ToInteger(std::string_view text) {
  if (const auto v = ParseInteger(text))
    return *v;
  throw NumberConversionError(text);
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  // For example, "  ab\t" gives first 2 and last 3, so two characters. All-blank text returns an
  // empty view.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

namespace {

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string FoldAsciiUpper(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    c = FoldAscii(c);
  return folded;
}

bool SameAsciiFolded(std::string_view a, std::string_view b) {
  // Comparing the sizes first keeps std::equal from reading past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

}  // namespace trivane
