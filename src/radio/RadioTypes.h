#pragma once
#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

class Radio;
class RadioDelegate;

// The radio-type table: each type name the operator can choose, the driver class that
// serves it, and the maker group of the type menu.
namespace RadioTypes {
enum class Driver {
    RgoOne,
    Tx500,
    Flex,
    ElecraftK2,
    ElecraftK3,
    ElecraftK4Serial,
    ElecraftK4Tcp,
    ElecraftKX3,
    ICOM,
    KenwoodGeneric,
    Phantom,
    TenTecOmni6,
    TenTecOmni7,
    TenTecEagle,
    YaesuFT100,
    YaesuFT1000,
    YaesuFT1000MP,
    YaesuFT1200,
    YaesuFT2000,
    YaesuFTDX101MP,
    YaesuFTDX3000,
    YaesuFTDX3000NoDVR,
    YaesuFTDX5000,
    YaesuFT817,
    YaesuFT450,
    Yaesu710,
    YaesuFT847,
    YaesuFT897,
    YaesuFT891,
    YaesuFT950,
    YaesuFT991,
};

struct Entry {
    QString name;
    Driver driver;
    QString maker; // the type menu's group
};

// The type of the radio without hardware, which stands in when no other type can be used.
inline QString phantomTypeName()
{
    return QStringLiteral("Phantom");
}

// The table in type-menu order: maker by maker, each maker's types in menu order.
const QList<Entry>& table();
// Known names, sorted case-insensitively, without repeats.
QStringList radioTypesArray();
bool isKnown(const QString& name);
Driver driverFor(const QString& name); // Phantom for an unknown name

struct MenuGroup {
    QString title;
    QStringList leaves;
};
// The type menu: maker groups with their leaves in menu order.
const QList<MenuGroup>& menuGroups();

// A serial driver's constructor (type name, port key, radio number, delegate).
using SerialFactory = std::function<Radio*(const QString&, const QString&, int, RadioDelegate*)>;
// Drivers built elsewhere register here; a type without one gets an UnavailableRadio.
void registerSerialDriver(Driver driver, SerialFactory factory);
SerialFactory serialFactory(Driver driver);
} // namespace RadioTypes
