// ARC: a centre and a radius as CIRCLE has them, and the start and end angles, anticlockwise
// about the extrusion. From R13 on the angles stand in a second subclass, AcDbArc, after the
// circle's groups.
#pragma once

#include "dxf/entities/entity_kind.h"
#include "dxf/entities/groups.h"
#include "dxf/model.h"

namespace trivane::dxf::entities {

inline const Kind<ArcData> kArc{
    "ARC",
    "AcDbCircle",
    {39, 10, 20, 30, 40, 210, 220, 230},
    {
        {10, &ArcData::center},
        {40, &ArcData::radius},
    },
};

inline const Subclass kArcSecond{"AcDbArc", 0, {50, 51}};

inline void ReadAngles(const Entity& e, ArcData& d) {
  d.startDegrees = GetDouble(e, 50, 0.0);
  d.endDegrees = GetDouble(e, 51, 360.0);
}

inline void UpdateAngles(Entity& e, const ArcData& d) {
  const Subclass sub = HasMarkers(e) ? kArcSecond : SubclassOf(kArc);
  SetDouble(e, sub, 50, d.startDegrees);
  SetDouble(e, sub, 51, d.endDegrees);
}

inline void PushAngles(const ArcData& d, bool markers, Tags& tags) {
  if (markers)
    tags.push_back(Tag{100, std::string(kArcSecond.marker)});
  tags.push_back(DoubleTag(50, d.startDegrees));
  tags.push_back(DoubleTag(51, d.endDegrees));
}

}  // namespace trivane::dxf::entities
