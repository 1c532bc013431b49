#pragma once
// A choice of an existing folder to write into, asked through the alert presenter: an open
// choice whose one allowed suffix is "/", which no file name can end in. The widget presenter
// shows a folder chooser for it; presenters that answer from a list answer it like any other.
#include "platform/AlertPresenter.h"

namespace FolderChoice {
inline FileChoice make(const QString& title, const QString& proposedName = {})
{
    FileChoice choice;
    choice.kind = FileChoice::Kind::Open;
    choice.title = title;
    choice.proposedName = proposedName;
    choice.allowedSuffixes = {QStringLiteral("/")};
    return choice;
}
inline bool isFolderChoice(const FileChoice& choice)
{
    return choice.kind == FileChoice::Kind::Open && choice.allowedSuffixes == QStringList{QStringLiteral("/")};
}
} // namespace FolderChoice
