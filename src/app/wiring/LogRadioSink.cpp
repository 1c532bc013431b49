#include "app/wiring/LogRadioSink.h"

#include <QObject>

#include "entry/LogDocumentController.h"
#include "entry/OperatingPosition.h"
#include "entry/OperatingPositionRadioSink.h"
#include "log/Log.h"

namespace {
void installSinkOf(Log* log)
{
    OperatingPosition* position = LogDocumentController::shared().positionForLog(log);
    OperatingPositionRadioSink::install(position ? &position->radioSink() : nullptr);
}
} // namespace

void LogRadioSink::installIntoProgram()
{
    LogDocumentController& documents = LogDocumentController::shared();
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&documents, &LogDocumentController::currentLogChanged, &documents, &installSinkOf);
    }
    installSinkOf(documents.currentLog());
    // The entry lines keep the radios the entry wiring gave them: the whole hub, commands
    // included (a typed frequency or band tunes the transmitting radio).
}
