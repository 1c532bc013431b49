#pragma once
// What kind of value a variant holds, as formatters and transformers take it.
#include <QMetaType>
#include <QVariant>

namespace VariantKinds {
// A number or a truth value (both read as numbers).
inline bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
} // namespace VariantKinds
