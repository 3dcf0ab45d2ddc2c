/*
 * Runs typed text as CAD commands and AutoLISP on a host. Run splits text into answers and queues
 * them, and Drive takes them off the queue. Lisp is evaluated and its answers are pushed to the
 * front of the queue. A command name is looked up and run through a CommandRun that reads further
 * answers from the same queue. A command that runs out of input throws NeedInput; its state is
 * then kept in waiting_ and the host's busy polling is changed until Continue, Run or Cancel. An
 * error or a cancel discards everything queued after it.
 */
#include "host/command_line/command_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <variant>

#include "dxf/io.h"
#include "dxf/tags.h"
#include "host/bridge/dxf_bridge.h"
#include "host/command_line/prompts.h"
#include "host/model/selection.h"
#include "host/model/shapes.h"

namespace trivane::host {

using namespace command_line;

namespace {

// --- U ---------------------------------------------------------------------------------------
// Takes back the newest undo step (a command's work between its undo marks).
void Undo(CommandRun& s) {
  // UndoLastStep returns false when there is no step left to undo.
  s.Message(s.host.UndoLastStep() ? "GROUP" : "Everything has been undone");
}

// Command names: leading "_" (the English name) and "." (the built-in command) dropped, ASCII
// letters folded.
std::string CommandName(std::string_view typed) {
  // Both "_.MOVE" and "._MOVE" come down to "MOVE" before folding.
  while (!typed.empty() && (typed.front() == '_' || typed.front() == '.'))
    typed.remove_prefix(1);
  return FoldName(typed);
}

using CommandFunction = void (*)(CommandRun&);
CommandFunction FindCommand(std::string_view name) {
  // A linear search over folded names. The dashed and plain forms of BOUNDARY and INSERT map to
  // the same function.
  static constexpr std::pair<std::string_view, CommandFunction> kCommands[] = {
      {"BOUNDARY", &Boundary}, {"-BOUNDARY", &Boundary}, {"INSERT", &Insert}, {"-INSERT", &Insert},
      {"MOVE", &Move},         {"LEADER", &Leader},      {"U", &Undo},
  };
  for (const auto& [n, f] : kCommands) {
    if (n == name)
      return f;
  }
  return nullptr;
}

}  // namespace

// --- The command line ----------------------------------------------------------------------------

CadCommandLine::CadCommandLine(CommandLineOptions options) : options_(std::move(options)) {}
CadCommandLine::~CadCommandLine() = default;

bool CadCommandLine::waiting() const {
  return waiting_ != nullptr;
}

void CadCommandLine::Run(Host& host, std::string_view text) {
  // unfinished_ is handed to SplitAnswers on every call and is cleared only by Cancel.
  for (TypedAnswer& a : SplitAnswers(text, unfinished_))
    queue_.push_back(std::move(a));
  Drive(host);
}

void CadCommandLine::Drive(Host& host) {
  if (waiting_) {
    // The state is moved out and waiting_ reset before the rerun, so that a fresh NeedInput can
    // set waiting_ again.
    Waiting resumed = std::move(*waiting_);
    waiting_.reset();
    RunCommand(host, std::move(resumed));
    if (waiting_)
      return;
  }
  while (!queue_.empty()) {
    TypedAnswer a = std::move(queue_.front());
    queue_.pop_front();
    // Pauses and selections that reach the top level, with no command asking for them, are
    // skipped.
    if (a.kind == TypedAnswer::Kind::Pause || a.kind == TypedAnswer::Kind::Selection)
      continue;
    if (a.kind == TypedAnswer::Kind::Lisp) {
      std::string printed;
      try {
        std::vector<TypedAnswer> answers = EvaluateLisp(a.text, printed, &host.drawing());
        // Inserted at the front so that the answers the expression produced run before the rest of
        // the queue, in their own order.
        queue_.insert(queue_.begin(), answers.begin(), answers.end());
      } catch (const std::runtime_error& e) {
        printed += e.what();
        // A failed expression drops everything typed after it.
        queue_.clear();
      }
      if (!printed.empty()) {
        host.log().Write(printed);
        host.log().EndLine();
      }
      continue;
    }
    const std::string name = CommandName(a.text);
    if (name.empty())
      continue;
    RunCommand(host, Waiting{name, {}, false, std::nullopt});
    // The rest of the queue is left for the suspended command to consume when it resumes.
    if (waiting_)
      return;
  }
}

void CadCommandLine::RunCommand(Host& host, Waiting state) {
  const CommandFunction command = FindCommand(state.command);
  if (!command) {
    host.log().Write("Unknown command \"" + state.command + "\".");
    host.log().EndLine();
    return;
  }
  const auto message = [&](std::string_view text) {
    host.log().Write(text);
    host.log().EndLine();
  };
  try {
    // boundaryIndex_ outlives each run, so the boundary index carries over from one command to the
    // next.
    CommandRun run(host, queue_, options_, state, boundaryIndex_);
    command(run);
  } catch (const NeedInput&) {
    // The value is saved only on the first wait. A command suspended several times therefore
    // restores the polling it had before waiting, not kWaitingBusyPolls.
    if (!state.savedBusyPolls) {
      state.savedBusyPolls = host.busyPolls();
      host.SetBusyPolls(kWaitingBusyPolls);
    }
    waiting_ = std::make_unique<Waiting>(std::move(state));
    return;
  } catch (const AutomationError& e) {
    // A cancel has written "*Cancel*" already; the text typed ahead goes with the command.
    if (!e.cancelled())
      message(e.reason());
    queue_.clear();
  } catch (const std::exception& e) {
    message(e.what());
    queue_.clear();
  }
  // Reached when a command that had waited finishes, whether normally or by an error. Only then is
  // a saved value present.
  if (state.savedBusyPolls)
    host.SetBusyPolls(*state.savedBusyPolls);
}

bool CadCommandLine::Cancel(Host& host) {
  if (!waiting_)
    return false;
  host.log().Write("*Cancel*");
  host.log().EndLine();
  // Cancel restores the busy polling just as finishing the command would.
  if (waiting_->savedBusyPolls)
    host.SetBusyPolls(*waiting_->savedBusyPolls);
  waiting_.reset();
  queue_.clear();
  unfinished_.clear();
  return true;
}

void CadCommandLine::Continue(Host& host) {
  if (waiting_)
    Drive(host);
}

void InstallCommandLine(Host& host, CommandLineOptions options) {
  host.SetInterpreter(std::make_unique<CadCommandLine>(std::move(options)));
}

std::shared_ptr<Host> CreateHostWithCommandLine(HostOptions options,
                                                CommandLineOptions commandLine) {
  std::shared_ptr<Host> host = Host::Create(std::move(options));
  InstallCommandLine(*host, std::move(commandLine));
  return host;
}

CadCommandLine* CommandLineOf(Host& host) {
  // Yields nullptr when the host's interpreter is not a CadCommandLine.
  return dynamic_cast<CadCommandLine*>(host.interpreter());
}

std::function<void()> EscapeHandler(const std::shared_ptr<Host>& host) {
  // The handler holds only a weak reference, so it does not keep the host alive. After the host is
  // destroyed, it does nothing.
  std::weak_ptr<Host> weak = host;
  return [weak] {
    if (const std::shared_ptr<Host> h = weak.lock()) {
      if (CadCommandLine* line = CommandLineOf(*h))
        line->Cancel(*h);
    }
  };
}

}  // namespace trivane::host
