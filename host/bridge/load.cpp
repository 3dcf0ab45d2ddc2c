// Loading: a parsed document into a Drawing, each modelled record converted once.
#include <algorithm>
#include <memory>

#include "dxf/model.h"
#include "host/bridge/dxf_bridge.h"
#include "host/bridge/records.h"
#include "host/bridge/variables.h"
#include "host/bridge/xdata.h"
#include "host/model/ocs.h"

namespace trivane::host {

using namespace bridge;

namespace {

// ---- Reading one record

std::optional<Shape> ConvertShape(const dxf::Document& doc, const std::vector<dxf::Entity>& records,
                                  std::size_t index) {
  // Unlike the other tests, AsPolyline receives the whole record vector and the index, so it can
  // read records after the head. The loaders then step past those records with RecordSpan.
  const dxf::Entity& r = records[index];
  // Lines are tested before the extrusion check, so a LINE converts whatever extrusion it has.
  if (auto line = dxf::AsLine(r))
    return ShapeOf(*line);
  // Every kind tested after this point becomes nullopt when Ocs::Of finds no frame for the
  // record's extrusion. Such a record gets no entity and survives only in the source.
  if (!Ocs::Of(dxf::Extrusion(r)))
    return std::nullopt;  // an extrusion that is no direction: carried as it is
  if (auto lw = dxf::AsLwPolyline(r))
    return ShapeOf(*lw);
  if (auto polyline = dxf::AsPolyline(records, index))
    return ShapeOf(*polyline);
  if (auto text = dxf::AsText(r)) {
    TextShape t;
    t.string = text->text;
    t.insertion = text->insertion;
    // Without group 11 there is no second point, so the insertion is copied into alignmentPoint.
    t.alignmentPoint = r.Find(11) ? text->alignmentPoint : text->insertion;
    t.height = text->height;
    // For example, a rotation of 90 degrees becomes π/2.
    t.rotation = text->rotationDegrees / kDegreesPerRadian;
    t.alignment = text->alignment;
    t.widthFactor = text->widthFactor;
    t.style = text->style;
    // Alignment 0 places the text by its insertion, so the second point is set equal to it.
    // Alignments 3 and 5 keep both points as read. Any other nonzero value recomputes the
    // insertion from the alignment point.
    if (t.alignment == 0) {
      t.alignmentPoint = t.insertion;
    } else if (t.alignment != 3 && t.alignment != 5) {
      // Readers place such a text by its alignment point; the first point is only a by-product.
      t.insertion = InsertionFromAnchor(t, t.alignmentPoint);
    }
    return t;
  }
  if (auto circle = dxf::AsCircle(r))
    return ShapeOf(*circle);
  if (auto point = dxf::AsPoint(r))
    return ShapeOf(*point);
  if (auto arc = dxf::AsArc(r))
    return ShapeOf(*arc);
  if (auto insert = dxf::AsInsert(r)) {
    // Groups 70 and 71 default to 1. A value above 1 in either makes the record stay unmodelled
    // and be written as read.
    if (dxf::GetInt(r, 70, 1) > 1 || dxf::GetInt(r, 71, 1) > 1)
      return std::nullopt;  // an array of references (MINSERT)
    return ShapeOf(*insert);
  }
  if (auto leader = dxf::AsLeader(r)) {
    const Arrow arrow = ArrowOf(doc, r);
    // The arrow's scale is not stored in the shape. Only the size already multiplied by it is
    // kept.
    return LeaderShape{leader->vertices, arrow.size, leader->arrowhead, arrow.block};
  }
  // Any other record type gives nullopt, so no entity is added and the record stays only in its
  // container.
  return std::nullopt;
}

// The entity of a record without its passthrough groups.
std::optional<Entity> ConvertModelled(const dxf::Document& document,
                                      const std::vector<dxf::Entity>& records, std::size_t index) {
  auto shape = ConvertShape(document, records, index);
  if (!shape)
    return std::nullopt;
  const dxf::Entity& r = records[index];
  Entity e;
  e.shape = std::move(*shape);
  // Lines and leaders get no extrusion. Every other shape keeps the record's extrusion, and
  // SameEntity compares it.
  if (!std::holds_alternative<LineShape>(e.shape) && !std::holds_alternative<LeaderShape>(e.shape))
    e.extrusion = dxf::Extrusion(r);
  e.layer = dxf::LayerOf(r);
  e.xdata = ToHostXdata(r.xdata);
  e.handle = r.Handle();
  return e;
}

// Adds the entity of records[i] of a container of the source to block `owner`: its groups stay
// in the source.
void LoadRecord(Drawing& d, const std::shared_ptr<DxfSource>& source,
                const std::vector<dxf::Entity>& records, std::size_t i, int container,
                ObjectId owner) {
  // A rejected record gets no entry in source->entities. Writer::Rebuild then finds no link for it
  // and copies it unchanged.
  auto e = ConvertModelled(source->document, records, i);
  if (!e)
    return;
  // The passthrough refers to the source by the index this entity takes in source->entities, its
  // current size. It does not copy the tags. The emplace_back below must follow with nothing
  // appended in between.
  e->passthrough = Passthrough(source, source->entities.size());
  const ObjectId id = d.AddEntity(std::move(*e), owner);
  // Container -1 means the ENTITIES section, and a value of 0 or more is the block's index in
  // BLOCKS. DxfSource::Groups reads the record back through this pair.
  source->entities.emplace_back(id, DxfRecordRef{container, i});
}

}  // namespace

// Unlike LoadRecord, this copies the record's tags into the passthrough. Rebuild uses it to get
// the entity a record loads as and compare it with the current one.
std::optional<Entity> ConvertRecord(const dxf::Document& document,
                                    const std::vector<dxf::Entity>& records, std::size_t index) {
  auto e = ConvertModelled(document, records, index);
  if (e)
    e->passthrough = ToPassthrough(records[index]);
  return e;
}

std::vector<RawTag> DxfSource::Groups(std::size_t record) const {
  // at() throws for an index not in `entities`. The container's sign selects ENTITIES records or a
  // block's entities.
  const DxfRecordRef ref = entities.at(record).second;
  const dxf::Section* section = document.FindSection(ref.container < 0 ? "ENTITIES" : "BLOCKS");
  const std::vector<dxf::Entity>& records =
      ref.container < 0 ? section->records
                        : section->blocks.at(static_cast<std::size_t>(ref.container)).entities;
  return ToPassthrough(records.at(ref.index));
}

const DxfSource* DxfSourceOf(const Drawing& drawing) {
  // The result is null when the drawing holds no loaded source, or holds a source of another kind.
  return dynamic_cast<const DxfSource*>(drawing.loadedSource.get());
}

// Layers come first, then blocks, then entities, so every owner id exists before LoadRecord adds
// to it. `doc` stays valid after `source` moves into the drawing, because the shared object does
// not move.
Drawing LoadDrawing(dxf::Document document) {
  auto source = std::make_shared<DxfSource>();
  source->document = std::move(document);
  const dxf::Document& doc = source->document;
  Drawing d;

  if (const dxf::Table* table = doc.FindTable("LAYER")) {
    for (std::size_t i = 0; i < table->records.size(); ++i) {
      const auto data = dxf::AsLayer(table->records[i]);
      if (!data || data->name.empty())
        continue;
      LayerRecord* existing = d.FindLayer(data->name);
      // Only the first record of a name is linked. A layer the drawing already holds with no
      // record yet takes this record's values.
      if (existing && source->layers.count(existing->id))
        continue;  // a second record of the same name: carried as it is
      LayerRecord& layer = existing ? *existing : d.AddLayer(data->name);
      layer.name = data->name;
      // A color that is not finite or is out of 16-bit range becomes 7.
      layer.color = ClampToInt16(data->color, 7);
      layer.linetype = data->linetype;
      layer.handle = table->records[i].Handle();
      // This records which LAYER table row the layer came from. UpdateLayers writes changes back
      // to that row.
      source->layers[layer.id] = i;
    }
  }

  // Blocks; the entities of the spaces live in the ENTITIES section.
  std::vector<ObjectId> blockIds;  // per block of the BLOCKS section; 0 when not loaded
  if (const dxf::Section* blocks = doc.FindSection("BLOCKS")) {
    for (std::size_t bi = 0; bi < blocks->blocks.size(); ++bi) {
      const dxf::Block& block = blocks->blocks[bi];
      const std::string name = block.Name();
      // The handle comes from the BLOCK_RECORD entry of the same name, or from the BLOCK record
      // when there is no such entry.
      const dxf::Entity* record = doc.FindTableRecord("BLOCK_RECORD", name);
      const std::string handle = record ? record->Handle() : block.begin.Handle();
      BlockRecord* target = nullptr;
      bool space = true;
      // Space blocks map onto the drawing's existing spaces and keep 0 in blockIds, because their
      // entities are read from ENTITIES. An empty or already-used name gets no target, and its
      // entities stay only in the file.
      if (IsModelSpaceName(name)) {
        target = d.FindBlock(d.ModelSpaceId());
      } else if (IsPaperSpaceName(name)) {
        target = d.FindBlock(d.PaperSpaceId());
      } else if (!name.empty() && !d.FindBlock(name)) {
        target = &d.AddBlock(name, dxf::AsBlock(block).basePoint);
        space = false;
      }
      // blockIds runs parallel to blocks->blocks, so every block adds one entry, skipped ones
      // included.
      blockIds.push_back(target && !space ? target->id : 0);
      // A second block mapping onto a target that is already linked, such as a second model-space
      // spelling, leaves the first link in place.
      if (!target || source->blocks.count(target->id))
        continue;
      target->handle = handle;
      source->blocks[target->id] = static_cast<int>(bi);
    }
    for (std::size_t bi = 0; bi < blocks->blocks.size(); ++bi) {
      if (blockIds[bi] == 0)
        continue;
      const auto& records = blocks->blocks[bi].entities;
      // RecordSpan steps over the records that belong to one entity. The max with 1 ensures
      // progress when it returns 0.
      for (std::size_t i = 0; i < records.size();
           i += std::max<std::size_t>(1, dxf::RecordSpan(records, i)))
        LoadRecord(d, source, records, i, static_cast<int>(bi), blockIds[bi]);
    }
  }

  if (const dxf::Section* entities = doc.FindSection("ENTITIES")) {
    const auto& records = entities->records;
    for (std::size_t i = 0; i < records.size();
         i += std::max<std::size_t>(1, dxf::RecordSpan(records, i))) {
      // This is the same owner rule Writer::OwnerOf applies when saving, so an unmoved entity is
      // recognised there.
      const ObjectId owner = dxf::InPaperSpace(records[i]) ? d.PaperSpaceId() : d.ModelSpaceId();
      LoadRecord(d, source, records, i, -1, owner);
    }
  }

  d.vars = ReadVariables(doc);
  d.loadedSource = std::move(source);
  return d;
}

Drawing ReadDrawingFile(const std::string& path, const dxf::ReadOptions& options) {
  return LoadDrawing(dxf::ReadFile(path, options));
}

Drawing ReadDrawingFile(const std::string& path, const dxf::ReadOptions& options,
                        dxf::Repairs& repairs) {
  // This overload also hands `repairs` to ReadFile. Loading itself is the same for both.
  return LoadDrawing(dxf::ReadFile(path, options, repairs));
}

}  // namespace trivane::host
