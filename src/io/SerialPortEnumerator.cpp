/*
 * Joins two views of the same hardware: the links in a by-id folder, resolved to the device files
 * they lead to, and Qt's port list, whose entries take a link's name and path where one matches.
 */
#include "io/SerialPortEnumerator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

QtSerialPortEnumerator::QtSerialPortEnumerator(QString byIdFolder) : m_byIdFolder(std::move(byIdFolder)) {}

QList<SerialPortDescription> QtSerialPortEnumerator::availablePorts()
{
    // Device path -> stable by-id link.
    QHash<QString, QString> byId;
    const QDir dir(m_byIdFolder);
    for (const QFileInfo& link :
         dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = link.canonicalFilePath();
        // A dangling link resolves to an empty path and is skipped; of two links to one device the
        // first by name wins, which keeps the choice stable.
        if (!target.isEmpty() && !byId.contains(target))
            byId.insert(target, link.absoluteFilePath());
    }
    QList<SerialPortDescription> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString location = info.systemLocation();
        const QString canonical = QFileInfo(location).canonicalFilePath();
        const QString link = byId.value(canonical.isEmpty() ? location : canonical);
        if (!link.isEmpty())
            out.append({QFileInfo(link).fileName(), link});
        else
            out.append({info.portName(), location});
    }
    return out;
}
