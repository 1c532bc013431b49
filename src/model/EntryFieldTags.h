#pragma once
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

// The name the contest rules use for the same tags.
namespace EntryField = EntryTags;
