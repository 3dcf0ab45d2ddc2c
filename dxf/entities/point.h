// POINT: a point entity (a surveyed point).
#pragma once

#include "dxf/entities/entity_kind.h"
#include "dxf/model.h"

namespace trivane::dxf::entities {

inline const Kind<PointData> kPoint{
    "POINT",
    "AcDbPoint",
    {10, 20, 30, 39, 210, 220, 230, 50},
    {
        {10, &PointData::position},
    },
};

}  // namespace trivane::dxf::entities
