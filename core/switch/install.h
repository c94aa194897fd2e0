// The switch itself: the chosen version's client, then its dedicated server,
// written into a game folder, all or nothing, one switch of a folder at a
// time. The folder is given: choosing or finding it is the first start's
// business (folder/first_start.h).
#pragma once

#include <string>

namespace kestrune {

class Prompts;
class SwitchWaits;

// Writes the chosen version's pair into folder and returns the success text
// (with the backups' names, when unknown files were kept). A file that
// already holds the chosen version is not written again; with both in place
// nothing is written at all. All or nothing: a file that cannot be replaced
// fails the switch before anything is written; every wait is over before
// the first file changes, and a client replaced before the server failed is
// put back at once (HalfSwitch when even that fails). A rename reported as
// failed counts as done when the renamed file's handle bears the target's
// name, or else when the target holds the new bytes; a client whose rename
// can be told neither done nor not counts as changed (HalfSwitch). One switch
// at a time per folder (FolderLock), taken once a change is needed, the
// files then looked at again under it, and let go before it returns. Every
// file is named from the folder's long-path form (OpenFolder); the texts
// show the path as the player knows it.
// Its waits (a held file, another switch of the folder) go through waits,
// which tell what is awaited and may cancel the switch before its first
// change, in a wait or between two steps of the preparation (SwitchCancelled,
// the folder as it was). Its thread meets no system box meanwhile (no "insert
// a disk"): such a failure fails the switch. A failure after which what the
// switch made beside the files is seen still there names it after its text
// (texts::leftFiles).
std::wstring switchVersion(bool isVersionA, const std::wstring& folder, SwitchWaits& waits);

// The same, run through prompts (Prompts::runSwitch: the window keeps
// answering meanwhile), then the success text shown through prompts, once
// the folder's lock is let go.
void installVersion(bool isVersionA, const std::wstring& folder, Prompts& prompts);

namespace seams {
// Called between the client's rename and the server's: the tests take the
// server (and the new client) there.
extern void (*betweenRenames)();
// Called between two steps of the preparation, before the cancel is looked
// at: the tests cancel there.
extern void (*betweenPreparationSteps)();
}  // namespace seams

}  // namespace kestrune
