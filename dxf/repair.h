// Reading a damaged file: the repairs of its section structure, before the document is built, and
// of the references the built document lacks (see dxf::Read with repairs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dxf/document.h"
#include "dxf/read_tags.h"

namespace trivane::dxf::detail {

// Whether RepairStructure would leave the tags as they are: comments, then sections each closed
// by a 0/ENDSEC that 0/SECTION or 0/EOF follows, then 0/EOF. Most files are; they are not copied.
bool StructureIsSound(const std::vector<RawTag>& tags);

// Puts the section structure right (see Read with repairs); throws ReadError where it cannot.
std::vector<RawTag> RepairStructure(std::vector<RawTag> tags, const std::string& file,
                                    RepairLog& log);

// A name a record gives for a record of a symbol table (a layer, linetype or text style), with
// the first line of the file giving it.
struct SymbolReference {
  std::string_view table;  // "LAYER", "LTYPE" or "STYLE"
  std::string name;
  int line = 0;
};

// The layers, linetypes and text styles that records name (see RepairReferences), each spelling
// that names another once, in the order of the file.
std::vector<SymbolReference> SymbolReferences(const std::vector<RawTag>& tags);

// The repairs that need the parsed document: the version of a drawing whose header lost it, and
// the records its references need: a layer record for each layer that records of ENTITIES and
// BLOCKS are on, a linetype record for each linetype they and the layer records name, a text
// style record for each style TEXT, MTEXT, ATTDEF and ATTRIB name.
void RepairReferences(Document& doc, const std::vector<SymbolReference>& references,
                      int firstSectionLine, RepairLog& log);

// Whether reading with repairs would find anything to put right in a document read as it stood:
// a file without sections, tags after a section's 0/ENDSEC (which make it a stray one), or what
// RepairReferences adds.
bool NeedsRepairs(const Document& doc);

}  // namespace trivane::dxf::detail
