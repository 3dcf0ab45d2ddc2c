/*
 * Lets the user pick one drawn side and writes its length label there. RunDrawingCommand supplies
 * the document and WithSnapOff wraps the pick and the writing, so snap mode is restored whatever
 * happens. A pick that finds no side returns with nothing written.
 */
#include "commands/length.h"

#include <optional>

#include "annotate/writers.h"
#include "cad/connection.h"
#include "cad/database.h"
#include "cad/segment_picking.h"
#include "commands/angle_settings.h"
#include "commands/common.h"

namespace trivane::commands {
void LabelSideLength(CommandContext& c) {
  const CommandSettings s = c.window.ReadSettings();
  RunDrawingCommand(c, [&](const cad::Document& document) {
    // The body's own error ends the command silently; SNAPMODE is back.
    cad::WithSnapOff(document, [&] {
      const std::optional<Segment> side = PickSide(document, kLengthSidePrompt);
      if (!side)
        return;
      const double h = s.labelHeight.Value();
      const double scale = s.scale.Value();
      const annotate::AngleSettings angles = ReadAngleSettings(document);
      const std::string& layer = s.textLayer;
      cad::EnsureLayer(document, layer);
      // kSkip leaves the side as it is when a text already stands beside it.
      annotate::PutLabelText(WriterFor(c, document, angles), side->start, side->end,
                             LabelFormatOf(s, h, scale), annotate::IfPresent::kSkip, layer);
    });
  });
}

}  // namespace trivane::commands
