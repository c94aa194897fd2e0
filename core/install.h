#pragma once

namespace kestrune {

class Prompts;

// Writes the chosen version's client, then its dedicated server, into the
// game folder and confirms. With no folder known yet it asks for one instead
// and installs nothing. Throws on the first failure; what was already written
// stays, and each file is either the new one or the old one, never a mix.
// True when the version was installed, false when a folder was asked for.
bool installVersion(bool isVersionA, Prompts& prompts);

}  // namespace kestrune
