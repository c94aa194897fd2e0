// The conversation that gives the program its game folder: the configuration
// behind "Configurer", and, when a version is asked for before any folder is
// known, the game found where its installer put it or else that
// configuration. It stands above the stored folder and the game finder, and
// asks the player through Prompts.
#pragma once

namespace kestrune {

class Prompts;

// Asks the user for the game's ET.exe and remembers its folder. The dialog
// starts in the stored folder, else where the game was found. A cancelled
// dialog changes nothing; a failed registry write leaves GameFolder as it was.
void configureGameFolder(Prompts& prompts);

// With no folder stored: when the game is found, asks whether to use its
// folder; on Yes stores it as "Configurer" does (same failures) and makes it
// GameFolder. True when it did.
bool adoptFoundGame(Prompts& prompts);

// Before a version is installed: true when GameFolder is known, or the game
// was found and accepted (then stored). Otherwise says the program is not
// configured and runs the configuration: false, and nothing is to be
// installed in this call, whatever the dialog's outcome.
bool haveGameFolder(Prompts& prompts);

// The same conversation for a version asked for on the command line, where
// nobody is left to ask again: the file chosen in the configuration counts
// too. True when GameFolder is known at its end (and stored); false only when
// the configuration was cancelled.
bool haveOrChooseGameFolder(Prompts& prompts);

}  // namespace kestrune
