/*
 * Simulates the operating system with a running-object table (classes_), per-window state
 * (windows_), the foreground window with a hold flag, a virtual clock and an event record. Setup
 * calls such as Run, Minimise, RefuseFront, HoldForeground and SetEscapeHook change state without
 * recording anything. Of the Platform overrides, OpenIcon, SetForegroundWindow, KeybdEvent, Sleep,
 * MessageBox and RegisterMessageFilter append events stamped with the current virtual time. The
 * query calls record nothing.
 */
#include "cad/sim/sim_platform.h"

#include <utility>

#include "cad/names.h"

namespace trivane::cad::sim {

// Linear search; the pointer it returns points into classes_ and goes stale when a push_back grows
// the vector.
SimPlatform::Class* SimPlatform::FindClass(std::string_view progId) {
  for (Class& c : classes_) {
    if (cad::NamesEqual(c.progId, progId))
      return &c;
  }
  return nullptr;
}

void SimPlatform::Record(EventKind kind, cad::WindowHandle window, std::uint32_t value,
                         std::string_view text, std::string_view caption) {
  events_.push_back(Event{kind, now_, window, value, std::string(text), std::string(caption)});
}

void SimPlatform::RegisterProgId(std::string_view progId) {
  // A ProgID that is already known keeps its entry, and any instance running under it.
  if (!FindClass(progId))
    classes_.push_back(Class{std::string(progId), nullptr, 0});
}

void SimPlatform::Run(std::string_view progId, cad::ObjectRef application,
                      cad::WindowHandle window) {
  RegisterProgId(progId);
  // Looked up again after RegisterProgId, because that call may have grown the vector; the class
  // now exists, so the dereference finds it.
  Class& c = *FindClass(progId);
  c.running = std::move(application);
  c.window = window;
  // Adds a default window state (not minimised, not refusing) only when the handle has none; an
  // existing state is kept.
  windows_.try_emplace(window);
}

void SimPlatform::Quit(std::string_view progId) {
  Class* c = FindClass(progId);
  // Quitting an unknown ProgID, or one with nothing running, does nothing.
  if (!c || !c->running)
    return;
  c->running = nullptr;
  windows_.erase(c->window);
  // When the CAD window was in front, the foreground falls back to the tool window.
  if (foreground_ == c->window)
    foreground_ = kToolWindow;
  c->window = 0;
}

void SimPlatform::Minimise(cad::WindowHandle w) {
  // operator[] creates a state for a handle not seen before.
  windows_[w].minimised = true;
  // A held foreground stays with its holder.
  if (foreground_ == w && !foregroundHeld_)
    foreground_ = kToolWindow;
}

void SimPlatform::RefuseFront(cad::WindowHandle w, bool refuse) {
  windows_[w].refusesFront = refuse;
}

void SimPlatform::HoldForeground(cad::WindowHandle holder) {
  foreground_ = holder;
  foregroundHeld_ = true;
}

void SimPlatform::ReleaseForeground() {
  foregroundHeld_ = false;
}

bool SimPlatform::minimised(cad::WindowHandle w) const {
  // Const, so it uses find rather than operator[]: an unknown handle reads as not minimised.
  const auto it = windows_.find(w);
  return it != windows_.end() && it->second.minimised;
}

void SimPlatform::SetEscapeHook(cad::WindowHandle w, std::function<void()> hook) {
  windows_[w].onEscape = std::move(hook);
}

std::vector<Event> SimPlatform::EventsOf(EventKind kind) const {
  std::vector<Event> found;
  for (const Event& e : events_) {
    if (e.kind == kind)
      found.push_back(e);
  }
  return found;
}

bool SimPlatform::IsProgIdRegistered(std::string_view progId) {
  return FindClass(progId) != nullptr;
}

cad::ObjectRef SimPlatform::GetActiveObject(std::string_view progId) {
  const Class* c = FindClass(progId);
  return c ? c->running : nullptr;
}

bool SimPlatform::IsIconic(cad::WindowHandle w) {
  return minimised(w);
}

void SimPlatform::OpenIcon(cad::WindowHandle w) {
  const auto it = windows_.find(w);
  // Unknown or already restored windows record no Restored event, so the record shows only real
  // restores.
  if (it == windows_.end() || !it->second.minimised)
    return;
  it->second.minimised = false;
  Record(EventKind::Restored, w);
}

void SimPlatform::SetForegroundWindow(cad::WindowHandle w) {
  const auto it = windows_.find(w);
  // The window comes to the front only when it is known, does not refuse, and no foreground is
  // held; either outcome is recorded.
  const bool comes = it != windows_.end() && !it->second.refusesFront && !foregroundHeld_;
  if (comes)
    foreground_ = w;
  Record(comes ? EventKind::Fronted : EventKind::FrontRefused, w);
}

void SimPlatform::KeybdEvent(std::uint8_t virtualKey, std::uint32_t flags) {
  const bool up = (flags & cad::kKeyEventKeyUp) != 0;
  // The key is recorded against the window in front at the moment of the call.
  Record(up ? EventKind::KeyUp : EventKind::KeyDown, foreground_, virtualKey);
  // The hook fires only on the Esc key-up, never on the key-down.
  if (!up || virtualKey != cad::kVirtualKeyEscape)
    return;
  const auto it = windows_.find(foreground_);
  if (it != windows_.end() && it->second.onEscape) {
    // A copy: the hook may set another hook on this window.
    const std::function<void()> hook = it->second.onEscape;
    hook();
  }
}

void SimPlatform::Sleep(std::uint32_t milliseconds) {
  // Recorded before the clock moves, so a 500 ms sleep at 0 is stamped 0 and leaves now_ at 500.
  Record(EventKind::Slept, 0, milliseconds);
  now_ += milliseconds;
}

void SimPlatform::MessageBox(std::string_view text, std::string_view caption) {
  Record(EventKind::MessageShown, 0, 0, text, caption);
}

cad::MessageFilterRef SimPlatform::RegisterMessageFilter(cad::MessageFilterRef filter) {
  Record(EventKind::FilterChanged);
  // After the swap, filter_ holds the new filter and the local holds the old one, which is
  // returned. The change is recorded even when both are the same filter.
  std::swap(filter_, filter);
  return filter;
}

}  // namespace trivane::cad::sim
