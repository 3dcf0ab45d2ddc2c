// Reading a damaged file: the repairs of its section structure, before the document is built, and
// of the references the built document lacks (see dxf::Read with repairs).
#pragma once

#include <string>
#include <utility>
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

// Layers that records of ENTITIES and BLOCKS are on, with the first line naming each.
std::vector<std::pair<std::string, int>> LayerReferences(const std::vector<RawTag>& tags);

// The repairs that need the parsed document: the version of a drawing whose header lost it, and
// the layer records its entities need.
void RepairReferences(Document& doc, const std::vector<std::pair<std::string, int>>& layers,
                      int firstSectionLine, RepairLog& log);

// Whether reading with repairs would find anything to put right in a document read as it stood:
// a file without sections, tags after a section's 0/ENDSEC (which make it a stray one), or what
// RepairReferences adds.
bool NeedsRepairs(const Document& doc);

}  // namespace trivane::dxf::detail
