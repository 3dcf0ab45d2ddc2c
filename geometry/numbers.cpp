/*
 * Turns doubles into decimal text with std::to_chars. ToDecimalDigits breaks a finite value into
 * sign, significant digits and the decimal place of the first digit. Positional and GeneralLayout
 * then lay those digits out in plain or exponent notation. FormatRounded scales the magnitude so
 * that the deciding digit becomes the units digit of those digits, rounds on it, and prints the
 * result with FormatFixed. The base-and-height and printed-length helpers first fix side lengths
 * to kRecordDecimals decimals, so that labels and the area table round the same value.
 */
#include "geometry/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "geometry/plan.h"

namespace trivane {

namespace {

constexpr int kSignificantDigits = 15;

// Exact powers of ten for the decimals FormatRounded works with (10^(digits+1) at most 10^7).
constexpr std::array<double, kMaxDigits + 2> kPow10 = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// A finite value rounded to 15 significant digits: value = 0.digits * 10^(exponent + 1), i.e.
// the first digit stands at the decimal place 10^exponent. Trailing zeros are stripped; zero
// has digits "0" and exponent 0.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// With `shortest`, the fewest significant digits that read back as the same value (at most 17)
// instead.
DecimalDigits ToDecimalDigits(double value, bool shortest = false) {
  DecimalDigits r;
  // Zero returns before to_chars, so -0.0 leaves negative false and formats as "0" like +0.
  if (value == 0) {
    r.digits = "0";
    return r;
  }
  // "-d.dddddddddddddde-XXX": to_chars rounds correctly to 15 significant digits.
  std::array<char, 64> buffer{};
  // A scientific precision counts the digits after the point, so 14 gives 15 significant digits.
  // The shortest form takes no precision and gives the fewest digits that read back exactly.
  const auto [end, ec] = shortest
                             ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                             std::chars_format::scientific)
                             : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                             std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  std::size_t pos = 0;
  if (text[pos] == '-') {
    r.negative = true;
    ++pos;
  }
  const std::size_t e = text.find('e', pos);
  // The mantissa digits are gathered without the point: 1230.1 prints as "1.23010000000000e+03",
  // giving digits "123010000000000", trimmed below to "12301", with exponent 3.
  for (std::size_t k = pos; k < e; ++k) {
    if (text[k] != '.')
      r.digits += text[k];
  }
  while (r.digits.size() > 1 && r.digits.back() == '0')
    r.digits.pop_back();
  const std::string_view exponentText = text.substr(e + 1);
  // std::from_chars does not accept a leading '+' for integers, so it is skipped.
  const std::size_t skip = exponentText.front() == '+' ? 1 : 0;
  std::from_chars(exponentText.data() + skip, exponentText.data() + exponentText.size(),
                  r.exponent);
  return r;
}

// Plain positional text of the digits, whatever the magnitude.
std::string Positional(const DecimalDigits& d) {
  std::string s = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  // Three layouts: exponent -3 with "15" gives "0.0015"; exponent 4 with "12" pads to "12000";
  // exponent 3 with "12301" puts the point after four digits, "1230.1".
  if (d.exponent < 0) {
    s += "0.";
    s.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    s += d.digits;
  } else if (d.exponent + 1 >= count) {
    s += d.digits;
    s.append(static_cast<std::size_t>(d.exponent + 1 - count), '0');
  } else {
    s.append(d.digits, 0, static_cast<std::size_t>(d.exponent + 1));
    s += '.';
    s.append(d.digits, static_cast<std::size_t>(d.exponent + 1));
  }
  return s;
}

std::string NonFinite(double value) {
  if (std::isnan(value))
    return "nan";
  return value < 0 ? "-inf" : "inf";
}

// Nothing but ASCII white space.
bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

int ClampDigits(int digits) {
  return std::clamp(digits, kMinDigits, kMaxDigits);
}

// The general format's layout of `d`.
std::string GeneralLayout(const DecimalDigits& d) {
  if (d.digits == "0")
    return "0";
  // Exponents -5 through 14 stay positional; anything outside uses a one-digit mantissa with "E".
  if (d.exponent >= -5 && d.exponent < 15)
    return Positional(d);
  std::string s = d.negative ? "-" : "";
  s += d.digits.front();
  if (d.digits.size() > 1) {
    s += '.';
    s.append(d.digits, 1);
  }
  s += 'E';
  s += std::to_string(d.exponent);
  return s;
}

}  // namespace

std::string FormatGeneral(double value) {
  if (!std::isfinite(value))
    return NonFinite(value);
  return GeneralLayout(ToDecimalDigits(value));
}

