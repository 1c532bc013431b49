#pragma once
// The program's devices as named instances. A kind of device is a factory that makes a device
// for an instance name; an instance is made by its kind's factory the first time its name is
// asked for and lives until it is discarded (or deleted by whoever holds it). A class with one
// instance per process answers its sharedInstance with the registry's instance of its own name,
// so a test that installs another factory for that name gets its own device there. Kinds with
// several instances (the rotators "Rotator1" to "Rotator3") share one factory, which reads the
// instance's number from its name.
//
// The device list is the names the application launches, re-enables, puts to sleep, wakes and
// quits, in the order they were added.
//
// Instances are made and discarded on the main thread; looking one up is safe from any thread.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "platform/ExternalDevice.h"

class ExternalDeviceRegistry {
public:
    using Factory = std::function<std::unique_ptr<ExternalDevice>(const QString& name)>;

    static ExternalDeviceRegistry& shared();

    // Installs the factory of a kind and answers the one it replaced (empty when none), so a
    // test that replaces a kind can put the real one back. An empty factory removes the kind.
    // Instances made already stay as they are.
    Factory setFactory(const QString& kind, Factory factory);
    // Installs the factory only when the kind has none.
    void provideFactory(const QString& kind, Factory factory);
    bool hasKind(const QString& kind) const;
    // The factory of the kind (empty when none), for making an unnamed object of it.
    Factory factory(const QString& kind) const;

    // The instance of the name, made by the kind's factory on the first ask; nothing when the
    // kind has no factory or its factory made nothing. A name keeps the kind it was made with.
    ExternalDevice* instance(const QString& name, const QString& kind);
    template <class T>
    T* instance(const QString& name, const QString& kind)
    {
        return checked<T>(instance(name, kind), name);
    }
    // The one instance of a class that is a kind of its own (the name is the kind); factory
    // makes a T and serves as the kind's factory unless another was installed.
    template <class T>
    T* sharedInstance(const QString& name, const Factory& factory)
    {
        if (ExternalDevice* made = existing(name))
            return checked<T>(made, name);
        provideFactory(name, factory);
        return checked<T>(instance(name, name), name);
    }

    // The instance of the name when it has been made; nothing otherwise.
    ExternalDevice* existing(const QString& name) const;
    QString nameOf(const ExternalDevice* device) const;
    QString kindOf(const QString& name) const;
    // Every instance's name, in the order they were made.
    QStringList instanceNames() const;
    // Deletes the instance; the next ask makes a new one.
    void discard(const QString& name);

    // The device list. The factory, when given, is installed for the kind unless it has one.
    void addToDeviceList(const QString& name, const QString& kind, const Factory& factory = {});
    QStringList deviceListNames() const;
    // The devices of the list in order, each made when it has not been yet.
    QList<ExternalDevice*> makeDeviceList();
    void clearDeviceList();

private:
    friend class ExternalDevice;
    ExternalDeviceRegistry() = default;
    void forget(const ExternalDevice* device);
    [[noreturn]] static void wrongClass(const QString& name, const char* expected);
    template <class T>
    static T* checked(ExternalDevice* device, const QString& name)
    {
        if (!device)
            return nullptr;
        T* typed = dynamic_cast<T*>(device);
        if (!typed)
            wrongClass(name, typeid(T).name());
        return typed;
    }

    struct Instance {
        QString kind;
        ExternalDevice* device = nullptr; // owned unless its holder deletes it
    };
    mutable std::recursive_mutex m_mutex;
    QHash<QString, Factory> m_factories;
    QHash<QString, Instance> m_instances;
    QStringList m_order;
    QHash<const ExternalDevice*, QString> m_names;
    QStringList m_making; // names whose factory is running
    QList<std::pair<QString, QString>> m_deviceList; // name, kind
};
