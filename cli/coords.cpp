/*
 * Builds the coordinate area table for one parcel without drawing anything. It starts a CAD
 * command from the session's context, reads the window's settings and lays the command-line
 * overrides over them. It then gets the parcel's boundary, either by picking a closed polyline at
 * `at` or by tracing the region around it, and passes it to the coordinate-table computation.
 * Failures from table input, number parsing or the CAD are rethrown as UsageError with the
 * underlying message appended.
 */
#include "cli/coords.h"

#include "cad/connection.h"
#include "cad/objects.h"
#include "cli/errors.h"
#include "cli/session.h"
#include "commands/common.h"
#include "commands/split.h"
#include "geometry/numbers.h"

namespace trivane::cli {

std::optional<CoordinateTableText> SessionCoordinateTable(Session& session, const Point& at,
                                                          ParcelBy by,
                                                          const RegistryOverrides& overrides) {
  commands::CommandContext c = session.program().State().Context(session.form());
  try {
    // As a command starts: attached to the CAD, its window in front.
    const cad::Document document = cad::BeginCadCommand(c.link);
    const cad::Application application = commands::CadApplication(c);
    commands::CommandSettings settings = session.form().ReadSettings();
    // Only overrides that were given replace a setting; an absent one keeps the value the window
    // holds.
    if (overrides.registeredArea)
      settings.registeredArea = *overrides.registeredArea;
    if (overrides.accuracyClass)
      settings.accuracyClass = *overrides.accuracyClass;
    commands::RegionOutline boundary;
    if (by == ParcelBy::kPolylinePick) {
      // The pick is queued as the user's answer before PickClosedPolyline prompts, so the prompt
      // is answered with `at` instead of waiting for input; the push must come first.
      session.host().user().Push(host::UserAnswer::Pick(at));
      try {
        // An AutomationError here means nothing was picked and becomes an empty result. The same
        // error from tracing or computing reaches the outer handler and becomes a UsageError.
        boundary = commands::PickClosedPolyline(c, document);
      } catch (const cad::AutomationError&) {
        // Nothing there to pick.
        commands::ShowMessage(c, commands::kNotClosedPolylineText, commands::kCoordinateCaption);
        return std::nullopt;
      }
    } else {
      boundary = commands::TraceBoundary(c, application, document, at,
                                         commands::CoordinateBoundaryLayers(settings));
    }
    // An empty boundary means no parcel was found there, so no table is built.
    if (boundary.empty())
      return std::nullopt;
    const std::optional<commands::CoordinateTablePlan> plan =
        commands::ComputeCoordinateTable(c, document, settings, boundary);
    if (!plan)
      return std::nullopt;
    // The column count handed to AreaTableRows is the length of the layout's first row.
    return CoordinateTableText{AreaTableRows(plan->layout, plan->layout.rows.front().size()),
                               plan->survey.coverage, plan->registry.title, plan->tolerance,
                               settings.numbers};
  } catch (const commands::AreaTableInputError& e) {
    throw UsageError(std::string("the settings make no coordinate table: ") + e.what());
  } catch (const NumberConversionError& e) {
    throw UsageError(std::string("the settings or a triangle record hold no number: ") + e.what());
  } catch (const cad::AutomationError& e) {
    throw UsageError("the drawing cannot be read (a damaged triangle record?): " + e.reason());
  }
}

}  // namespace trivane::cli
