#pragma once
#include <vector>

// The built-in rows of the contest catalogue, as literal data.
namespace ContestCatalogueRows {

struct Row {
    const char16_t* displayName;
    const char16_t* className;
    const char16_t* cabrilloName;  // nullptr: no Cabrillo contest name known
    const char16_t* reference;     // outside calendar reference, "-1" for none
    const char16_t* band;
    const char16_t* mode;
    const char16_t* group;
    const char16_t* webKinds;  // which sponsor addresses exist: R rules, U upload, E e-mail
    bool obsolete;
};

const std::vector<Row>& rows();
// QSO parties whose rules may be swapped for one another in an open log.
const std::vector<const char16_t*>& compatibleContestNames();

// Sponsor addresses known for a display name (https or mailto only); nullptr when not known.
struct WebAddresses {
    const char16_t* displayName;
    const char16_t* rules;
    const char16_t* upload;
    const char16_t* email;
};
const std::vector<WebAddresses>& webAddresses();

} // namespace ContestCatalogueRows
