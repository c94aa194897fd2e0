// Every text the user can read, in one place. They are the program's own
// French texts, kept exactly as players know them, spelling included.
#pragma once

#include "long_path.h"
#include "strings.h"

#include <span>
#include <string>
#include <string_view>

namespace kestrune::texts {

// Window
inline constexpr wchar_t kFormCaption[] = L"kestrune (By zorvak)";
inline constexpr wchar_t kLabelOld[] = L"La vieille version:";
inline constexpr wchar_t kLabelNew[] = L"La nouvelle version:";
inline constexpr wchar_t kButtonVersionA[] = L"Version A";
inline constexpr wchar_t kButtonVersionB[] = L"Version B";
// The same, when the game folder holds that version.
inline constexpr wchar_t kButtonVersionAInstalled[] = L"Version A\r\n(installée)";
inline constexpr wchar_t kButtonVersionBInstalled[] = L"Version B\r\n(installée)";
inline constexpr wchar_t kButtonConfigure[] = L"Configurer";
inline constexpr wchar_t kButtonHelp[] = L"?";

// Message boxes; the line breaks are bare carriage returns.
inline constexpr wchar_t kUsageHint[] =
    L"Tout d'abord il faut configurer le logiciel (clicker sur configurer)\r"
    L"Ensuite selectionner la version de votre choix en clickant dessus.";
inline constexpr wchar_t kChooseGameExe[] =
    L"Selectionner le fichier ET.exe le dans dossier de Wolfenstein\r\r"
    L"(Par defaut: C:\\Program Files\\Wolfenstein - Enemy Territory\\ET.exe)";
inline constexpr wchar_t kNotConfigured[] = L"Logiciel pas encore configurer!";
inline constexpr wchar_t kInstalledA[] = L"La version A (la vieille) a été charger avec succés";
inline constexpr wchar_t kInstalledB[] = L"La version B (la nouvelle) a été charger avec succés";

// Command line and the offer to retry as administrator.
inline constexpr wchar_t kBadCommandLine[] =
    L"Ligne de commande incorrecte (attendu : /A, /B ou /V, éventuellement /S, puis le dossier "
    L"du jeu entre guillemets)";
// "kestrune.exe /?": how to call the program, one form a line.
inline constexpr wchar_t kCommandLineUsage[] =
    L"kestrune.exe : la fenêtre.\r\n"
    L"kestrune.exe /A ou /B : installe cette version dans le dossier configuré.\r\n"
    L"kestrune.exe /B \"D:\\Jeux\\ET\" : installe cette version dans ce dossier.\r\n"
    L"kestrune.exe /V : indique la version installée.\r\n"
    L"Avec /S : ni fenêtre ni message ; la réussite sur la sortie standard, un échec sur "
    L"la sortie d'erreur.\r\n"
    L"Code de sortie : 0 réussi, 1 échec ou aucune version, 2 ligne de commande incorrecte, "
    L"3 pas configuré, 4 droits d'administrateur nécessaires, 5 fichier utilisé, "
    L"6 changement inachevé.";
// "kestrune.exe /V": the answer in a box...
inline constexpr wchar_t kInstalledVersionA[] = L"Version installée : A (la vieille)";
inline constexpr wchar_t kInstalledVersionB[] = L"Version installée : B (la nouvelle)";
inline constexpr wchar_t kNoVersionInstalled[] =
    L"Aucune des deux versions n'est installée dans ce dossier.";
// ... and with "/S", the one word a script compares.
inline constexpr wchar_t kSilentVersionA[] = L"A";
inline constexpr wchar_t kSilentVersionB[] = L"B";
inline constexpr wchar_t kSilentNoVersion[] = L"aucune";
// A folder given on the command line that holds neither file of the game:
// a typo for the game's folder, an empty one, a drive root, one that does
// not exist.
inline std::wstring notGameFolder(std::wstring_view folder)
{
    return L"Le dossier « " + std::wstring(folder) +
           L" » ne contient ni ET.exe ni ETDED.exe : ce n'est pas le dossier du jeu.";
}
// The game found where its installer put it, on a first start.
inline std::wstring foundGame(std::wstring_view folder)
{
    return L"Le jeu a été trouvé dans « " + std::wstring(folder) + L" ». Utiliser ce dossier ?";
}

// The version buttons' and "Configurer"'s tool tip: where a click writes.
inline std::wstring gameFolderTip(std::wstring_view folder)
{
    return L"Dossier du jeu : " + (folder.empty() ? std::wstring(L"pas encore choisi")
                                                   : std::wstring(folder));
}

// The window's caption while a switch waits, once the wait has lasted a
// moment, in place of the form's: for a file another program holds
// "ET.exe utilisé, patientez...", for another switch of the same folder
// "Autre changement en cours...". Each is the wait's own words alone, short
// enough for the narrow window's title bar to show it whole.
inline std::wstring waitingForFileCaption(std::wstring_view fileName)
{
    return std::wstring(fileName) + L" utilisé, patientez...";
}
inline constexpr wchar_t kWaitingForOtherSwitchCaption[] = L"Autre changement en cours...";

// Shown by Windows beside the program's name when a logoff, a restart or a
// shutdown comes while the pair is mixed, for the moment the switch takes to
// make it whole again.
inline constexpr wchar_t kSessionEndWaits[] = L"Changement de version du jeu en cours, patientez...";
// "/S", on the standard error: the session ended while the switch had
// changed nothing yet, and it was cancelled.
inline constexpr wchar_t kCancelledBySessionEnd[] =
    L"Changement annulé : la session Windows se ferme, rien n'a été écrit";
// The same, when Windows asked the program to close while the session goes
// on (an installer, Windows Update: the Restart Manager).
inline constexpr wchar_t kCancelledByCloseApp[] =
    L"Changement annulé : Windows a demandé la fermeture de kestrune, rien n'a été écrit";

inline constexpr wchar_t kRetryAsAdministrator[] =
    L"Windows protège ce dossier. Réessayer en tant qu'administrateur ?";

// Names in a list, as the texts below give them: "a, b, c".
inline std::wstring listOf(std::span<const std::wstring> names)
{
    std::wstring text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? L", " : L"") + names[i];
    return text;
}

