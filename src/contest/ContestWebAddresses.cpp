/*
 * Supplies a fixed table that ties contest names to web addresses. Each row starts with the
 * contest's name, followed by its rules or information page and the address where logs are handed
 * in, with nullptr where there is none to give. The table is built once and handed out by
 * reference, so callers share the same rows and cannot change them.
 */
#include "contest/ContestCatalogueRows.h"

// Sponsor pages and submission addresses. Only addresses known to be the sponsors' own are
// listed; a row without an entry here simply has no such key. Every value is https or mailto.
namespace ContestCatalogueRows {

// The table is a function-local static, so it is built on the first call, with initialization that
// C++ makes thread-safe, and it lasts until the program ends. References and text pointers taken
// from it stay usable for that long.
const std::vector<WebAddresses>& webAddresses()
{
    // One upload address serves many rows, so a change here reaches all of them at once. It points
    // to a string literal, which lives as long as the program, and the rows copy just the pointer.
    static const char16_t* const arrlUpload = u"https://contest-log-submission.arrl.org/";
    // Variants of a contest, such as CW and SSB or inside and outside, have rows of their own even
    // when the addresses are the same, because the full name tells them apart. The last field is
    // nullptr in every row.
    static const std::vector<WebAddresses> table = {
        {u"ARRL 10 Meter Contest In DX", u"https://www.arrl.org/10-meter", arrlUpload, nullptr},
        {u"ARRL 10 Meter Contest In K/VE", u"https://www.arrl.org/10-meter", arrlUpload, nullptr},
        {u"ARRL 10 Meter Contest In XE", u"https://www.arrl.org/10-meter", arrlUpload, nullptr},
        {u"ARRL 160 Meter Contest", u"https://www.arrl.org/160-meter", arrlUpload, nullptr},
        {u"ARRL Field Day", u"https://www.arrl.org/field-day", nullptr, nullptr},
        {u"ARRL International DX Contest CW Inside", u"https://www.arrl.org/arrl-dx", arrlUpload, nullptr},
        {u"ARRL International DX Contest CW Outside", u"https://www.arrl.org/arrl-dx", arrlUpload, nullptr},
        {u"ARRL International DX Contest SSB Inside", u"https://www.arrl.org/arrl-dx", arrlUpload, nullptr},
        {u"ARRL International DX Contest SSB Outside", u"https://www.arrl.org/arrl-dx", arrlUpload, nullptr},
        {u"ARRL RTTY Roundup In K/VE", u"https://www.arrl.org/rtty-roundup", arrlUpload, nullptr},
        {u"ARRL RTTY Roundup Outside K/VE", u"https://www.arrl.org/rtty-roundup", arrlUpload, nullptr},
        {u"ARRL Rookie Roundup CW", u"https://www.arrl.org/rookie-roundup", arrlUpload, nullptr},
        {u"ARRL Rookie Roundup RTTY", u"https://www.arrl.org/rookie-roundup", arrlUpload, nullptr},
        {u"ARRL Rookie Roundup SSB", u"https://www.arrl.org/rookie-roundup", arrlUpload, nullptr},
        {u"ARRL Sweepstakes CW", u"https://www.arrl.org/sweepstakes", arrlUpload, nullptr},
        {u"ARRL Sweepstakes SSB", u"https://www.arrl.org/sweepstakes", arrlUpload, nullptr},
        {u"ARRL VHF January", u"https://www.arrl.org/january-vhf", arrlUpload, nullptr},
        {u"ARRL VHF June", u"https://www.arrl.org/june-vhf", arrlUpload, nullptr},
        {u"ARRL VHF September", u"https://www.arrl.org/september-vhf", arrlUpload, nullptr},
        {u"IARU HF Championship", u"https://www.arrl.org/iaru-hf-championship", arrlUpload, nullptr},
        {u"CQ 160m Contest CW", u"https://www.cq160.com/rules.htm", u"https://www.cq160.com/logcheck/", nullptr},
        {u"CQ 160m Contest SSB", u"https://www.cq160.com/rules.htm", u"https://www.cq160.com/logcheck/", nullptr},
        {u"CQ World Wide DX Contest CW", u"https://www.cqww.com/rules.htm", u"https://www.cqww.com/logcheck/",
         nullptr},
        {u"CQ World Wide DX Contest SSB", u"https://www.cqww.com/rules.htm", u"https://www.cqww.com/logcheck/",
         nullptr},
        {u"CQ World Wide DX Contest RTTY In K/VE", u"https://www.cqwwrtty.com/rules.htm",
         u"https://www.cqwwrtty.com/logcheck/", nullptr},
        {u"CQ World Wide DX Contest RTTY Outside K/VE", u"https://www.cqwwrtty.com/rules.htm",
         u"https://www.cqwwrtty.com/logcheck/", nullptr},
        {u"CQ World Wide WPX Contest CW", u"https://www.cqwpx.com/rules.htm", u"https://www.cqwpx.com/logcheck/",
         nullptr},
        {u"CQ World Wide WPX Contest SSB", u"https://www.cqwpx.com/rules.htm", u"https://www.cqwpx.com/logcheck/",
         nullptr},
        {u"CQ World Wide WPX RTTY Contest", u"https://www.cqwpxrtty.com/rules.htm", nullptr, nullptr},
        {u"CQ World Wide VHF Contest", u"https://www.cqww-vhf.com/rules.htm", nullptr, nullptr},
    };
    return table;
}

} // namespace ContestCatalogueRows
