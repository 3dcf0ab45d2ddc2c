/*
 * Implements the built-in host: it picks the idle-state query from the ProgID, counts down
 * scripted busy polls, tallies automation calls by member name, and asks the scripted user for
 * points, entities and selections, logging each prompt and answer. Every prompt treats a missing
 * answer or a Cancel the same way: it logs "*Cancel*" and throws a cancelled AutomationError.
 * SendCommand logs the text and runs the interpreter, catching its AutomationErrors. Undo marks
 * nest through a depth counter, so only the outermost pair opens and closes a drawing step.
 */
#include "host/automation/host.h"

#include "cad/names.h"

namespace trivane::host {

using cad::AutomationError;

StateQuery StateQueryFor(std::string_view progId) {
  const std::string p = FoldName(progId);
  if (p.find("GCAD") != std::string::npos) {
    // A GCAD ProgID whose version is 23 gets Gcad; one whose version is 24 gets Acad.
    return cad::ProgIdVersion(p) < 24 ? StateQuery::Gcad : StateQuery::Acad;
  }
  if (p.find("ZWCAD") != std::string::npos)
    return StateQuery::Zcad;
  return StateQuery::Acad;
}

std::shared_ptr<Host> Host::Create(HostOptions options) {
  // Built with new rather than make_shared because the constructor is protected.
  return std::shared_ptr<Host>(new Host(std::move(options)));
}

bool Host::PollQuiescent() {
  // After SetBusyPolls(2), the first two polls return false and every later poll returns true.
  if (busyPolls_ > 0) {
    --busyPolls_;
    return false;
  }
  return true;
}

void Host::CountCall(std::string_view member) {
  auto it = calls_.find(member);
  // The std::less<> comparator lets find take the string_view directly; a std::string is built
  // only for a member seen for the first time.
  if (it == calls_.end())
    it = calls_.emplace(std::string(member), 0).first;
  ++it->second;
}

std::int64_t Host::CallCount(std::string_view member) const {
  auto it = calls_.find(member);
  return it == calls_.end() ? 0 : it->second;
}

std::int64_t Host::TotalCalls() const {
  std::int64_t total = 0;
  for (const auto& [member, count] : calls_)
    total += count;
  return total;
}

namespace {

[[noreturn]] void Cancelled(CommandLog& log, std::string_view member) {
  log.Write("*Cancel*");
  log.EndLine();
  throw AutomationError(std::string(member), "input cancelled", cad::kErrorCancelled);
}

[[noreturn]] void WrongAnswer(CommandLog& log, std::string_view member, const UserAnswer& a,
                              std::string_view wanted) {
  log.Write(a.Describe());
  log.EndLine();
  throw AutomationError(
      std::string(member),
      "the scripted answer " + a.Describe() + " does not answer " + std::string(wanted),
      cad::kErrorFailed);
}

// A picked point: the prompt, the user's next answer (a point or a pick), snapped to the grid
// while SNAPMODE is 1; it becomes LASTPOINT. `what` names the prompt in a wrong-answer error.
Point AskPickedPoint(CommandLog& log, ScriptedUser& user, SystemVariables& vars,
                     std::string_view member, std::string_view prompt, std::string_view what) {
  // The prompt is logged before the answer is taken, so a cancel appears in the log right after
  // its prompt.
  log.Write(prompt);
  const std::optional<UserAnswer> a = user.Next();
  if (!a || a->kind == UserAnswer::Kind::Cancel)
    Cancelled(log, member);
  if (a->kind != UserAnswer::Kind::Point && a->kind != UserAnswer::Kind::Pick)
    WrongAnswer(log, member, *a, what);
  Point p = a->p1;
  // The snap happens before logging, so the log and LASTPOINT both hold the snapped point, not the
  // raw one.
  if (vars.SNAPMODE == 1)
    p = SnapToGrid(vars, p);
  log.Write(FormatPoint(p));
  log.EndLine();
  vars.LASTPOINT = p;
  return p;
}

}  // namespace

Point Host::AskPoint(std::string_view member, std::string_view prompt) {
  return AskPickedPoint(log_, user_, drawing_.vars, member, prompt, "a point prompt");
}

PickResult Host::AskEntity(std::string_view member, std::string_view prompt) {
  const Point p = AskPickedPoint(log_, user_, drawing_.vars, member, prompt, "an entity prompt");
  const std::optional<ObjectId> id =
      NearestEntity(drawing_, p, PickTolerance(drawing_.vars), EntityFilter{});
  if (!id)
    throw AutomationError(std::string(member), "no entity at the picked point", cad::kErrorFailed);
  return PickResult{*id, p};
}

std::vector<ObjectId> Host::AskSelection(std::string_view member, const EntityFilter& filter) {
  log_.Write("Select objects: ");
  const std::optional<UserAnswer> a = user_.Next();
  if (!a || a->kind == UserAnswer::Kind::Cancel)
    Cancelled(log_, member);
  log_.Write(a->Describe());
  log_.EndLine();
  // Window corners and pick points snap the same way as AskPoint; an All answer carries no point
  // to snap.
  auto snapped = [&](const Point& p) {
    return drawing_.vars.SNAPMODE == 1 ? SnapToGrid(drawing_.vars, p) : p;
  };
  std::vector<ObjectId> ids;
  switch (a->kind) {
    case UserAnswer::Kind::All:
      ids = SelectAll(drawing_, filter);
      break;
    case UserAnswer::Kind::Window:
      ids = SelectWindow(drawing_, Box::FromCorners(snapped(a->p1), snapped(a->p2)), filter);
      break;
    case UserAnswer::Kind::Crossing:
      ids = SelectCrossing(drawing_, Box::FromCorners(snapped(a->p1), snapped(a->p2)), filter);
      break;
    case UserAnswer::Kind::Point:
    case UserAnswer::Kind::Pick:
      if (auto id = NearestEntity(drawing_, snapped(a->p1), PickTolerance(drawing_.vars), filter))
        ids.push_back(*id);
      break;
    // A Cancel has already thrown above; this case only makes the switch cover every kind.
    case UserAnswer::Kind::Cancel:
      break;
  }
  log_.Write(std::to_string(ids.size()) + " found");
  log_.EndLine();
  // The previous selection is replaced even when nothing was found.
  previous_ = ids;
  return ids;
}

ObjectId Host::CreateEntity(Shape shape, ObjectId owner) {
  Entity e;
  e.shape = std::move(shape);
  e.layer = drawing_.vars.CLAYER;
  e.modified = true;
  return drawing_.AddEntity(std::move(e), owner);
}

void Host::SendCommand(std::string_view text) {
  log_.Write(text);
  if (!interpreter_)
    return;
  try {
    interpreter_->Run(*this, text);
  } catch (const AutomationError& e) {
    // A cancel is not logged again, because Cancelled has already written "*Cancel*".
    if (!e.cancelled()) {
      log_.Write(e.what());
      log_.EndLine();
    }
  }
}

void Host::StartUndoMark() {
  // For Start, Start, End, End, the step opens at the first Start and closes at the last End.
  if (undoDepth_++ == 0)
    drawing_.BeginUndoStep();
}

void Host::EndUndoMark() {
  // An End with no open mark leaves the depth at 0 and ends no step.
  if (undoDepth_ > 0 && --undoDepth_ == 0)
    drawing_.EndUndoStep();
}

bool Host::UndoLastStep() {
  return drawing_.UndoLastStep();
}

}  // namespace trivane::host
