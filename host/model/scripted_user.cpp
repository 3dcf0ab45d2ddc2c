/*
 * Formats points as command-line text, and hands out queued scripted answers one at a time in the
 * order they were pushed. Each answer is removed from the queue as it is read.
 */
#include "host/model/scripted_user.h"

#include <charconv>

namespace trivane::host {
namespace {

std::string FormatNumber(double v) {
  if (v == 0.0)
    v = 0.0;  // no "-0"
  char buf[32];
  // Without a format argument, to_chars writes the shortest form that reads back to the same
  // double. 32 characters hold any double in that form.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string FormatPoint(const Point& p) {
  std::string s = FormatNumber(p.x) + "," + FormatNumber(p.y);
  if (p.z != 0.0)
    s += "," + FormatNumber(p.z);
  return s;
}

std::string UserAnswer::Describe() const {
  switch (kind) {
    case Kind::Point:
    case Kind::Pick:
      return FormatPoint(p1);
    case Kind::All:
      return "ALL";
    case Kind::Window:
      return "W " + FormatPoint(p1) + " " + FormatPoint(p2);
    case Kind::Crossing:
      return "C " + FormatPoint(p1) + " " + FormatPoint(p2);
    case Kind::Cancel:
      break;
  }
  // Cancel leaves the switch, and so does any value outside the listed kinds.
  return "*Cancel*";
}

std::optional<UserAnswer> ScriptedUser::Next() {
  if (answers_.empty())
    return std::nullopt;
  UserAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

}  // namespace trivane::host
