/*
 * Tests the SIMA survey reader and writer and the CSV point reader. ReadSima takes the file's
 * bytes and a file name and returns a ReadResult: the Survey with its site name, A01 points and
 * D00/B01 parcels, plus a count of each skipped record type. WriteSima turns a Survey back into
 * code page 932 bytes with CR LF line ends. ReadError carries the file, the 1-based line and the
 * reason, and WriteError is thrown for values the format cannot hold. The tests check reading,
 * round trips back to identical bytes, the line each error names, and what the writer refuses.
 */
#include "sima/sima.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/utf8.h"

namespace trivane::sima {
namespace {

// A survey file as the field software writes it, in code page 932: half-width kana in the site,
// point and lot names, kanji in a comment, padded fields, a skipped observation record.
// "ｱｲｳ" B1 B2 B3, "ﾀﾞｲﾁ" C0 DE B2 C1, "画地" 89 E6 92 6E, "境界" 8B AB 8A 45.
const std::string kFieldFile =
    "G00,01,\xB1\xB2\xB3,\r\n"
    "Z00,\x8B\xAB\x8A"
    "E,\r\n"
    "A00,\r\n"
    "A01,   1,K1,  -12000.125,  25000.500,  10.250,\r\n"
    "A01,   2,\xC0\xDE\xB2\xC1,  -12000.125,  25020.500,,\r\n"
    "A01,   3,K3,  -12015.000,  25020.500,,\r\n"
    "A01,   4,K4,  -12015.000,  25000.500,,\r\n"
    "A99,\r\n"
    "C00,1,2,12.000,\r\n"
    "D00,   1,\x89\xE6\x92n-1,1,\r\n"
    "B01,   1,K1,\r\n"
    "B01,   2,\xC0\xDE\xB2\xC1,\r\n"
    "B01,   3,K3,\r\n"
    "B01,   4,K4,\r\n"
    "D99,\r\n"
    "A99,END,\r\n";

// An empty H field reads as nullopt, and the parcel's corners become indexes into points in B01
// order. The C00 record is the only entry expected in skipped, so the Z00 comment and the
// A00/A99/D99 markers are not counted.
TEST(SimaRead, ReadsTheFieldFileWithItsKanaPaddingAndSkippedRecords) {
  const ReadResult r = ReadSima(kFieldFile, "field.sim");
  EXPECT_EQ(r.survey.siteName, "ｱｲｳ");
  ASSERT_EQ(r.survey.points.size(), 4u);
  EXPECT_EQ(r.survey.points[0], (SurveyPoint{"1", "K1", -12000.125, 25000.5, 10.25}));
  EXPECT_EQ(r.survey.points[1], (SurveyPoint{"2", "ﾀﾞｲﾁ", -12000.125, 25020.5, std::nullopt}));
  ASSERT_EQ(r.survey.parcels.size(), 1u);
  EXPECT_EQ(r.survey.parcels[0], (Parcel{"1", "画地-1", "1", {0, 1, 2, 3}}));
  EXPECT_EQ(r.skipped, (std::map<std::string, int>{{"C00", 1}}));
}

// The same survey in every shape writers give it: line ends, padding, how B01 refers to its
// point, the first corner repeated at the end. Each reads to the same survey, and what the
// writer makes of it reads back to the same again, byte for byte the same file.
TEST(SimaRead, EveryShapeOfTheFileReadsAndWritesBackTheSameSurvey) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string points =
      "G00,01,ｻｲﾄ,\n"
      "A00,\n"
      "A01,1,ｱ1,100.000,200.000,,\n"
      "A01,2,ｲ2,100.000,230.125,,\n"
      "A01,3,ｳ3,80.500,230.125,3.5,\n"
      "A01,4,P4,80.500,200.000,,\n"
      "A99,\n";
  // Doubles every case so that each one is also read with CR LF line ends.
  const auto toCrLf = [](std::string s) {
    std::string out;
    for (char c : s)
      out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  const std::vector<Case> cases = {
      {"unpadded LF, B01 by number and name",
       points + "D00,7,12-3,1,\nB01,1,ｱ1,\nB01,2,ｲ2,\nB01,3,ｳ3,\nB01,4,P4,\nD99,\n"},
      {"B01 by number only", points + "D00,7,12-3,1,\nB01,1,\nB01,2,\nB01,3,\nB01,4,\nD99,\n"},
      {"B01 by name only",
       points + "D00,7,12-3,1,\nB01,,ｱ1,\nB01,,ｲ2,\nB01,,ｳ3,\nB01,,P4,\nD99,\n"},
      {"numbers padded with zeros in B01",
       points + "D00,7,12-3,1,\nB01,001,\nB01,002,\nB01,003,\nB01,004,\nD99,\n"},
      {"first corner repeated",
       points + "D00,7,12-3,1,\nB01,1,\nB01,2,\nB01,3,\nB01,4,\nB01,1,\nD99,\n"},
      {"padded, no trailing commas",
       "G00 , 01 , ｻｲﾄ\nA00\nA01 , 1 , ｱ1 ,  100.000 , 200.000\nA01, 2, ｲ2, 100.0, 230.125\n"
       "A01,  3,  ｳ3,  80.5,  230.125,  3.500\nA01,4,P4,80.5,200\nA99,END\n"
       "D00,  7,  12-3,  1\nB01,  1\nB01,  2\nB01,  3\nB01,  4\nD99"},
  };
  // The cases are written as UTF-8 literals and encoded to code page 932 before reading, because
  // ReadSima takes bytes in that code page.
  const std::unique_ptr<CodePage> cp932 = CodePage::Open("CP932");
  ASSERT_TRUE(cp932);
  // A character with no code page 932 form fails the test at that character, and the rest of the
  // string is still encoded.
  const auto encode = [&](const std::string& utf8) {
    std::string out;
    for (char32_t c : DecodeUtf8(utf8))
      EXPECT_TRUE(cp932->EncodeChar(c, out));
    return out;
  };
  Survey expected;
  expected.siteName = "ｻｲﾄ";
  expected.points = {{"1", "ｱ1", 100.0, 200.0, std::nullopt},
                     {"2", "ｲ2", 100.0, 230.125, std::nullopt},
                     {"3", "ｳ3", 80.5, 230.125, 3.5},
                     {"4", "P4", 80.5, 200.0, std::nullopt}};
  expected.parcels = {{"7", "12-3", "1", {0, 1, 2, 3}}};
  // The canonical form: CR LF, a trailing comma on each record, three decimals, an empty H field
  // when absent, B01 with both number and name, and no repeated first corner. Every case must
  // write back to exactly these bytes.
  const std::string written = WriteSima(expected);
  EXPECT_EQ(written, encode("G00,01,ｻｲﾄ,\r\nA00,\r\n"
                            "A01,1,ｱ1,100.000,200.000,,\r\n"
                            "A01,2,ｲ2,100.000,230.125,,\r\n"
                            "A01,3,ｳ3,80.500,230.125,3.500,\r\n"
                            "A01,4,P4,80.500,200.000,,\r\n"
                            "A99,\r\n"
                            "D00,7,12-3,1,\r\n"
                            "B01,1,ｱ1,\r\nB01,2,ｲ2,\r\nB01,3,ｳ3,\r\nB01,4,P4,\r\n"
                            "D99,\r\n"));
  // Six shapes times two line endings make twelve reads. Each must give expected, write to the
  // written bytes, and read back to expected again.
  for (const Case& c : cases) {
    for (const bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (crlf ? ", CR LF" : ", LF"));
      const ReadResult r = ReadSima(encode(crlf ? toCrLf(c.text) : c.text), "case.sim");
      EXPECT_EQ(r.survey, expected);
      EXPECT_EQ(WriteSima(r.survey), written);
      EXPECT_EQ(ReadSima(WriteSima(r.survey), "again.sim").survey, expected);
    }
  }
}

// Each case names the 1-based line of the record at fault and a substring of the reason.
TEST(SimaRead, MalformedFilesNameTheLineAndWhatIsWrong) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* reason;  // a part of the reason
  };
  const std::string a = "A00,\nA01,1,a,0,0,\nA01,2,b,0,10,\nA01,3,c,10,10,\n";
  const std::vector<Case> cases = {
      {"X no number", "G00,01,s,\nA01,1,a,1O.5,0,\n", 2, "X is not a number: \"1O.5\""},
      {"Y no number", "A01,1,a,10.5,,\n", 1, "Y is not a number"},
      {"H no number", "A01,1,a,10.5,1,x,\n", 1, "H is not a number"},
      {"X out of range", "A01,1,a,1e300,1,\n", 1, "X is out of range"},
      {"too few fields", "A01,1,a,10.5\n", 1, "needs a point number, a name, X and Y"},
      {"no point number", "A01,,a,1,2,\n", 1, "no point number"},
      {"defined twice", a + "A01,2,b,0,10.001,\n", 5,
       "point number 2 is defined again with other coordinates (first at line 3)"},
      {"unknown corner", a + "D00,1,x,1,\nB01,1,\nB01,2,\nB01,9,zz,\nD99,\n", 8,
       "no A01 point has the number \"9\" or the name \"zz\""},
      {"two corners", a + "D00,1,x,1,\nB01,1,\nB01,2,\nD99,\n", 5, "has 2 corners"},
      {"two corners after the repeat", a + "D00,1,x,1,\nB01,1,\nB01,2,\nB01,1,\nD99,\n", 5,
       "has 2 corners"},
      {"no D99", a + "D00,1,x,1,\nB01,1,\nB01,2,\nB01,3,\n", 5, "does not end"},
      {"D00 inside a parcel", a + "D00,1,x,1,\nB01,1,\nD00,2,y,1,\n", 7, "has not ended"},
      {"B01 outside a parcel", a + "B01,1,\n", 5, "outside a parcel"},
      {"D99 alone", a + "D99,\n", 5, "no parcel to end"},
      {"B01 naming nothing", a + "D00,1,x,1,\nB01,,,\n", 6, "names no point"},
      {"ambiguous name", a + "A01,4,c,20,20,\nD00,1,x,1,\nB01,1,\nB01,2,\nB01,,c,\nD99,\n", 9,
       "belongs to points of different places"},
      {"undecodable bytes", "G00,01,s,\nA01,1,\x81\x20,0,0,\n", 2, "not code page 932"},
      {"lead byte cut short", "G00,01,\x82", 1, "not code page 932"},
      {"a control character", "A01,1,a\x01,0,0,\n", 1, "control character"},
      {"not a record", "0\nSECTION\n", 1, "not a SIMA record"},
      {"no record type", "A00,\n,1,2,\n", 2, "not a SIMA record"},
  };
  // Besides the file, line and reason accessors, what() must start with the prefix
  // "bad.sim:<line>: ". rfind at position 0 is a prefix test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadSima(c.text, "bad.sim");
      ADD_FAILURE() << "read without an error";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.file(), "bad.sim");
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("bad.sim:" + std::to_string(c.line) + ": ", 0), 0u);
    }
  }
}

