// The US county adjacency file from arbitrary bytes (UTF-8 or Latin-1, as the file is read),
// then the county-line search through its first counties. Properties: every line holds its
// county and one to four of the county's neighbours that all touch one another (each in the
// other's list), and no line comes twice.
#include <QByteArray>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "contest/regions/AdjacentCounties.h"
#include "contest/regions/RegionDataFile.h"
#include "support/FuzzEnvironment.h"

namespace {
// y is in x's neighbour list.
bool lists(const AdjacentCounties& a, const AdjacentCountyInfo& x, const AdjacentCountyInfo& y)
{
    for (const AdjacentCountyPtr& n : a.neighbours(x))
        if (*n == y)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The program's county tables of a few states (those of the seeds and of the first part of
    // the public file) and none of the others: every input builds its own county index, and
    // three thousand counties per input would make the search slow, not the reader surer.
    static const CountyTableRegistry registry = [] {
        CountyTableRegistry r = CountyTableRegistry::standard();
        static const RegionTable none;
        r.tableForState = [all = r.tableForState](const QString& code, const QString& name) -> const RegionTable* {
            static const QStringList kept = {QStringLiteral("AL"), QStringLiteral("AK"), QStringLiteral("LA"),
                                             QStringLiteral("NM"), QStringLiteral("VA")};
            return kept.contains(code) ? all(code, name) : &none;
        };
        r.seventhCallArea = nullptr; // their counties lie in the states left out
        r.newEngland = nullptr;
        return r;
    }();
    const QString text =
        RegionDataFile::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const AdjacentCounties counties(registry, text);
    int searched = 0;
    for (auto it = counties.countyMap().cbegin(); it != counties.countyMap().cend() && searched < 8; ++it) {
        ++searched;
        const auto county = std::make_shared<const AdjacentCountyInfo>(it.key());
        const QList<CountyLine> lines = counties.adjacentCountiesToCounty(county, {});
        QSet<QString> seen;
        for (const CountyLine& line : lines) {
            FUZZ_CHECK(line.size() >= 2 && line.size() <= AdjacentCounties::kLargestCountyLine,
                       QStringLiteral("a county line of %1 counties").arg(line.size()));
            QString key;
            bool holdsCounty = false;
            for (const AdjacentCountyPtr& c : line) {
                key += c->description() + u'|';
                holdsCounty = holdsCounty || *c == *county;
            }
            FUZZ_CHECK(holdsCounty, QStringLiteral("a line without its county: ") + key);
            FUZZ_CHECK(!seen.contains(key), QStringLiteral("a line twice: ") + key);
            seen.insert(key);
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (*line[i] == *county) {
                    continue;
                }
                FUZZ_CHECK(lists(counties, *county, *line[i]),
                           QStringLiteral("a line member the county does not list: ") + key);
                for (qsizetype j = i + 1; j < line.size(); ++j)
                    FUZZ_CHECK(*line[j] == *county || (lists(counties, *line[i], *line[j]) &&
                                                       lists(counties, *line[j], *line[i])),
                               QStringLiteral("counties of a line that do not touch: ") + key);
            }
        }
    }
    FuzzEnvironment::settle();
    return 0;
}