// After the success text, separated by "\r\r", when files the program does
// not carry were kept: the backups' file names, in installation order.
inline std::wstring keptFiles(std::span<const std::wstring> names)
{
    return (names.size() == 1 ? L"Ancien fichier conservé : " : L"Anciens fichiers conservés : ") +
           listOf(names);
}

// After a failure's text, separated by "\r\r", when what the switch made
// beside the files could not be removed (a folder that lets files be made
// and not removed, a program holding the file): the backups still there,
// named as keptFiles names them, then the temporary files left, which the
// next switch removes; either list may be empty, not both.
inline std::wstring leftFiles(std::span<const std::wstring> backups,
                              std::span<const std::wstring> temporaries)
{
    std::wstring text = backups.empty() ? L"" : keptFiles(backups);
    if (!temporaries.empty())
        text += (text.empty() ? L"" : L"\r\r") +
                std::wstring(temporaries.size() == 1 ? L"Fichier temporaire laissé : "
                                                     : L"Fichiers temporaires laissés : ") +
                listOf(temporaries);
    return text;
}

// The client was replaced, the server could not be, and the client could not
// be put back: the failure, then what the folder now holds and what to do,
// then where the player's own client is, if it was kept.
inline constexpr wchar_t kHalfSwitchWarning[] =
    L"Attention : ET.exe et ETDED.exe ne sont plus de la même version. Relancez la version "
    L"voulue quand le fichier sera libre.";
inline std::wstring halfSwitch(const std::wstring& failure, std::span<const std::wstring> kept)
{
    std::wstring text = withFullStop(failure) + L"\r\r" + kHalfSwitchWarning;
    if (!kept.empty())
        text += L"\r\r" + keptFiles(kept);
    return text;
}

// File-open dialog filter: pairs of description and pattern.
inline constexpr wchar_t kOpenFilter[] = L"ET.exe\0ET.exe\0Tout les fichiers\0*\0";

// Failures
inline constexpr wchar_t kOutOfMemory[] = L"Mémoire insuffisante";
inline constexpr wchar_t kWriteError[] = L"Erreur d'écriture dans le flux";

inline std::wstring unknownSystemError(unsigned long code)
{
    return L"Erreur système " + toDecimal(code);
}

inline std::wstring resourceNotFound(std::wstring_view name)
{
    return L"Ressource " + std::wstring(name) + L" non trouvée";
}

inline std::wstring cannotCreateFile(std::wstring_view fullPath, std::wstring_view systemText)
{
    return L"Impossible de créer le fichier \"" + withoutLongPathPrefix(fullPath) + L"\". " +
           std::wstring(systemText);
}

// Another switch of the same folder outlasted the wait for it.
inline constexpr wchar_t kOtherSwitchRunning[] =
    L"Un autre changement de version est en cours dans ce dossier : réessayez dans un instant.";

// ET.exe or ETDED.exe of the game folder is a folder: nothing to keep or
// replace, and no right or wait would change that.
inline std::wstring targetIsAFolder(std::wstring_view fullPath)
{
    return L"« " + withoutLongPathPrefix(fullPath) +
           L" » est un dossier et non le programme du jeu : rien n'a été écrit.";
}

inline std::wstring registrySetFailed(std::wstring_view valueName)
{
    return L"Echec à la définition des données pour '" + std::wstring(valueName) + L"'";
}

inline std::wstring registryGetFailed(std::wstring_view valueName)
{
    return L"Echec à l'obtention des données pour '" + std::wstring(valueName) + L"'";
}

inline std::wstring registryWrongType(std::wstring_view valueName)
{
    return L"Type de données incorrect pour '" + std::wstring(valueName) + L"'";
}

}  // namespace kestrune::texts