// "01" matches point 1 once its zero padding is ignored, and 0.000 equals 0, so the fourth A01
// adds no point. It is also not counted as skipped.
TEST(SimaRead, APointDefinedAgainInTheSamePlaceIsOnePoint) {
  const ReadResult r = ReadSima(
      "A01,1,a,0,0,\nA01,2,b,0,10,\nA01,3,c,10,10,\nA01,01,a,0.000,0,\n"
      "D00,1,x,1,\nB01,1,\nB01,2,\nB01,3,\nD99,\n",
      "t.sim");
  EXPECT_EQ(r.survey.points.size(), 3u);
  EXPECT_TRUE(r.skipped.empty());
}

// The CSV reader accepts UTF-8, UTF-8 with a BOM, and code page 932. A header row is dropped,
// quotes are removed, spaces around numbers are trimmed, and a missing H column gives nullopt.
TEST(CsvRead, PointsFromUtf8WithOrWithoutItsMarkAndFromCodePage932) {
  const std::vector<SurveyPoint> expected = {{"1", "ｱ1", 10.5, -20.25, std::nullopt},
                                             {"2", "基2", 11.0, -21.0, 1.5}};
  const std::string utf8 = "点名,X,Y,H\r\nｱ1, 10.5, -20.25\r\n\"基2\",11,-21,1.5\r\n";
  // "点名" 93 5F 96 BC, "ｱ" B1, "基" 8A EE
  const std::string cp932 =
      "\x93_\x96\xBC,X,Y,H\n\xB1"
      "1,10.5,-20.25\n\x8A\xEE"
      "2,11,-21,1.5\n";
  for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, cp932})
    EXPECT_EQ(ReadCsvPoints(bytes, "p.csv").points, expected);
  // Without a header, the first row is read as a point.
  EXPECT_EQ(ReadCsvPoints("a,1,2\n", "p.csv").points.size(), 1u);  // no header
  for (const auto& [bytes, line] :
       std::vector<std::pair<std::string, int>>{{"name,X,Y\na,1,2\nb,x,2\n", 3},
                                                {"a,1\n", 1},
                                                {"\xEF\xBB\xBF"
                                                 "a,1,2\n\xB1,1,2\n",
                                                 2}}) {
    try {
      ReadCsvPoints(bytes, "bad.csv");
      ADD_FAILURE() << bytes;
    } catch (const ReadError& e) {
      EXPECT_EQ(e.line(), line) << e.what();
    }
  }
}

