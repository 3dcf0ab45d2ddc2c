// Survey coordinates in and out: the SIMA common format of survey data (".sim") and plain CSV
// point lists, as values. No drawing here: the commands put them into one and take them out.
//
//   const sima::Survey survey = sima::ReadSima(bytes, "site.sim");   // sima::ReadError
//   for (const sima::Parcel& p : survey.parcels) ...                // corners index the points
//   WriteFileReplacing("out.sim", sima::WriteSima(survey));         // sima::WriteError
//
// The file, as the writers of the format produce it: text in code page 932 (Shift_JIS with the
// Windows extensions, half-width kana included), one record a line, fields separated by commas,
// the record type first; lines end in CR LF or LF; fields may be padded with blanks; a trailing
// comma is usual.
//   G00,01,<site name>,                   the header
//   Z00,<comment>,                        comments, anywhere
//   A00,  A01,<number>,<name>,<X>,<Y>,<H>,  A99[,END]   the points: X north, Y east, metres
//   D00,<number>,<lot name>,<flag>,  B01,<number>,<name>,  ...  D99,   a parcel and its corners
// Other record types (observations, routes) are skipped and counted.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trivane::sima {

// One point of the coordinate block. Texts are UTF-8.
struct SurveyPoint {
  std::string number;  // the point number as written, without its padding
  std::string name;    // the point name (may be empty)
  double x = 0.0;      // X: north, metres
  double y = 0.0;      // Y: east, metres
  std::optional<double> h;
  friend bool operator==(const SurveyPoint&, const SurveyPoint&) = default;
};

// One parcel (画地): its corners in order round it, the first not repeated, each an index into
// Survey::points.
struct Parcel {
  std::string number;      // the parcel number
  std::string lotName;     // 地番
  std::string flag = "1";  // the D00 record's third field, kept as written
  std::vector<std::size_t> corners;
  friend bool operator==(const Parcel&, const Parcel&) = default;
};

struct Survey {
  std::string siteName;
  std::vector<SurveyPoint> points;
  std::vector<Parcel> parcels;
  friend bool operator==(const Survey&, const Survey&) = default;
};

// What a read found beside the survey: the records of types it does not read, by type, with
// their counts ("C00" 4, "F00" 2).
struct ReadResult {
  Survey survey;
  std::map<std::string, int> skipped;
};

// A file that cannot be read whole: the file's name, the line (from 1) and what is wrong there.
// what() is "file:line: reason".
class ReadError : public std::runtime_error {
 public:
  ReadError(std::string file, int line, const std::string& reason);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  int line_;
  std::string reason_;
};

// Reads a SIMA file. A B01 corner refers to its point by number, else by name (writers differ);
// a corner that refers to no point, a bad number, a point number defined twice with different
// coordinates, a parcel of fewer than three corners, a parcel not ended by D99, a record in the
// wrong place and bytes that are not code page 932 throw ReadError. A point defined again with
// the same coordinates is the same point. `file` names the file in the errors.
ReadResult ReadSima(std::string_view bytes, std::string_view file);

// Reads a CSV point list: "name,X,Y[,H]" a line (X north, Y east, metres), the first line may be
// a header (its X is no number); UTF-8 with or without its mark, else code page 932. Each point's
// number is its count from 1. Points only. ReadError as ReadSima.
Survey ReadCsvPoints(std::string_view bytes, std::string_view file);

// A survey that cannot be written: a text with a comma or line break, or a character code page
// 932 lacks, a corner index past the points, a parcel of fewer than three corners.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The survey as a SIMA file: code page 932, CR LF, a trailing comma on every record;
// coordinates in metres to the millimetre (3 decimals, half up), H left empty when absent. Every
// point goes into the coordinate block, then the parcels, then "A99,END,".
std::string WriteSima(const Survey& survey);

}  // namespace trivane::sima
