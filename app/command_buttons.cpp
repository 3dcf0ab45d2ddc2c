/*
 * Ties each tool-window button name to the command function it runs, in one constant table. The
 * table is handed out as a span, so the caller registers the buttons straight from it without
 * copying. The control names have to match those the window layout creates, or a button is left
 * without its command.
 */
#include "app/command_buttons.h"

#include <array>

#include "commands/area_table.h"
#include "commands/base_line.h"
#include "commands/coordinate_table.h"
#include "commands/length.h"
#include "commands/line_group.h"
#include "commands/numbering.h"
#include "commands/split.h"
#include "commands/tools.h"
#include "commands/two_sides.h"

namespace trivane::app {
namespace {

// Button10 and Button6 both run SplitAndLabelRegion, so two buttons share one command.
constexpr std::array kCommandButtons{
    CommandButton{"Button12", &commands::SplitRegion},                 // 分割
    CommandButton{"Button13", &commands::LabelSelectedLines},          // 群選択
    CommandButton{"Button10", &commands::SplitAndLabelRegion},         // 自動
    CommandButton{"Button8", &commands::CompleteTriangleOnTwoSides},   // ２辺指示
    CommandButton{"Button6", &commands::SplitAndLabelRegion},          // １点指示
    CommandButton{"Button4", &commands::NumberAfterHighest},           // 最大
    CommandButton{"Button3", &commands::BuildAreaTable},               // 作成
    CommandButton{"Button2", &commands::RotateText},                   // 文字回転
    CommandButton{"Button5", &commands::MoveMarker},                   // 番号と円移動
    CommandButton{"Button11", &commands::LabelSideLength},             // 長さ記入
    CommandButton{"Button1", &commands::BuildTriangleOnPickedBase},    // 基準線
    CommandButton{"Button9", &commands::ReverseLastBaseTriangle},      // a-b反転
    CommandButton{"Button15", &commands::CoordinateTableAroundPoint},  // 座標求積
    CommandButton{"Button16", &commands::CoordinateTableOfPolyline},   // ﾎﾟﾘ選択
};

}  // namespace

std::span<const CommandButton> CommandButtons() {
  // The array has static storage, so the returned span stays valid for the whole run.
  return kCommandButtons;
}

}  // namespace trivane::app
