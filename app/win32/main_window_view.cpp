/*
 * Builds and drives the native Win32 window for the TForm1 model. It creates one child window per
 * model control, in the model's order, along with radio-group items, tab pages, up-down buddies
 * and tooltips. Changes flow both ways: the model's observer calls Refresh, which pushes a
 * control's state into its native window only where it differs. WM_COMMAND and WM_NOTIFY handlers
 * turn user actions into model calls and then refresh the control, so it shows what the model
 * accepted. The refreshing_ counter marks model-driven updates so that the notifications they
 * raise are not fed back, and every message runs under RunGuarded.
 */
#include "app/win32/main_window_view.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/support.h"
#include "app/win32/wide_text.h"

namespace trivane::app::win32 {

namespace {

using K = ControlKind;

// No resize border and no maximize box, so the window keeps the size computed from the client
// size; WS_EX_CONTROLPARENT lets dialog navigation reach the controls inside the pages.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// Radio-group items: the caption takes the top of the group; the items share the rest evenly.
constexpr int kItemsTop = 14;
constexpr int kItemHeight = 17;

// RefreshControl pushes no text into these kinds; page captions go to the tab items instead.
bool HasText(K kind) {
  return kind != K::Image && kind != K::UpDown && kind != K::ListBox && kind != K::PageControl &&
         kind != K::Page;
}

// Comparing first avoids a WM_SETTEXT, and the EN_CHANGE an edit sends for it, when nothing
// changed.
void SetTextIfChanged(HWND window, const std::string& text) {
  if (WindowText(window) != text)
    SetWindowTextW(window, Widen(text).c_str());
}

void SetEnabledIfChanged(HWND window, bool enabled) {
  if ((IsWindowEnabled(window) != FALSE) != enabled)
    EnableWindow(window, enabled);
}

// As with text, BM_SETCHECK is sent only on a real change, so refreshing raises no needless
// notifications.
void SetCheckIfChanged(HWND button, bool checked) {
  const WPARAM state = checked ? BST_CHECKED : BST_UNCHECKED;
  if (static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)) != state)
    SendMessageW(button, BM_SETCHECK, state, 0);
}

}  // namespace

// `this` travels as creation data and WindowProc stores it at WM_NCCREATE. Messages sent during
// CreateWindowExW find window_ still null and go to DefWindowProcW. The observer is set last, so
// model changes reach the window only once every control exists.
MainWindowView::MainWindowView(HINSTANCE instance, TForm1& form)
    : instance_(instance), form_(form), fonts_(Widen(kWindowFontName), kShiftJisCharset) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = ProgramIcon(instance);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainWindowClass;
  RegisterClassExW(&wc);  // fails harmlessly when already registered

  // AdjustWindowRectEx turns the client size into the outer size for these styles, so the client
  // area is exactly kClientWidth by kClientHeight.
  RECT frame{0, 0, TForm1::kClientWidth, TForm1::kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  window_ = CreateWindowExW(kExStyle, kMainWindowClass, Widen(form_.Caption()).c_str(), kStyle,
                            form_.Left(), form_.Top(), frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr)
    throw std::runtime_error("the tool window cannot be created");
  try {
    Build();
  } catch (...) {
    // DestroyWindow ends in WM_NCDESTROY, which clears window_, natives_ and items_ before the
    // exception goes on.
    DestroyWindow(window_);
    throw;
  }
  form_.SetObserver([this](std::string_view name) { Refresh(name); });
}

// The observer is removed first, so the model no longer calls Refresh on a view being torn down.
MainWindowView::~MainWindowView() {
  form_.SetObserver({});
  Destroy();
}

// window_ becomes null only through WM_NCDESTROY, so calling this again after destruction does
// nothing.
void MainWindowView::Destroy() {
  if (window_ != nullptr)
    DestroyWindow(window_);
}

HWND MainWindowView::ControlWindow(std::string_view name) const {
  auto it = index_.find(name);
  // nullptr for an unknown name, or for a control Build has not reached yet, since natives_ holds
  // nullptr until then; the bound check covers the arrays cleared at WM_NCDESTROY.
  return it == index_.end() || it->second >= natives_.size() ? nullptr : natives_[it->second];
}

HWND MainWindowView::ItemWindow(std::string_view radioGroup, int item) const {
  auto it = index_.find(radioGroup);
  if (it == index_.end() || it->second >= items_.size() || item < 0 ||
      item >= static_cast<int>(items_[it->second].size()))
    return nullptr;
  return items_[it->second][static_cast<std::size_t>(item)];
}