// The base survey writes without error. Each change then breaks exactly one value so the writer
// must throw: a comma is the field separator, Hangul has no code page 932 form, and a line break
// would split a record.
TEST(SimaWrite, TextsTheFileCannotCarryAreRefused) {
  Survey s;
  s.points = {{"1", "a", 0, 0, {}}, {"2", "b", 0, 1, {}}, {"3", "c", 1, 1, {}}};
  s.parcels = {{"1", "x", "1", {0, 1, 2}}};
  EXPECT_NO_THROW(WriteSima(s));
  for (const auto& change : std::vector<void (*)(Survey&)>{
           [](Survey& t) { t.points[0].name = "a,b"; },
           [](Survey& t) { t.points[1].name = "한"; },  // Hangul: not in code page 932
           [](Survey& t) { t.siteName = "line\nbreak"; },
           [](Survey& t) {
             // Two corners, which the reader also refuses as a parcel.
             t.parcels[0].corners = {0, 1};
           },
           [](Survey& t) {
             // Index 7 is past the three points, so this corner names no point.
             t.parcels[0].corners = {0, 1, 7};
           },
       }) {
    Survey t = s;
    change(t);
    EXPECT_THROW(WriteSima(t), WriteError);
  }
}

}  // namespace
}  // namespace trivane::sima
