/*
 * Renders the area table that "作成" would draw as plain text. DrawingTriangleRecords reads every
 * TEXT of the active drawing into triangle records. SessionAreaTable passes them, with the
 * window's current settings, through the same layout and print check the command uses.
 * FormatAligned or FormatCsv then render the resulting rows. Errors from the drawing, the settings
 * or the records are rethrown as UsageError.
 */
#include "cli/table.h"

#include <algorithm>

#include "base/utf8.h"
#include "cad/database.h"
#include "cad/objects.h"
#include "cli/errors.h"
#include "cli/session.h"
#include "geometry/numbers.h"

namespace trivane::cli {
namespace {

// A cell is quoted only when it holds a comma, quote or line break, so a"b becomes "a""b" while
// 12.5 stays as it is.
std::string CsvCell(const std::string& cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos)
    return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  // Counts decoded code points rather than bytes: "面積" takes 4 places and "No." takes 3.
  for (char32_t c : DecodeUtf8(text))
    width += IsEastAsianWide(c) ? 2 : 1;
  return width;
}

AreaTableText AreaTableRows(const commands::AreaTableLayout& layout, std::size_t columns) {
  AreaTableText table;
  table.rows = layout.rows;
  // Row 0 is the header and rows 1..bodyRows are triangles, so every later row is a closing row.
  // With 5 columns, a closing row of 2 cells gets 3 empty cells in front of it.
  for (std::size_t r = 1 + layout.bodyRows; r < table.rows.size(); ++r) {
    // A closing row: its label and value stand in the last columns.
    std::vector<std::string>& row = table.rows[r];
    if (row.size() < columns)
      row.insert(row.begin(), columns - row.size(), std::string());
  }
  table.triangles = layout.bodyRows;
  return table;
}

commands::TriangleRecords DrawingTriangleRecords(Session& session) {
  const cad::Document document = cad::Application(session.host().Application()).ActiveDocument();
  commands::TriangleRecords records;
  try {
    const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
    set->Select(cad::kSelectAll, cad::SelectionFilter::EntityType("TEXT"));
    commands::ReadTriangleRecords(*set, records);
  } catch (const cad::AutomationError& e) {
    throw UsageError("a damaged triangle record in the drawing: " + e.reason());
  }
  return records;
}

AreaTableText SessionAreaTable(Session& session, const commands::TriangleRecords& records) {
  try {
    const commands::AreaTableInputs inputs =
        commands::ReadAreaTableInputs(session.form().ReadSettings());
    const commands::NumberSettings& numbers = session.program().State().numbers;
    AreaTableText table =
        AreaTableRows(commands::LayoutAreaTable(inputs, numbers, records), inputs.widths.size());
    const commands::PrintCheck check = commands::CheckPrintedAreas(inputs, numbers, records);
    if (!check.empty())
      table.check = commands::PrintCheckLines(check);
    return table;
  } catch (const commands::DamagedRecordError& e) {
    throw UsageError(std::string(e.what()) + " in the drawing");
  } catch (const commands::AreaTableInputError& e) {
    throw UsageError(std::string("the settings make no area table: ") + e.what());
  } catch (const NumberConversionError& e) {
    throw UsageError(std::string("the settings or a triangle record hold no number: ") + e.what());
  }
}

std::string FormatAligned(const AreaTableText& table) {
  std::vector<std::size_t> widths;
  for (const auto& row : table.rows) {
    // A column's width is the widest cell in it, across all rows, however short some rows are.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t j = 0; j < row.size(); ++j)
      widths[j] = std::max(widths[j], DisplayWidth(row[j]));
  }
  std::size_t lineWidth = 0;
  for (std::size_t w : widths)
    lineWidth += w + (lineWidth == 0 ? 0 : 2);
  const std::string rule = std::string(lineWidth, '-') + "\n";

  std::string out;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    // The rule goes before the first triangle row and before the first closing row. With no
    // triangles, both fall on row 1 and only one rule is drawn.
    if (r == 1 || r == table.triangles + 1)
      out += rule;
    std::string line;
    const auto& row = table.rows[r];
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (j > 0)
        line += "  ";
      line += std::string(widths[j] - DisplayWidth(row[j]), ' ') + row[j];
    }
    // An all-blank line is emptied completely, because npos + 1 wraps to 0.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

std::string FormatCsv(const AreaTableText& table) {
  std::string out;
  for (const auto& row : table.rows) {
    for (std::size_t j = 0; j < row.size(); ++j)
      out += (j > 0 ? "," : "") + CsvCell(row[j]);
    out += "\r\n";
  }
  return out;
}

}  // namespace trivane::cli