// A linear search over the model's controls. It returns natives_.size() for a window that is not
// one of them, such as a radio-group item.
std::size_t MainWindowView::IndexOf(HWND control) const {
  for (std::size_t i = 0; i < natives_.size(); ++i) {
    if (natives_[i] == control)
      return i;
  }
  return natives_.size();
}

// ---------------------------------------------------------------------------------------------
// Building

void MainWindowView::Build() {
  const std::vector<Control>& controls = form_.Controls();
  // Both arrays are indexed like Controls(); ControlId(i) and ItemId(i, k) carry that index in the
  // command ids OnCommand decodes.
  natives_.assign(controls.size(), nullptr);
  items_.assign(controls.size(), {});
  HFONT windowFont = fonts_.Get(kWindowFontHeight, false);

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  if (tooltip_ != nullptr) {
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }

  // A parent must come before its children in the model's list, because its window is looked up by
  // name when the child is created.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    index_.emplace(c.name, i);
    HWND parent = c.parent.empty() ? window_ : ControlWindow(c.parent);
    if (parent == nullptr)
      throw std::logic_error("control " + c.name + " comes before its parent");
    HWND h = CreateNativeControl(c, parent, ControlId(i), instance_);
    if (h == nullptr)
      throw std::runtime_error("the control " + c.name + " cannot be created");
    natives_[i] = h;
    // A font height of zero or less falls back to the window's font height.
    HFONT font = fonts_.Get(c.fontHeight > 0 ? c.fontHeight : kWindowFontHeight, c.bold);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    switch (c.kind) {
      // Each page appends a tab to its parent tab control, and pages_ records the page's model
      // index in tab order, so tab k shows pages_[k]. LayOutPages and ShowPage treat the first
      // page's parent as the one tab control.
      case K::Page: {
        std::wstring caption = Widen(c.text);
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = caption.data();
        HWND tabs = ControlWindow(c.parent);
        SendMessageW(tabs, TCM_INSERTITEMW, pages_.size(), reinterpret_cast<LPARAM>(&tab));
        pages_.push_back(i);
        break;
      }
      case K::RadioGroup: {
        const int count = static_cast<int>(c.items.size());
        // Example: a group 60 high with 2 items gives share = (60 - 14 - 4) / 2 = 21, placing item
        // 0 at top 16 and item 1 at top 37.
        const int share = count > 0 ? (c.bounds.height - kItemsTop - 4) / count : 0;
        for (int k = 0; k < count; ++k) {
          // BS_RADIOBUTTON does not check itself, so the model decides: OnCommand reports the
          // click and RefreshControl sets the checks. Only the first item starts the group and
          // takes the tab stop, so Tab enters the group once.
          DWORD style = WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | BS_NOTIFY;
          if (k == 0)
            style |= WS_GROUP | (c.tabStop ? WS_TABSTOP : 0u);
          if (!c.enabled)
            style |= WS_DISABLED;
          HWND item = CreateWindowExW(
              0, WC_BUTTONW, Widen(c.items[static_cast<std::size_t>(k)]).c_str(), style, 8,
              kItemsTop + k * share + (share - kItemHeight) / 2, c.bounds.width - 12, kItemHeight,
              h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ItemId(i, k))), instance_, nullptr);
          if (item == nullptr)
            throw std::runtime_error("an item of " + c.name + " cannot be created");
          SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
          SendMessageW(item, BM_SETCHECK, k == c.itemIndex ? BST_CHECKED : BST_UNCHECKED, 0);
          items_[i].push_back(item);
        }
        break;
      }
      case K::UpDown:
        // The buddy's text is set from the model after the position, so it shows the model's text.
        if (HWND buddy = ControlWindow(c.associate)) {
          SendMessageW(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
          SendMessageW(h, UDM_SETPOS32, 0, c.position);
          SetTextIfChanged(buddy, form_.Text(c.associate));
        }
        break;
      case K::Image:
        if (HICON icon = ProgramIcon(instance_))
          SendMessageW(h, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        // The static sizes itself to the icon; the picture keeps the bounds it was given.
        SetWindowPos(h, nullptr, c.bounds.left, c.bounds.top, c.bounds.width, c.bounds.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      case K::Edit:
        // Narrow margins: the short number fields ("180.0" in 32 pixels) show their whole text.
        SendMessageW(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
        // Key presses are reported only for edits with an onKeyPress handler; they come back as
        // kKeyPressMessage.
        if (!c.onKeyPress.empty())
          ReportKeyPresses(h);
        break;
      case K::CheckBox:
      case K::RadioButton:
        SendMessageW(h, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      default:
        break;
    }
    if (!c.hint.empty())
      AddTooltip(h, c.hint);
  }
  // Pages are laid out once every tab exists, then the model's active page is shown.
  LayOutPages();
  ShowPage(form_.ActivePage());
}

// TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch the
// control's mouse messages itself. The text buffer only needs to last through TTM_ADDTOOLW, which
// copies it.
void MainWindowView::AddTooltip(HWND control, const std::string& hint) {
  if (tooltip_ == nullptr)
    return;
  std::wstring text = Widen(hint);
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the common controls
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The pages fill the tab control's display area, below its one row of tabs.
void MainWindowView::LayOutPages() {
  if (pages_.empty())
    return;
  HWND tabs = GetParent(natives_[pages_.front()]);
  // The selected tab stands out this many pixels on either side.
  constexpr LONG kTabSlack = 4;
  // The tabs are measured again when an item changes.
  const auto measure = [&] {
    for (std::size_t k = 0; k < pages_.size(); ++k) {
      std::wstring caption = Widen(form_.Controls()[pages_[k]].text);
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = caption.data();
      SendMessageW(tabs, TCM_SETITEMW, k, reinterpret_cast<LPARAM>(&tab));
    }
  };
  const auto overflowing = [&] {
    RECT client{};
    RECT last{};
    GetClientRect(tabs, &client);
    // Tabs that do not fit bring the control's arrows (an up-down inside it); a tab scrolled out
    // of sight has no rectangle.
    const HWND arrows = FindWindowExW(tabs, nullptr, UPDOWN_CLASSW, nullptr);
    return (arrows != nullptr && IsWindowVisible(arrows)) ||
           SendMessageW(tabs, TCM_GETITEMRECT, pages_.size() - 1,
                        reinterpret_cast<LPARAM>(&last)) == FALSE ||
           last.right + kTabSlack > client.right;
  };
  // Each tab as wide as its caption: the five fit the window's width. Where the font makes them
  // too wide for it all the same, the space beside each caption shrinks first; what still does
  // not fit scrolls.
  SendMessageW(tabs, TCM_SETMINTABWIDTH, 0, 0);
  measure();
  // Overflow is checked first with the default padding. While the tabs still overflow, horizontal
  // padding 5, 4 and so on down to 0 is tried in turn, stopping at the first that fits; vertical
  // padding stays 3.
  for (int padding = 5; padding >= 0 && overflowing(); --padding) {
    SendMessageW(tabs, TCM_SETPADDING, 0, MAKELPARAM(padding, 3));
    measure();
  }
  RECT area;
  GetClientRect(tabs, &area);
  // With FALSE, TCM_ADJUSTRECT turns the control's client rectangle into the display area below
  // the tabs.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (std::size_t page : pages_) {
    SetWindowPos(natives_[page], nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A position saved on a monitor that is gone would leave the window out of reach: it is then
// centred on the primary monitor's work area.
void MainWindowView::KeepOnScreen() {
  RECT r;
  GetWindowRect(window_, &r);
  if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr)
    return;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Example: a work area from 0 to 1920 and a window 400 wide give a left edge of 760.
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindowView::Show(int showCommand) {
  // Checking before showing means the window never appears out of reach.
  KeepOnScreen();
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

bool MainWindowView::PreTranslate(MSG& msg) {
  // Only messages for this window or its children go to IsDialogMessageW, which handles Tab, arrow
  // keys and Enter. It returns true when it consumed the message.
  if (window_ == nullptr || (msg.hwnd != window_ && !IsChild(window_, msg.hwnd)))
    return false;
  return IsDialogMessageW(window_, &msg) != FALSE;
}

// ---------------------------------------------------------------------------------------------
// From the model to the controls

void MainWindowView::Refresh(std::string_view name) {
  // Calls arriving after destruction are ignored; "Form1" names the window itself, and any other
  // unknown name is dropped.
  if (window_ == nullptr)
    return;
  if (name == "Form1") {
    RefreshWindow();
    return;
  }
  if (auto it = index_.find(name); it != index_.end())
    RefreshControl(it->second);
}

void MainWindowView::RefreshWindow() {
  // The counter makes OnMoved ignore the WM_MOVE raised by SetWindowPos, so the move is not sent
  // back to the model. A minimized window is not moved, since its rectangle is not its normal
  // position.
  ++refreshing_;
  SetTextIfChanged(window_, form_.Caption());
  if (!IsIconic(window_)) {
    RECT r;
    GetWindowRect(window_, &r);
    if (r.left != form_.Left() || r.top != form_.Top())
      SetWindowPos(window_, nullptr, form_.Left(), form_.Top(), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The focus follows the model while the window is active (a radio group's focus is on its
  // checked item).
  if (!form_.Focused().empty() && GetActiveWindow() == window_) {
    HWND want = ControlWindow(form_.Focused());
    const Control& c = form_.Find(form_.Focused());
    // A group with no checked item (-1) puts the focus on item 0.
    if (c.kind == K::RadioGroup)
      want = ItemWindow(c.name, c.itemIndex < 0 ? 0 : c.itemIndex);
    if (want != nullptr && GetFocus() != want && IsWindowVisible(want) && IsWindowEnabled(want))
      SetFocus(want);
  }
  --refreshing_;
}

void MainWindowView::ShowPage(int page) {
  if (pages_.empty())
    return;
  HWND tabs = GetParent(natives_[pages_.front()]);
  // The tab selection follows the model. Only the page at that position is shown, and a position
  // outside the pages hides all of them.
  if (SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != page)
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  for (std::size_t k = 0; k < pages_.size(); ++k)
    ShowWindow(natives_[pages_[k]], static_cast<int>(k) == page ? SW_SHOW : SW_HIDE);
}

void MainWindowView::RefreshControl(std::size_t index) {
  const Control& c = form_.Controls()[index];
  HWND h = natives_[index];
  ++refreshing_;
  switch (c.kind) {
    case K::PageControl:
      ShowPage(c.itemIndex);
      break;
    case K::Page:
      for (std::size_t k = 0; k < pages_.size(); ++k) {
        if (pages_[k] != index)
          continue;
        std::wstring caption = Widen(c.text);
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = caption.data();
        SendMessageW(GetParent(h), TCM_SETITEMW, k, reinterpret_cast<LPARAM>(&tab));
      }
      break;
    case K::RadioGroup:
      for (std::size_t k = 0; k < items_[index].size(); ++k) {
        // Each item takes its check from the group's itemIndex and its enabled state from the
        // group.
        SetCheckIfChanged(items_[index][k], static_cast<int>(k) == c.itemIndex);
        SetEnabledIfChanged(items_[index][k], c.enabled);
      }
      break;
    case K::CheckBox:
    case K::RadioButton:
      SetCheckIfChanged(h, c.checked);
      break;
    case K::UpDown:
      if (SendMessageW(h, UDM_GETPOS32, 0, 0) != c.position)
        SendMessageW(h, UDM_SETPOS32, 0, c.position);
      break;
    case K::Edit:
      if (((GetWindowLongW(h, GWL_STYLE) & ES_READONLY) != 0) != c.readOnly)
        SendMessageW(h, EM_SETREADONLY, c.readOnly, 0);
      break;
    default:
      break;
  }
  if (HasText(c.kind))
    SetTextIfChanged(h, c.text);
  SetEnabledIfChanged(h, c.enabled);
  // Pages are skipped because ShowPage alone controls their visibility; SW_SHOWNA shows a control
  // without activating it.
  if (c.kind != K::Page && ((GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0) != c.visible)
    ShowWindow(h, c.visible ? SW_SHOWNA : SW_HIDE);
  --refreshing_;
}

// ---------------------------------------------------------------------------------------------
// From the controls to the model

void MainWindowView::OnCommand(int id, int code, HWND control) {
  const std::vector<Control>& controls = form_.Controls();
  if (id >= kFirstItemId) {
    // Item ids are kFirstItemId + index * kItemsPerGroup + k: for example kFirstItemId + 2 *
    // kItemsPerGroup + 1 decodes to control 2, item 1.
    const auto index = static_cast<std::size_t>((id - kFirstItemId) / kItemsPerGroup);
    const int item = (id - kFirstItemId) % kItemsPerGroup;
    if (index >= controls.size() || controls[index].kind != K::RadioGroup)
      return;
    const std::string name = controls[index].name;
    if (code == BN_CLICKED) {
      form_.SelectItem(name, item);
      RefreshControl(index);  // also when the model refused the choice
    } else if (code == BN_SETFOCUS && form_.Focused() != name) {
      form_.SetFocus(name);
    }
    return;
  }
  if (id < kFirstControlId || static_cast<std::size_t>(id - kFirstControlId) >= controls.size())
    return;
  const auto index = static_cast<std::size_t>(id - kFirstControlId);
  const Control& c = controls[index];
  const std::string name = c.name;
  switch (code) {
    case BN_CLICKED:
      if (c.kind == K::Button || c.kind == K::SpeedButton || c.kind == K::CheckBox ||
          c.kind == K::RadioButton) {
        form_.Click(name);
        // Click may run a model handler that destroys the window, which clears window_ and
        // natives_, so both are checked again before refreshing.
        if (window_ != nullptr && index < natives_.size())
          RefreshControl(index);
      }
      break;
    case BN_SETFOCUS:
      if (form_.Focused() != name)
        form_.SetFocus(name);
      break;
    case EN_CHANGE:
      // While refreshing_ is non-zero, the EN_CHANGE comes from RefreshControl setting the text,
      // and typing it back into the model would loop.
      if (refreshing_ == 0 && c.kind == K::Edit && !form_.TypeText(name, WindowText(control)))
        RefreshControl(index);  // refused: the control shows the model's text again
      break;
    case EN_SETFOCUS:
      if (c.imeClosed)
        CloseInputMethod(control);
      if (form_.Focused() != name)
        form_.SetFocus(name);
      break;
    default:
      break;
  }
}

LRESULT MainWindowView::OnNotify(const NMHDR& header) {
  const std::size_t index = IndexOf(header.hwndFrom);
  if (index >= natives_.size())
    return 0;
  const Control& c = form_.Controls()[index];
  if (c.kind == K::PageControl && header.code == TCN_SELCHANGE) {
    const auto page = static_cast<std::size_t>(SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0));
    if (page < pages_.size())
      form_.Click(form_.Controls()[pages_[page]].name);
    RefreshControl(index);  // the page the model shows, whatever happened
    return 0;
  }
  if (c.kind == K::UpDown && header.code == UDN_DELTAPOS) {
    const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
    // Only the sign of iDelta is used; the model decides the step and the limits.
    if (change.iDelta != 0) {
      form_.ClickUpDown(c.name, change.iDelta > 0 ? UpDownButton::Up : UpDownButton::Down);
      RefreshControl(index);
    }
    return TRUE;  // the model moved the position; the control must not move it again
  }
  return 0;
}

bool MainWindowView::OnKeyPress(HWND edit, wchar_t key) {
  const std::size_t index = IndexOf(edit);
  // Only ASCII characters reach the model; anything else is reported as not handled.
  if (index >= natives_.size() || key >= 0x80)
    return false;
  return form_.KeyPress(form_.Controls()[index].name, static_cast<char>(key));
}

void MainWindowView::OnMoved() {
  // A move is ignored before Build has made the controls, while the window is minimized (its
  // rectangle is then a parking position), and while a refresh is moving it.
  if (natives_.empty() || IsIconic(window_) || refreshing_ > 0)
    return;
  RECT r;
  GetWindowRect(window_, &r);
  if (r.left != form_.Left() || r.top != form_.Top())
    form_.MoveTo(r.left, r.top);
}

// ---------------------------------------------------------------------------------------------
// The window procedure

LRESULT CALLBACK MainWindowView::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // WM_NCCREATE is the first message that carries the creation data; before it, and once window_
  // is cleared, messages go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<MainWindowView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr || view->window_ == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  // Nothing may unwind through the system's call: an error is shown and the window goes on.
  if (!RunGuarded(view->form_.State().platform(),
                  [&] { result = view->Handle(message, wParam, lParam); }))
    return 0;
  return result;
}

LRESULT MainWindowView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case kKeyPressMessage:
      return OnKeyPress(reinterpret_cast<HWND>(lParam), static_cast<wchar_t>(wParam)) ? 1 : 0;
    case WM_MOVE:
      OnMoved();
      return 0;
    case WM_ACTIVATE:
      // Keep the focused control across deactivation (the CAD comes to the front for every
      // command).
      if (LOWORD(wParam) == WA_INACTIVE) {
        lastFocus_ = GetFocus();
      } else if (lastFocus_ != nullptr && IsChild(window_, lastFocus_)) {
        SetFocus(lastFocus_);
        // Returning 0 here keeps DefWindowProcW from moving the focus elsewhere after it has been
        // restored.
        return 0;
      }
      break;
    case WM_ENDSESSION:
      // Windows is ending the session and will end the program without a WM_CLOSE: the run
      // ends here, settings saved.
      if (wParam == FALSE)
        break;
      [[fallthrough]];
    case WM_CLOSE:
      // With a close handler the decision is left to it; without one the window is simply
      // destroyed.
      if (closeHandler_)
        closeHandler_();
      else
        Destroy();
      return 0;
    case WM_NCDESTROY: {
      // WM_NCDESTROY is the window's last message. Clearing window_ and the arrays first makes
      // later Refresh, Destroy and command calls do nothing, and the saved handle still reaches
      // DefWindowProcW.
      HWND window = window_;
      window_ = nullptr;
      natives_.clear();
      items_.clear();
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace trivane::app::win32
