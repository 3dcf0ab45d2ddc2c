// The settings a command works with, read from the tool window once, when the command starts:
//
//   const CommandSettings s = c.window.ReadSettings();
//   const double h = s.labelHeight.Value();  // NumberConversionError here when it is no number
//
// The window's texts are kept as they stand and turned into numbers where the command needs
// them, so that a text that is no number ends the command at the same step as it always has
// (after the user's pick, before the first entity, at the first marker...). Which control of the
// window holds which setting is the window's business (app/settings.cpp, beside the keys of the
// settings file); the commands know the settings only by these names.
#pragma once

#include <optional>
#include <string>

#include "base/text.h"
#include "geometry/numbers.h"
#include "geometry/print_error.h"
#include "geometry/registry.h"

namespace trivane::commands {

// Decimals and rounding modes of lengths, areas and the final total (program-wide, kept in step
// with the up-downs and radio buttons of the settings page).
struct NumberSettings {
  int lengthDecimals = 2;
  int areaDecimals = 4;
  int totalDecimals = 2;
  RoundingMode lengthRounding = RoundingMode::kRoundHalfUp;
  RoundingMode areaRounding = RoundingMode::kRoundHalfUp;
  RoundingMode totalRounding = RoundingMode::kRoundHalfUp;
};

// A number setting as the window shows it ("." as decimal point).
struct DecimalText {
  std::string text;

  // The number; NumberConversionError when the text is not one.
  double Value() const { return ToDecimal(text); }
  // The number, or `fallback` when the text is not one.
  double ValueOr(double fallback) const { return ParseDecimal(text).value_or(fallback); }
};

// What a command reads, each with the window's own default.
struct CommandSettings {
  NumberSettings numbers;

  // "ﾍﾛﾝ" (three sides) or "三斜" (base and height): how triangles are labelled and tabled.
  AreaMethod method = AreaMethod::kHeron;
  bool BaseHeight() const { return method == AreaMethod::kBaseHeight; }

  // Labels and markers.
  DecimalText labelHeight{"300"};        // the height of the length labels (and of corner names)
  DecimalText numberHeight{"400"};       // the height of a marker's number
  DecimalText markerRadius{"500"};       // the radius of a marker's circle
  DecimalText scale{"1000"};             // drawing units per unit shown
  std::string textLayer = "H_TEXT";      // labels, marker circles, number texts, tables
  std::string sideLayer = "H_HEN";       // side and cut lines
  std::string heightLayer = "H_TAKASA";  // height lines
  // The boundary set: the layers whose objects bound regions ("自動", "座標求積"), a list with the
  // CAD's wildcards; empty: every layer.
  std::string boundaryLayers;

  // "自動" and its kin: the split that avoids slender triangles ("細長い三角形を避ける").
  bool wellShaped = false;

  // "基準線": the sides a and b, both times the multiplier.
  DecimalText sideA{"8.0"};
  DecimalText sideB{"10.0"};
  DecimalText multiplier{"1000"};

  // The area table: every text of the drawing ("全ﾃﾞｰﾀｰ") or the texts the user selects; its text
  // and row heights; the column widths of "ﾍﾛﾝ" (five) and of "三斜" (four), comma separated.
  bool allTexts = true;
  DecimalText tableTextHeight{"400"};
  DecimalText rowHeight{"800"};
  std::string heronWidths = "1500,3000,3000,3000,4500";
  std::string baseHeightWidths = "1500,3000,3000,4500";

  // The tools: the angle "文字回転" turns a text by (degrees), and the marker move's leader
  // ("矢印") with its arrow size.
  DecimalText rotation{"180.0"};
  bool leader = true;
  DecimalText arrowSize{"400.0"};

  // The registry (page " 登記"), all off by default: 地積 by the land category ("地目"); the
  // coordinate system named above the coordinate table ("" none, "0" local coordinates, "1" to
  // "19" a zone); the coordinate table's column of side lengths; the registered area and the
  // accuracy class that "座標求積" checks the area against ("" for either: no check).
  LandCategory landCategory = LandCategory::kResidential;
  std::string coordinateSystem;
  bool sideLengths = false;
  std::string registeredArea;
  std::string accuracyClass;
};

}  // namespace trivane::commands
