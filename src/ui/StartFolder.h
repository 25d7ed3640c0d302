#pragma once

#include <QString>

namespace ui {

// Where the first open dialog of a run shows its files: the folder the
// program was started in when that is one of the user's own, otherwise the
// user's Pictures. A shortcut or a file manager may start the program in its
// installed folder, at a drive's root, in the system's folder or in the home
// folder itself; the user must land among her photos, never among the
// program's own files.
class StartFolder {
public:
    struct Places {
        QString current;   // the process's current directory
        QString program;   // the folder the program runs from
        QString home;      // the user's home folder
        QString pictures;  // the user's Pictures, then Documents, as the system names them
        QString documents;
        QString system;  // the operating system's own folder, where it has one
    };

    // The places of this run, as the system gives them.
    static Places OfThisRun();
    // The folder the dialog opens in; an existing one as far as the places allow.
    static QString Choose(const Places& places);
};

}  // namespace ui