std::string FormatRoundTrip(double value) {
  if (!std::isfinite(value))
    return NonFinite(value);
  if (value == 0)
    return std::signbit(value) ? "-0" : "0";
  std::string text = FormatGeneral(value);
  // The 15-digit text is kept when parsing it gives back the same double; otherwise the shortest
  // to_chars digits take its place.
  if (ParseDecimal(text) == value)
    return text;
  return GeneralLayout(ToDecimalDigits(value, true));
}

std::string FormatFixed(double value, int digits) {
  // Enough for the largest double with its 309 integer digits and the decimals asked for.
  std::string buffer(400 + static_cast<std::size_t>(std::max(digits, 0)), '\0');
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, std::max(digits, 0));
  // If to_chars fails, the result is an empty string.
  buffer.resize(ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  return buffer;
}

std::string FormatRounded(double value, int digits, RoundingMode mode) {
  if (!std::isfinite(value))
    return FormatGeneral(value);
  digits = ClampDigits(digits);
  const double magnitude = std::fabs(value);
  // The magnitude is scaled by 10^(digits+1). For 1.005 at 2 decimals, the product is about
  // 1004.9999999999999, which reads as "1005" at 15 digits.
  const double scaled = magnitude * kPow10[static_cast<std::size_t>(digits) + 1];
  // A product too large for a double skips the digit rule and prints the value directly.
  if (!std::isfinite(scaled))
    return FormatFixed(value, digits);

  // The leading "0" keeps the kept part non-empty when the scaled value has a single digit.
  const std::string s = "0" + Positional(ToDecimalDigits(scaled));
  const std::size_t dot = s.find('.');
  // The check digit is the last integer digit of the scaled text. In "01005" it is '5' at index 4,
  // and "0100" parses to t = 100; half up makes it 101, printed as 101/100 = "1.01".
  const std::size_t checkAt = (dot == std::string::npos ? s.size() : dot) - 1;
  const char check = s[checkAt];
  double t = 0;  // value truncated to `digits` decimals, times 10^digits
  std::from_chars(s.data(), s.data() + checkAt, t);
  if ((mode == RoundingMode::kRoundHalfUp && check >= '5') ||
      (mode == RoundingMode::kRoundUp && check > '0'))
    t += 1;

  std::string text = FormatFixed(t / kPow10[static_cast<std::size_t>(digits)], digits);
  // A result of all zeros gets no '-', so -0.001 truncated to 2 decimals prints "0.00".
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  if (value < 0 && !zero)
    text.insert(text.begin(), '-');
  return text;
}

BaseHeightText BaseHeightTexts(std::string_view a, std::string_view b, std::string_view c,
                               int digits, RoundingMode mode, double divisor) {
  // A blank text stands for a zero side and is not parsed.
  const auto side = [](std::string_view text) { return IsBlankText(text) ? 0.0 : ToDecimal(text); };
  const double la = side(a), lb = side(b), lc = side(c);
  double base = lc;
  // Ties go to a first, then b, and to c only when it is strictly the longest.
  if (la >= lb && la >= lc) {
    base = la;
  } else if (lb >= la && lb >= lc) {
    base = lb;
  }
  // When any side is 0 or below, the height is 0.
  const double height = la > 0 && lb > 0 && lc > 0 ? 2 * AreaFromSides(la, lb, lc) / base : 0.0;
  digits = ClampDigits(digits);
  const auto text = [&](double v) {
    // A zero value goes straight to FormatFixed; every other value is divided and rounded by mode.
    return v == 0 ? FormatFixed(v / divisor, digits) : FormatRounded(v / divisor, digits, mode);
  };
  return {text(base), text(height)};
}

std::string PrintedLength(double length, int digits, RoundingMode mode, double divisor) {
  // The length is first cut to kRecordDecimals decimals and parsed back, so the label is rounded
  // from the same number the area table reads.
  return FormatRounded(ToDecimal(FormatFixed(length, kRecordDecimals)) / divisor, digits, mode);
}

BaseHeightText PrintedBaseHeight(double a, double b, double c, int digits, RoundingMode mode,
                                 double divisor) {
  return BaseHeightTexts(FormatFixed(a, kRecordDecimals), FormatFixed(b, kRecordDecimals),
                         FormatFixed(c, kRecordDecimals), digits, mode, divisor);
}

std::vector<std::string> SplitCommaList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos;
       comma = text.find(',', start)) {
    items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  // The text after the last comma is always added, so "" gives one empty item and "a," ends with
  // an empty one.
  items.emplace_back(text.substr(start));
  return items;
}

}  // namespace trivane
