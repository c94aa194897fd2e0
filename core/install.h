#pragma once

namespace kestrune {

class Prompts;

// Writes the chosen version's client, then its dedicated server, into the
// game folder and confirms. A file that already holds the chosen version is
// not written again; with both in place nothing is written at all. With no
// folder known yet it offers the game found where its installer put it and
// installs there on Yes; else it asks for a folder and installs nothing. All or
// nothing: a file that cannot be replaced fails the switch before anything
// is written, and a client replaced before the server failed is put back
// (HalfSwitch when even that fails). One switch at a time per folder
// (FolderLock); boxes are shown once it has let go.
// True when the version was installed, false when a folder was asked for.
bool installVersion(bool isVersionA, Prompts& prompts);

namespace seams {
// Called between the client's rename and the server's: the tests take the
// server (and the new client) there.
extern void (*betweenRenames)();
}  // namespace seams

}  // namespace kestrune
