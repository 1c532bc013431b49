#pragma once

// Where the components of the program join the start-up and quit sequences of the application
// object. Each component adds its lines to connectAll(), for example
//     AppController::setVersionSource("Countries", [] { return ...country file version...; });
//     AppController::setHook("sharedPartials", [](const QVariantMap&) { ...load the database...; });
// The program entry calls it once, after creating the application object and before the
// launch sequence; the start-up tests call it too, so they run what the program runs.
namespace ProgramComponents {
void connectAll();
} // namespace ProgramComponents
