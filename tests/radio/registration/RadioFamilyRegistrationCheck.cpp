// The radio families as the program has them. This program links the library that holds the
// type table and nothing that names a family: what it finds is what the program finds.
// Checks that the families of the family files are registered, that the simulated radio's
// family makes its radio, that the ICOM family builds the ICOM types and answers their
// transports, that the Elecraft, Kenwood-style, Yaesu, Ten-Tec and SmartSDR types have their
// drivers, and that the table still holds the 68 types in 7 maker groups.
#include <cstdio>
#include <QCoreApplication>

#include "radio/Radio.h"
#include "radio/RadioTypes.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    const auto check = [&](bool ok, const char* fault) {
        if (!ok) {
            ++failed;
            std::printf("FAILED: %s\n", fault);
        }
    };
    const QStringList names = RadioTypes::builtInFamilyNames();
    check(names.contains(QStringLiteral("Phantom")), "the Phantom family is not registered");
    check(bool(RadioTypes::factoryFor(RadioTypes::phantomTypeName())), "the Phantom type has no factory");
    if (const RadioTypes::Factory f = RadioTypes::factoryFor(RadioTypes::phantomTypeName())) {
        Radio* r = f(*RadioTypes::model(RadioTypes::phantomTypeName()),
                     RadioTypes::RadioSlot{RadioTypes::phantomTypeName(), QStringLiteral("Radio1PortName"), 0,
                                           nullptr, 0});
        check(r && r->radioTypeName() == RadioTypes::phantomTypeName(), "the Phantom factory made no Phantom");
        delete r;
    }
    int leaves = 0;
    for (const RadioTypes::MenuGroup& g : RadioTypes::menuGroups())
        leaves += int(g.leaves.size());
    check(leaves == 68, "the type menu does not hold 68 types");
    check(RadioTypes::menuGroups().size() == 7, "the type menu does not hold 7 groups");
    check(names.contains(QStringLiteral("ICOM")), "the ICOM family is not registered");
    check(names.contains(RadioTypes::unavailableFamilyName()), "the stand-in family is not registered");
    check(RadioTypes::isBuilt(QStringLiteral("IC-7300")), "the ICOM types have no builder");
    check(RadioTypes::transportsFor(QStringLiteral("IC-7300")).contains(QStringLiteral("serial")),
          "the ICOM family offers no transport");
    for (const char* type : {"K2", "K3", "K3 + P3", "K3 Remote", "K4 Serial", "K4 TCP", "KX3", "KX2"})
        check(RadioTypes::isBuilt(QString::fromLatin1(type)), "an Elecraft type has no driver");
    for (const char* type : {"TS-480", "TS-590S", "TS-790", "TS-850SAT", "TS-870", "TS-890S", "TS-950SDX", "TS-990",
                             "TS-2000", "RGO One", "TX-500"})
        check(RadioTypes::isBuilt(QString::fromLatin1(type)), "a Kenwood-style type has no driver");
    check(RadioTypes::isBuilt(QStringLiteral("SmartSDR")), "the SmartSDR type has no driver");
    for (const char* type : {"FT-100", "FT-817", "FT-818", "FT-847", "FT-857", "FT-897", "FT-1000D", "FT-1000MP",
                             "TenTec Omni VI", "TenTec Omni VII", "TenTec Eagle"})
        check(RadioTypes::isBuilt(QString::fromLatin1(type)), "a binary Yaesu or Ten-Tec type has no driver");
    std::printf("%d families registered, %d faults\n", int(names.size()), failed);
    return failed == 0 ? 0 : 1;
}
