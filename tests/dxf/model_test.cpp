/*
 * Tests how existing and new records are edited and added to a document. Update and SetLayer
 * rewrite only the groups whose values change and keep everything else in place: handles,
 * reactors, subclass markers, extrusion and extended data. NewEntity, AddEntity, AddBlock,
 * EnsureLayer and SetXData build records whose tags follow the document's version. AddEntity draws
 * handles from $HANDSEED and sets owners. Several tests write the result, read it back, and
 * compare it with what was written or run it through an external audit script.
 */
#include <gtest/gtest.h>

#include <set>

#include "dxf/io.h"
#include "dxf/model.h"
#include "tests/dxf/record_text.h"
#include "tests/dxf/test_support.h"

namespace trivane::dxf {
namespace {

using testing::Parse;
using testing::Text;

TEST(UpdateEntity, LineChangesOnlyItsPoints) {
  Entity line = Parse(
      "  0\nLINE\n  5\n2A\n102\n{ACAD_REACTORS\n330\n1F\n102\n}\n330\n1F\n100\nAcDbEntity\n"
      "  8\nA\n  6\nDASHED\n 62\n5\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
      " 11\n10.0\n 21\n5.0\n 31\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n1001\nOTHER\n1000\nx\n");
  // Only the start's x and y differ from the stored values, so only groups 10 and 20 are
  // rewritten, in shortest form ("1", "2"). Groups 30, 11, 21 and 31 keep their original text,
  // such as "0.0" and "10.0", because their values are equal.
  Update(line, LineData{{1, 2, 0}, {10, 5, 0}});
  EXPECT_EQ(Text(line),
            "  0\nLINE\n  5\n2A\n102\n{ACAD_REACTORS\n330\n1F\n102\n}\n330\n1F\n100\nAcDbEntity\n"
            "  8\nA\n  6\nDASHED\n 62\n5\n100\nAcDbLine\n 10\n1\n 20\n2\n 30\n0.0\n"
            " 11\n10.0\n 21\n5.0\n 31\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n1001\nOTHER\n1000\nx\n");
  EXPECT_EQ(AsLine(line), (LineData{{1, 2, 0}, {10, 5, 0}}));
}

// The record has no 30 group, so z reads as 0. Updating with z 0 adds nothing, and the text stays
// byte for byte the same.
TEST(UpdateEntity, TwoDimensionalR12LineGetsZOnlyWhenNeeded) {
  const std::string original = "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n";
  Entity line = Parse(original);
  Update(line, LineData{{0, 0, 0}, {1, 1, 0}});
  EXPECT_EQ(Text(line), original);
  // A start z of 3 differs from the implied 0, so a 30 group is inserted right after 20. The end
  // point keeps lacking 31 because its z is still 0.
  Update(line, LineData{{0, 0, 3}, {1, 1, 0}});
  EXPECT_EQ(Text(line), "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n3\n 11\n1.0\n 21\n1.0\n");
}

TEST(TextAlignment, PairsMapToTheAlignmentCode) {
  struct Case {
    int h72, v73, alignment;
  };
  // Each row is (72, 73, alignment code). With 73 = 0 the code equals 72 (0..5). Vertical 3, 2 and
  // 1 give 6, 9 and 12 plus the horizontal code; for example (2, 1) gives 12 + 2 = 14.
  const Case cases[] = {{0, 0, 0},  {1, 0, 1},  {2, 0, 2},  {3, 0, 3},  {4, 0, 4},
                        {5, 0, 5},  {0, 3, 6},  {1, 3, 7},  {2, 3, 8},  {0, 2, 9},
                        {1, 2, 10}, {2, 2, 11}, {0, 1, 12}, {1, 1, 13}, {2, 1, 14}};
  for (const Case& c : cases) {
    EXPECT_EQ(AlignmentFromDxf(c.h72, c.v73), c.alignment);
    // Both start at -1, so a DxfFromAlignment call that leaves an output unset fails the check
    // instead of matching a zero row.
    int h = -1;
    int v = -1;
    DxfFromAlignment(c.alignment, h, v);
    EXPECT_EQ(h, c.h72) << c.alignment;
    EXPECT_EQ(v, c.v73) << c.alignment;
  }
  // Horizontal code 4 reads as kAlignMiddle whatever 73 holds; here 2 would otherwise point to the
  // 9..11 row.
  EXPECT_EQ(AlignmentFromDxf(4, 2), kAlignMiddle);  // middle ignores the vertical code
  // A horizontal code outside the table (7) and a vertical one outside it (9) both fall back to
  // kAlignLeft.
  EXPECT_EQ(AlignmentFromDxf(7, 0), kAlignLeft);
  EXPECT_EQ(AlignmentFromDxf(1, 9), kAlignLeft);
}

TEST(UpdateEntity, TextGainsAlignmentTagsInTheirSubclasses) {
  Entity text = Parse(
      "  0\nTEXT\n  5\n30\n330\n1F\n100\nAcDbEntity\n  8\n0\n 62\n3\n100\nAcDbText\n"
      " 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\nold\n  7\nROMANS\n100\nAcDbText\n"
      "1001\nOTHER\n1070\n1\n");
  TextData data = *AsText(text);
  EXPECT_EQ(data.alignment, kAlignLeft);
  data.text = "面積";
  data.alignment = kAlignMiddleCenter;
  data.alignmentPoint = {5, 6, 0};
  data.rotationDegrees = 30;
  // The new 50 goes after group 1, and 72 and 11/21 go at the end of the first AcDbText subclass.
  // 73 goes into the second AcDbText subclass, ahead of the extended data. The existing 7 and the
  // handle/owner groups stay where they were.
  Update(text, data);
  EXPECT_EQ(Text(text),
            "  0\nTEXT\n  5\n30\n330\n1F\n100\nAcDbEntity\n  8\n0\n 62\n3\n100\nAcDbText\n"
            " 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\n面積\n 50\n30\n  7\nROMANS\n 72\n1\n"
            " 11\n5\n 21\n6\n100\nAcDbText\n 73\n2\n1001\nOTHER\n1070\n1\n");
  EXPECT_EQ(AsText(text), data);
}

TEST(UpdateEntity, R12TextKeepsItsOrder) {
  Entity text = Parse(
      "  0\nTEXT\n  8\nT\n 10\n1\n 20\n1\n 40\n2\n  1\n7\n 72\n1\n 11\n1\n 21\n1\n"
      " 73\n2\n");
  TextData data = *AsText(text);
  EXPECT_EQ(data.alignment, kAlignMiddleCenter);
  data.alignment = kAlignLeft;
  data.insertion = {3, 4, 0};
  // R12 has no subclass markers, so the groups already present are changed in place. Left
  // alignment writes 72 0 and 73 0 where 1 and 2 stood, and 11/21 keep their text because the
  // alignment point did not change.
  Update(text, data);
  EXPECT_EQ(Text(text),
            "  0\nTEXT\n  8\nT\n 10\n3\n 20\n4\n 40\n2\n  1\n7\n 72\n0\n 11\n1\n"
            " 21\n1\n 73\n0\n");
}

TEST(UpdateEntity, LwPolylineKeepsWidthsWhenTheVertexCountStays) {
  Entity pl = Parse(
      "  0\nLWPOLYLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n128\n"
      " 43\n0.0\n 10\n0.0\n 20\n0.0\n 40\n0.5\n 41\n0.5\n 10\n5.0\n 20\n0.0\n 42\n0.25\n"
      "210\n0.0\n220\n0.0\n230\n1.0\n");
  LwPolylineData data = *AsLwPolyline(pl);
  EXPECT_EQ(data.vertices, (std::vector<LwVertex>{{0, 0, 0}, {5, 0, 0.25}}));
  data.vertices = {{1, 0, 0.5}, {5, 2, 0}};
  data.closed = true;
  // With the vertex count still 2, each vertex's groups are edited in place. The widths 40/41
  // stay, the first vertex gains 42 0.5 after them, and the second's bulge becomes 0. Flags 128
  // with the closed bit give 70 = 129.
  Update(pl, data);
  EXPECT_EQ(Text(pl),
            "  0\nLWPOLYLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n"
            " 70\n129\n 43\n0.0\n 10\n1\n 20\n0.0\n 40\n0.5\n 41\n0.5\n 42\n0.5\n 10\n5.0\n"
            " 20\n2\n 42\n0\n210\n0.0\n220\n0.0\n230\n1.0\n");
  data.vertices.push_back({9, 9, 0});
  data.closed = false;
  // Adding a third vertex rebuilds the vertex groups. 90 becomes 3, per-vertex widths and zero
  // bulges are dropped, and 70 returns to 128. The 43 and extrusion groups outside the vertex list
  // stay as they were.
  Update(pl, data);
  EXPECT_EQ(Text(pl),
            "  0\nLWPOLYLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n3\n"
            " 70\n128\n 43\n0.0\n 10\n1\n 20\n0\n 42\n0.5\n 10\n5\n 20\n2\n 10\n9\n 20\n9\n"
            "210\n0.0\n220\n0.0\n230\n1.0\n");
  EXPECT_EQ(AsLwPolyline(pl), data);
}

TEST(RecordSpan, SubRecordsBelongToTheirEntity) {
  const Document doc = ReadFile(testing::FixturePath("other_program_r2018.dxf"));
  const std::vector<Entity>& records = doc.Entities();
  std::size_t polylines = 0;
  std::size_t insertsWithAttributes = 0;
  // Stepping by RecordSpan skips each head's sub-records, so a VERTEX, ATTRIB or SEQEND must never
  // land at index i. The span counts the head, its sub-records and the closing SEQEND.
  for (std::size_t i = 0; i < records.size(); i += RecordSpan(records, i)) {
    const std::size_t span = RecordSpan(records, i);
    EXPECT_NE(records[i].type, "VERTEX");
    EXPECT_NE(records[i].type, "ATTRIB");
    EXPECT_NE(records[i].type, "SEQEND");
    if (records[i].type == "POLYLINE") {
      ++polylines;
      EXPECT_EQ(span, 5u);  // three vertices and the SEQEND
    } else if (records[i].type == "INSERT" && span > 1) {
      ++insertsWithAttributes;
      EXPECT_EQ(span, 3u);  // one attribute and the SEQEND
    } else {
      EXPECT_EQ(span, 1u) << records[i].type;
    }
  }
  EXPECT_EQ(polylines, 1u);
  EXPECT_EQ(insertsWithAttributes, 1u);
}

TEST(UpdateEntity, WrongTypeIsAnError) {
  Entity circle = Parse("  0\nCIRCLE\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n");
  // A CIRCLE refuses line data: Update throws Error, and AsLine gives an empty optional instead of
  // converting.
  EXPECT_THROW(Update(circle, LineData{}), Error);
  EXPECT_FALSE(AsLine(circle));
}

TEST(UpdateEntity, SetLayerKeepsEverythingElse) {
  Entity line = Parse(
      "  0\nLINE\n  5\n2A\n100\nAcDbEntity\n  8\nA\n100\nAcDbLine\n 10\n0\n 20\n0\n"
      " 11\n1\n 21\n1\n");
  SetLayer(line, "境界");
  EXPECT_EQ(LayerOf(line), "境界");
  // The eight tags are 5, 100, 8, 100, 10, 20, 11 and 21. The count stays eight because SetLayer
  // rewrites the value of 8 in place rather than adding a group.
  EXPECT_EQ(line.tags.size(), 8u);
}

// Each modelled kind: what NewEntity writes reads back as the same data, and Update of another
// value reads back as that value, in R12 and in R2000.
TEST(NewEntity, EveryKindReadsBackAsWritten) {
  for (const char* version : {"AC1009", "AC1015"}) {
    const Document doc = NewDocument(version);
    // Only AC1015 has subclass markers here. That flag picks which kinds are expected to exist
    // below, since LWPOLYLINE and LEADER need R13 or later.
    const bool r13 = doc.HasSubclassMarkers();
    const LineData line{{1, 2, 0}, {3, 4, 5}};
    EXPECT_EQ(AsLine(NewEntity(doc, line)), line) << version;
    const CircleData circle{{1, 2, 0}, 2.5};
    EXPECT_EQ(AsCircle(NewEntity(doc, circle)), circle) << version;
    const InsertData insert{"B", {1, 1, 0}, 2, 2, 1, 45};
    EXPECT_EQ(AsInsert(NewEntity(doc, insert)), insert) << version;
    for (int alignment = 0; alignment <= 14; ++alignment) {
      // Alignment 0 keeps the alignment point at the origin, and every other code uses (3, 4, 0),
      // so each of the 15 codes is checked with a point that round-trips.
      const TextData text{"三角形 1", {1, 2, 0}, alignment ? Point{3, 4, 0} : Point{},
                          2.5,        30,        alignment};
      Entity e = NewEntity(doc, text);
      EXPECT_EQ(AsText(e), text) << version << " alignment " << alignment;
      TextData other = text;
      // Shifting by 5 modulo 15 moves every code to a different one, for example 12 to 2. Update
      // is therefore tested both adding and dropping the 72/73 and 11/21 groups.
      other.alignment = (alignment + 5) % 15;
      other.alignmentPoint = {7, 8, 0};
      Update(e, other);
      EXPECT_EQ(AsText(e), other) << version << " alignment " << alignment;
    }
    if (r13) {
      const LwPolylineData pl{{{0, 0, 0}, {4, 0, 1}, {4, 3, 0}}, true, 1.5};
      EXPECT_EQ(AsLwPolyline(NewEntity(doc, pl)), pl);
      const LeaderData leader{{{0, 0, 0}, {5, 5, 0}, {8, 5, 0}}, true, "Standard"};
      Entity e = NewEntity(doc, leader);
      EXPECT_EQ(AsLeader(e), leader);
      LeaderData moved = leader;
      moved.vertices.pop_back();
      moved.arrowhead = false;
      Update(e, moved);
      EXPECT_EQ(AsLeader(e), moved);
    } else {
      // In R12 NewEntity throws for lightweight polylines and leaders instead of writing records
      // the version lacks.
      EXPECT_THROW(NewEntity(doc, LwPolylineData{}), Error);
      EXPECT_THROW(NewEntity(doc, LeaderData{}), Error);
    }
  }
}

TEST(NewEntity, TagsFollowTheVersion) {
  const Properties props{"L1", 1, "DASHED"};
  // R12 output has no 100 markers, and it writes 30 and 31 even at z 0. The AC1015 form below adds
  // AcDbEntity before the common groups and AcDbLine before the points.
  EXPECT_EQ(Text(NewEntity(NewDocument("AC1009"), LineData{{0, 0, 0}, {1, 2, 0}}, props)),
            "  0\nLINE\n  8\nL1\n  6\nDASHED\n 62\n1\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n2\n"
            " 31\n0\n");
  EXPECT_EQ(Text(NewEntity(NewDocument("AC1015"), LineData{{0, 0, 0}, {1, 2, 0}}, props)),
            "  0\nLINE\n100\nAcDbEntity\n  8\nL1\n  6\nDASHED\n 62\n1\n100\nAcDbLine\n"
            " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n2\n 31\n0\n");
}

TEST(AddEntity, GivesAUniqueHandleAboveTheSeedAndTheModelSpaceOwner) {
  Document doc = NewDocument("AC1015");
  // The seed is read before adding. Each new handle must be at least this old seed and below the
  // current one, which shows the seed moves past every handle given.
  const std::string seed = *doc.HeaderValue("$HANDSEED");
  const std::string owner = doc.ModelSpaceHandle();
  ASSERT_FALSE(owner.empty());
  std::set<std::string> handles;
  for (int i = 0; i < 3; ++i) {
    Entity& e = AddEntity(doc, NewEntity(doc, CircleData{{0, 0, 0}, 1.0 + i}));
    EXPECT_EQ(e.tags[0].code, 5);
    // On an added record the handle is always the first tag and the model-space owner (330) the
    // second.
    EXPECT_EQ(e.tags[1], (Tag{330, owner}));
    EXPECT_GE(std::stoul(e.Handle(), nullptr, 16), std::stoul(seed, nullptr, 16));
    EXPECT_LT(std::stoul(e.Handle(), nullptr, 16),
              std::stoul(*doc.HeaderValue("$HANDSEED"), nullptr, 16));
    handles.insert(e.Handle());
  }
  EXPECT_EQ(handles.size(), 3u);
  // A record copied from elsewhere gets a new handle, never a duplicate.
  const Entity copy = doc.Entities()[0];
  // The copy still carries the first record's handle, and AddEntity must replace it so no handle
  // appears twice.
  Entity& added = AddEntity(doc, copy);
  EXPECT_NE(added.Handle(), copy.Handle());
}

// A seed at the top once wrapped to 0, and every new record after it took a handle in use.
TEST(AddEntity, SeedAtTheTopGivesFreeHandlesNeverDuplicates) {
  Document made = NewDocument("AC1015");
  // The seed is set to the largest 64-bit hex value. The document is then written and read back so
  // the additions below start from a file at that seed.
  made.SetHeaderVariable("$HANDSEED", {{5, "FFFFFFFFFFFFFFFF"}});
  Document doc = Read(Write(made), "seed.dxf");
  std::set<std::string> handles;
  doc.ForEachRecord([&](const Entity& e) {
    if (!e.Handle().empty())
      handles.insert(e.Handle());
  });
  const std::size_t before = handles.size();
  for (int i = 0; i < 5; ++i) {
    const std::string h = AddEntity(doc, NewEntity(doc, CircleData{{0, 0, 0}, 1.0 + i})).Handle();
    // A handle of "0" is never acceptable, and each new handle must be absent from the set of
    // handles already in the file.
    EXPECT_NE(h, "0");
    EXPECT_TRUE(handles.insert(h).second) << h << " given twice";
  }
  EXPECT_EQ(handles.size(), before + 5);
  // The seed value itself ends up used exactly once among all handles.
  EXPECT_EQ(handles.count("FFFFFFFFFFFFFFFF"), 1u);
  // The file still reads back with every handle once.
  EXPECT_NO_THROW(Read(Write(doc), "x"));
}

TEST(AddEntity, R12GetsHandlesOnlyWhenTheFileUsesThem) {
  Document plain = NewDocument("AC1009");
  Entity& a = AddEntity(plain, NewEntity(plain, CircleData{{0, 0, 0}, 1}));
  // A plain R12 document without $HANDLING gets no handle, no owner and no subclass marker on new
  // records.
  EXPECT_EQ(a.Find(5), nullptr);
  EXPECT_EQ(a.Find(330), nullptr);
  EXPECT_EQ(a.Find(100), nullptr);

  Document handled = NewDocument("AC1009");
  handled.SetHeaderVariable("$HANDLING", {{70, "1"}});
  handled.SetHeaderVariable("$HANDSEED", {{5, "100"}});
  Entity& b = AddEntity(handled, NewEntity(handled, CircleData{{0, 0, 0}, 1}));
  // With $HANDLING 1 and seed 100, the record takes 100 and the seed advances to 101, both in hex.
  // R12 still gets no owner group.
  EXPECT_EQ(b.Handle(), "100");
  EXPECT_EQ(handled.HeaderValue("$HANDSEED"), "101");
  EXPECT_EQ(b.Find(330), nullptr);
}

TEST(ExtendedData, NewApplicationsAreRegistered) {
  for (const char* version : {"AC1009", "AC1015"}) {
    Document doc = NewDocument(version);
    Entity& text = AddEntity(doc, NewEntity(doc, TextData{"7", {}, {}, 2, 0, 0}));
    SetXData(doc, text, XData{"LT_TRIVANE", {{1010, "4"}, {1020, "5"}, {1030, "3"}}});
    const Entity* appid = doc.FindTableRecord("APPID", "LT_TRIVANE");
    ASSERT_NE(appid, nullptr) << version;
    // The APPID record has a handle only in the version with subclass markers, the same rule
    // records follow elsewhere.
    EXPECT_EQ(appid->Find(5) != nullptr, doc.HasSubclassMarkers()) << version;
    // Replacing keeps the other applications' data.
    doc.Entities()[0].xdata.insert(doc.Entities()[0].xdata.begin(), XData{"OTHER", {{1000, "x"}}});
    // Setting LT_TRIVANE again replaces only that application's block. The OTHER block stays
    // first, so the record keeps two blocks.
    SetXData(doc, doc.Entities()[0], XData{"LT_TRIVANE", {{1010, "1"}, {1020, "1"}, {1030, "1"}}});
    ASSERT_EQ(doc.Entities()[0].xdata.size(), 2u);
    EXPECT_EQ(doc.Entities()[0].xdata[0].application, "OTHER");
    EXPECT_EQ(doc.FindTableRecord("APPID", "OTHER"), nullptr);
    RegisterApplications(doc);
    EXPECT_NE(doc.FindTableRecord("APPID", "OTHER"), nullptr) << version;
  }
}

TEST(Layers, EnsureLayerAddsOnceWithWhatTheVersionNeeds) {
  Document doc = NewDocument("AC1015");
  Entity& layer = EnsureLayer(doc, LayerData{"三角形", 3, "Continuous", 0});
  EXPECT_FALSE(layer.Handle().empty());
  EXPECT_EQ(std::string(layer.Value(330)), doc.FindTable("LAYER")->head.Handle());
  EXPECT_EQ(AsLayer(layer), (LayerData{"三角形", 3, "Continuous", 0}));
  const std::size_t count = doc.FindTable("LAYER")->records.size();
  // A second call with the same name adds nothing and leaves the first color (3) in place.
  EnsureLayer(doc, LayerData{"三角形", 5, "Continuous", 0});
  EXPECT_EQ(doc.FindTable("LAYER")->records.size(), count);
  EXPECT_EQ(AsLayer(*doc.FindTableRecord("LAYER", "三角形"))->color, 3);
  // A name with "/", an empty name and a linetype with no LTYPE record each throw Error.
  EXPECT_THROW(EnsureLayer(doc, LayerData{"a/b", 7, "Continuous", 0}), Error);
  EXPECT_THROW(EnsureLayer(doc, LayerData{"", 7, "Continuous", 0}), Error);
  EXPECT_THROW(EnsureLayer(doc, LayerData{"X", 7, "NOSUCHTYPE", 0}), Error);
  Entity& record = *doc.FindTableRecord("LAYER", "三角形");
  // A negative color (-3) and flags 4 must read back unchanged through Update.
  Update(record, LayerData{"三角形", -3, "Continuous", 4});
  EXPECT_EQ(AsLayer(record), (LayerData{"三角形", -3, "Continuous", 4}));
}

TEST(Blocks, AddFillAndRemoveADefinition) {
  for (const char* version : {"AC1009", "AC1015"}) {
    Document doc = NewDocument(version);
    Block& block = AddBlock(doc, BlockData{"TABLE_1", {1, 2, 0}});
    EXPECT_EQ(AsBlock(block), (BlockData{"TABLE_1", {1, 2, 0}}));
    Entity& line = AddEntity(doc, block, NewEntity(doc, LineData{{0, 0, 0}, {1, 0, 0}}));
    if (doc.HasSubclassMarkers()) {
      const Entity* record = doc.FindTableRecord("BLOCK_RECORD", "TABLE_1");
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(line.Value(330), record->Handle());
      EXPECT_EQ(block.begin.Value(330), record->Handle());
    }
    // Block names compare without regard to case, so "table_1" collides with "TABLE_1" and
    // AddBlock throws.
    EXPECT_THROW(AddBlock(doc, BlockData{"table_1", {}}), Error);
    // Removing a block also drops its BLOCK_RECORD entry. A second removal finds nothing and
    // returns false.
    EXPECT_TRUE(RemoveBlock(doc, "TABLE_1"));
    EXPECT_EQ(doc.FindBlock("TABLE_1"), nullptr);
    EXPECT_EQ(doc.FindTableRecord("BLOCK_RECORD", "TABLE_1"), nullptr);
    EXPECT_FALSE(RemoveBlock(doc, "TABLE_1"));
  }
}

// In R2000 the code page (1252 here) cannot hold Japanese: names and texts are written as
// "\U+XXXX" escapes and come back as they were.
TEST(Layers, JapaneseNamesSurviveAnR2000RoundTrip) {
  Document doc = NewDocument("AC1015");
  EnsureLayer(doc, LayerData{"境界線", 1, "Continuous", 0});
  AddEntity(doc,
            NewEntity(doc, TextData{"三角形 No.1", {}, {}, 2, 0, kAlignLeft}, {"境界線", {}, {}}));
  const std::string bytes = Write(doc);
  // The layer name is written as "\U+" escapes because the R2000 code page here cannot hold it.
  // The checks below confirm reading decodes them back to the same name and text.
  EXPECT_NE(bytes.find("\\U+5883\\U+754C\\U+7DDA"), std::string::npos);
  const Document back = Read(bytes);
  ASSERT_NE(back.FindTableRecord("LAYER", "境界線"), nullptr);
  ASSERT_EQ(back.Entities().size(), 1u);
  EXPECT_EQ(LayerOf(back.Entities()[0]), "境界線");
  EXPECT_EQ(AsText(back.Entities()[0])->text, "三角形 No.1");
  EXPECT_EQ(Write(back), bytes);
}

// A drawing built from scratch, with one entity of each kind, passes ezdxf's audit without
// anything to fix.
TEST(NewDocument, EzdxfAcceptsItAsIs) {
  testing::ScratchDir dir;
  std::string files;
  for (const char* version : {"AC1009", "AC1015", "AC1032"}) {
    Document doc = NewDocument(version);
    // Japanese layer names in code page 932 (R12) and UTF-8 (R2018); in R2000 they would be
    // "\U+" escapes, which ezdxf 0.18 takes for invalid names.
    const bool r12 = version == std::string("AC1009");
    if (r12)
      doc.SetHeaderVariable("$DWGCODEPAGE", {{3, "ANSI_932"}});
    // R2000 uses an ASCII layer name; the other two versions use a Japanese one.
    const std::string layer = version == std::string("AC1015") ? "TRIANGLE" : "三角形";
    EnsureLayer(doc, LayerData{layer, 3, r12 ? "CONTINUOUS" : "Continuous", 0});
    const Properties on{layer, {}, {}};
    AddEntity(doc, NewEntity(doc, LineData{{0, 0, 0}, {4, 0, 0}}, on));
    AddEntity(doc, NewEntity(doc, CircleData{{1, 1, 0}, 0.5}, on));
    Entity& text = AddEntity(
        doc, NewEntity(doc, TextData{"7", {1, 1, 0}, {1, 1, 0}, 0.4, 5.7, kAlignMiddleCenter}, on));
    SetXData(doc, text, XData{"LT_TRIVANE", {{1010, "4"}, {1020, "5"}, {1030, "3"}}});
    Block& block = AddBlock(doc, BlockData{"TABLE_1", {}});
    AddEntity(doc, block, NewEntity(doc, TextData{"面積", {}, {}, 1, 0, kAlignLeft}));
    AddEntity(doc, NewEntity(doc, InsertData{"TABLE_1", {10, 10, 0}, 1, 1, 1, 0}));
    if (doc.HasSubclassMarkers()) {
      AddEntity(doc, NewEntity(doc, LwPolylineData{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, true, 0}));
      AddEntity(doc, NewEntity(doc, LeaderData{{{0, 0, 0}, {2, 2, 0}}, true, "Standard"}));
    }
    const std::string path = dir.File(std::string(version) + ".dxf");
    WriteFile(doc, path);
    files += " " + testing::Quote(path);
  }
  // All three files go to the audit script in one run with --strict. Exit code 0 means it found
  // nothing to fix in any of them.
  const auto result = testing::RunScript("audit.py", "--strict" + files);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
}  // namespace trivane::dxf
