#pragma once
#include "model/Exchange.h"

// The entry-field tags: the numbers by which the contest rules, the entry lines and the logs
// name the fields of an exchange.
namespace EntryTags {
enum : int {
    Call = 0,
    Zone = 1,
    Info = 2,
    Serial = 3,
    Precedence = 4,
    Check = 5,
    Name = 6,
    Power = 7,
    ClubStatus = 8,
    ClubName = 9,
    SentReport = 10,
    ReceivedReport = 11,
    Grid = 12,
    Notes = 13,
    None = 99, // no field
};
} // namespace EntryTags

namespace EntryTags {
// The text a tag edits within one exchange (10 its report, 12 its grid); -1 for a tag without
// a text of its own.
inline int exchangeFieldForTag(int tag)
{
    switch (tag) {
    case Call: return Exchange::Call;
    case Zone: return Exchange::Zone;
    case Info: return Exchange::Info;
    case Serial: return Exchange::Serial;
    case Precedence: return Exchange::Precedence;
    case Check: return Exchange::Check;
    case Name: return Exchange::Name;
    case Power: return Exchange::Power;
    case ClubStatus: return Exchange::ClubStatus;
    case ClubName: return Exchange::ClubName;
    case SentReport: return Exchange::Report;
    case Grid: return Exchange::Grid;
    default: return -1;
    }
}
} // namespace EntryTags

// The name the contest rules use for the same tags.
namespace EntryField = EntryTags;
