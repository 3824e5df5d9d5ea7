#pragma once
// What the tests see of a value's representation.
#include "platform/rtl/Variant.h"
#include <QtGlobal>

namespace dpxtest {

// Whether v is a text whose characters are kept in the value itself (a short text) rather
// than on the heap.
inline bool IsShortText(const Variant& v)
{
    if (v.Type() != VarType::String) return false;
    const auto at = reinterpret_cast<quintptr>(v.AsStringView().data());
    return at >= reinterpret_cast<quintptr>(&v) && at < reinterpret_cast<quintptr>(&v + 1);
}

} // namespace dpxtest
