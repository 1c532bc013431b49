#pragma once
// Opens a web address or a file through the opener AppController::setUrlOpener installed,
// else in the desktop's default application (defined with the application actions).
#include <QUrl>

bool openUrlInDefaultApplication(const QUrl& url);
