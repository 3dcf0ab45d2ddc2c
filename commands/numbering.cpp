/*
 * Reads triangle records back out of the extended data on number texts, and finds the highest
 * triangle number. TriangleRecordOf turns one text into a record line. ReadTriangleRecords appends
 * one line per text of a selection, then sorts them by RecordNumberKey. NumberAfterHighest selects
 * every text, takes the last sorted line as the highest number and sets the window's next number
 * one past it.
 */
#include "commands/numbering.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "annotate/writers.h"
#include "cad/connection.h"
#include "cad/database.h"
#include "commands/common.h"
#include "geometry/numbers.h"

namespace trivane::commands {
namespace {

// Item i of an array value as a double: a point comes as an array of doubles, but a CAD may
// hand it over as an array of variants holding numbers.
double ArrayItem(const cad::Value& array, std::size_t i) {
  // A DoubleArray or Int16Array item is converted straight to double. Any other type is read as an
  // array of variants. at() rejects an index past the end in every case.
  switch (array.type()) {
    case cad::Value::Type::DoubleArray:
      return array.GetDoubles().at(i);
    case cad::Value::Type::Int16Array:
      return array.GetInt16s().at(i);
    default:
      return array.GetArray().at(i).ToDouble();
  }
}

std::string_view NumberText(std::string_view record) {
  // The text before the first comma; with no comma, find gives npos and substr keeps the whole
  // record.
  return record.substr(0, record.find(','));
}

}  // namespace

int RecordNumberKey(std::string_view record) {
  // "12,3000.0,…" gives 12. A record whose number text is empty or not an integer gets key 0 and
  // sorts first.
  return ParseInteger(NumberText(record)).value_or(0);
}

void SortRecordsByNumber(TriangleRecords& records) {
  const std::size_t n = records.size();
  // k caches the key now held at position i, so it is not parsed again after each swap. Example
  // with keys 3,1,2: at i=0, 1 is swapped in (1,3,2) and 2 is not below 1; at i=1, 2 is swapped in
  // (1,2,3).
  for (std::size_t i = 0; i + 1 < n; ++i) {
    int k = RecordNumberKey(records[i]);
    for (std::size_t j = i + 1; j < n; ++j) {
      const int kj = RecordNumberKey(records[j]);
      if (kj < k) {
        std::swap(records[i], records[j]);
        k = kj;
      }
    }
  }
}

std::optional<std::string> TriangleRecordOf(const cad::Text& text) {
  const std::string number = text.TextString();
  const cad::XdataValues data = text.GetXdata(annotate::kRecordApplication);
  // Any other pair of types means "no record" rather than damage, so the text is skipped quietly.
  if (data.types.type() != cad::Value::Type::Int16Array ||
      data.values.type() != cad::Value::Type::VariantArray)
    return std::nullopt;
  const cad::Value::Variants& values = data.values.GetArray();
  if (values.size() < 2)
    throw cad::AutomationError("GetXdata", "the triangle data record has no side lengths",
                               cad::kErrorInvalidArg);
  const cad::Value& sides = values[1];
  if (!sides.IsArray())
    throw cad::AutomationError(
        "GetXdata",
        "the side lengths of the triangle data record are " + sides.Describe() + ", not an array",
        cad::kErrorTypeMismatch);
  // An upper bound of 2 means indexes 0..2, exactly the three side lengths the loop below reads;
  // any other length is skipped.
  if (sides.UpperBound() != 2)
    return std::nullopt;
  std::string record = number;
  for (std::size_t j = 0; j < 3; ++j) {
    record += ',';
    record += FormatFixed(ArrayItem(sides, j), kRecordDecimals);
  }
  return record;
}

void ReadTriangleRecords(const cad::SelectionSet& set, TriangleRecords& records) {
  const std::int32_t count = set.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    std::optional<std::string> record = TriangleRecordOf(cad::Text(set.Item(i).object()));
    if (record)
      records.push_back(std::move(*record));
  }
  SortRecordsByNumber(records);
}

int NumberAfter(int key) {
  // Stays at INT_MAX instead of overflowing into a negative number.
  return key == std::numeric_limits<int>::max() ? key : key + 1;
}

void NumberAfterHighest(CommandContext& c) {
  // Setting 1 first leaves a defined value when the CAD is not running or the run below ends
  // early.
  c.window.SetNextNumber(1);
  if (!cad::IsCadRunning(c.link))
    return;
  RunSilently([&] {
    const cad::Document document = cad::BeginCadCommand(c.link);
    const cad::ScopedSelectionSet set(cad::NewTempSelectionSet(document));
    set->Clear();
    set->Select(cad::kSelectAll, cad::SelectionFilter::EntityType("TEXT"));
    if (set->Count() == 0)
      return;
    TriangleRecords records;
    ReadTriangleRecords(*set, records);
    // After the ascending sort, the last line holds the highest key. An empty number text there
    // leaves the next number at 1.
    if (records.empty() || NumberText(records.back()).empty())
      return;
    c.window.SetNextNumber(NumberAfter(RecordNumberKey(records.back())));
  });
}

}  // namespace trivane::commands
