// A file of the game folder that refuses to be opened for writing, renamed
// over or deleted: why, and waiting for the refusals that end by themselves.
//
// On Windows a virus scanner, a backup or sync agent, an indexer or an
// anti-cheat opens a freshly written executable for a moment; the running
// game or server keeps its own executable for as long as it runs; and NTFS
// checks rights before sharing, so in a protected folder a running game
// reads as "access denied" exactly as a want of rights does. The error code
// alone cannot tell them apart: what the file and the folder say can.
#pragma once

#include "switch/switch_waits.h"

#include <windows.h>

#include <string>

namespace kestrune {

enum class Refusal {
    Held,      // another program has it open for a moment: worth waiting for
    Running,   // the executable of a running program: in use until it ends
    ReadOnly,  // marked read-only: administrators are refused too
    Rights,    // the user may not write or delete it, or the folder lets nothing
               // there be removed: an administrator may
    Other,     // anything else (a missing folder, a full disk...)
};

// What was refused: opening the file for writing, or renaming over it or
// deleting it. A holder makes the first a sharing violation, so "access
// denied" there is rights; the second comes back as "access denied" for a
// holder and for rights alike.
enum class Refused { Open, Replace };

// Why the file at path refused the operation with this system error. Looks
// at the running processes only for the errors a running image gives.
Refusal whyRefused(const std::wstring& path, Refused operation, DWORD error);

// After the try numbered `tried` (1 for the first) on the file at path failed
// with error: pauses and returns when the file is only held and the pauses
// (growing, about 5 s in all) are not used up, the wait told to the switch's
// waits (switch_waits.h), which end it when the switch is cancelled; throws
// otherwise, reporting the file as reportedAs: FileInUse for a running
// program's image (at once) or a hold that outlasted the pauses, a plain Error for a read-only file,
// AccessDenied for rights, the system's text for the rest.
void waitOutRefusal(const std::wstring& path, Refused operation, DWORD error, int tried,
                    const std::wstring& reportedAs);

// What waitOutRefusal throws once its pauses are used up, at once: for a
// try that must not be repeated (the server's rename once the client has
// changed).
[[noreturn]] void throwRefusal(const std::wstring& path, Refused operation, DWORD error,
                               const std::wstring& reportedAs);

// Runs attempt (a rename over the file at path or its deletion: a callable
// returning 0 once done, else the system's error) until it is done, waiting
// out holds as above.
template <typename Attempt>
void retryWhileHeld(const std::wstring& path, const std::wstring& reportedAs, Attempt attempt)
{
    const EndOfTries ended;
    for (int tried = 1;; ++tried) {
        const DWORD error = attempt();
        if (error == 0)
            return;
        waitOutRefusal(path, Refused::Replace, error, tried, reportedAs);
    }
}

// "Impossible de créer le fichier ..." as a file in use: the switch can pass
// once the file is free, and no administrator would get further now.
[[noreturn]] void throwInUse(const std::wstring& reportedAs);

// The same for a file marked read-only: it refuses administrators too, so
// this is a plain Error and not an AccessDenied (no offer to retry as one).
[[noreturn]] void throwReadOnly(const std::wstring& reportedAs);

namespace seams {
// The pause between the tries on a file another program holds for a moment:
// the running switch's (SwitchWaits::pause); replaced by the tests to count
// the pauses or to end the hold.
using WaitBeforeRetryFunction = void (*)(DWORD milliseconds);
extern WaitBeforeRetryFunction waitBeforeRetry;
}  // namespace seams

}  // namespace kestrune
