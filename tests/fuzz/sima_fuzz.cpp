// Fuzz target: a coordinate file as `trivane sima import` and `trivane csv import` read it. A file
// that does not read must be a ReadError; a SIMA file that reads must write (nothing it read is
// beyond the file) and read back to a survey that writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sima/sima.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trivane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const sima::ReadResult read = sima::ReadSima(bytes, "fuzz.sim");
    const std::string written = sima::WriteSima(read.survey);
    const sima::ReadResult again = sima::ReadSima(written, "again.sim");
    if (!again.skipped.empty() || again.survey.parcels.size() != read.survey.parcels.size() ||
        again.survey.points.size() != read.survey.points.size() ||
        sima::WriteSima(again.survey) != written)
      std::abort();
  } catch (const sima::ReadError&) {
  }
  // A CSV file in UTF-8 may name points with characters code page 932 lacks: such a list is
  // refused by the writer (WriteError), never written in part.
  try {
    const sima::Survey points = sima::ReadCsvPoints(bytes, "fuzz.csv");
    const std::string written = sima::WriteSima(points);
    if (sima::ReadSima(written, "again.sim").survey.points.size() != points.points.size())
      std::abort();
  } catch (const sima::ReadError&) {
  } catch (const sima::WriteError&) {
  }
  return 0;
}
