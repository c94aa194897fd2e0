// What a switch waits for, told as it waits, and the way to stop it while it
// waits. A switch meets two kinds of wait: the pauses between tries on a file
// another program holds for a moment (refused_file.h), and the wait for
// another switch of the same folder (folder_lock.h). Both go through the
// SwitchWaits the switch was given: a watcher (the window, which shows it in
// its caption) hears what is awaited, and a cancel ends the wait at once,
// but only before the switch's first change, so that a cancel can never
// leave the pair mixed. The waits stay plain waits, on an event with a
// timeout: nothing here knows of windows.
//
// How long each wait lasts is set here, and nowhere else: the pauses between
// tries on a held file (about 5 s in all, taken by refused_file.cpp), the
// wait for another switch (10 s, its lock tried again every 50 ms,
// folder_lock.cpp, which the tests shorten through its seam), how long a
// wait lasts before the window says it (0.5 s, window/switch_look.cpp), and
// how long the first change is held back for the session's end to be told,
// once Windows asked whether it may end (session/session_end.h). The players'
// guide (docs/guide-joueur.md) promises the first two. The tests hold a
// file or the folder's lock for a switch to wait out for a brief while
// (kBriefHoldMs, tests/wait_bounds.h), which must stay beyond the third and
// under the first two:
// tests/end_to_end/switch_waits_gui_tests.cpp checks it at compile time.
#pragma once

#include "unique.h"

#include <windows.h>

#include <string>

namespace kestrune {

// The pauses between tries on a file another program holds for a moment:
// short at first, for the scanner that lets go at once; longer later, for
// the one that reads the whole 1.3 MB client. About 5 s in all.
inline constexpr DWORD kHoldPausesMs[] = {50, 100, 200, 400, 700, 1000, 1200, 1350};
// How long a switch waits for another switch of the same folder to end, and
// the pause between its tries at the folder's lock meanwhile.
inline constexpr DWORD kOtherSwitchWaitMs = 10000;
inline constexpr DWORD kOtherSwitchPollMs = 50;
// A wait is said (the window's caption) once it has lasted this long: the
// short pauses of a scanner that lets go at once would only make it flicker.
inline constexpr DWORD kAwaitedShownAfterMs = 500;
// Once Windows asked whether the session may end and was told yes, the
// first change waits at most this long for the session's end or its cancel
// (WM_ENDSESSION, which Windows sends at once unless a program holds the
// session and the player is asked): should neither come, the switch goes
// on, and a session that ends later finds it changing, held until the pair
// is whole.
inline constexpr DWORD kFirstChangeHeldAtMostMs = 60000;

// Thrown out of a switch that was cancelled before its first change:
// nothing was written, and nothing is left beside the files. Not a failure
// and no Error: there is nothing to tell, and no handler of failures may
// take it for one.
class SwitchCancelled {};

// What a switch waits for at the moment.
struct Awaited {
    enum class Kind { Nothing, File, OtherSwitch };
    Kind kind = Kind::Nothing;
    std::wstring fileName;  // the held file's name alone ("ET.exe"), for File
};

class SwitchWaits {
public:
    // Told, on the switch's own thread, each time what the switch waits for
    // changes (a wait begins, or ends); it reads awaited() when it likes.
    class Watcher {
    public:
        virtual void awaitedChanged() = 0;

    protected:
        ~Watcher() = default;
    };

    // Plain waits: nobody watches and nothing cancels.
    SwitchWaits() = default;
    // Waits that the watcher, if any, hears of and that cancel() can end.
    explicit SwitchWaits(Watcher* watcher);
    SwitchWaits(const SwitchWaits&) = delete;
    SwitchWaits& operator=(const SwitchWaits&) = delete;

    // From any thread: the switch stops at its current or next wait, at the
    // next step of its preparation, or before its first change, whichever
    // comes first, and removes what it prepared. Once the first change is
    // made, it runs to its end whatever is asked. True when the switch is
    // then sure to change nothing: no change is made nor under way (a
    // session that ends at once finds the folder as it was); false once a
    // try at the first change has begun.
    bool cancel() noexcept;
    // From any thread, when Windows asks whether the session may end: true
    // when the switch has changed nothing and no try at a change is under
    // way; its first change then waits (kFirstChangeHeldAtMostMs at most)
    // until cancel() or goOn() says whether the session ends. False, with
    // nothing asked of the switch, once a try at a change has begun: the
    // question itself never cancels.
    bool holdFirstChange() noexcept;
    // From any thread: the session goes on after all; a first change held
    // back goes ahead.
    void goOn() noexcept;
    // From any thread.
    Awaited awaited() const;
    // Whether the switch made its first change, from any thread.
    bool changedFiles() const noexcept;

    // The switch's side, on its own thread.

    // The tries on the file at path (refused, held by another program) go
    // on after a pause: until waitEnded(), the switch waits for that file.
    void waitingForFile(const std::wstring& path);
    // One pause between two tries: throws SwitchCancelled when cancelled
    // before the first change.
    void pause(DWORD milliseconds);
    // The folder's lock is held by another switch, and is tried again after
    // pauses: until waitEnded(), the switch waits for that switch.
    void waitingForOtherSwitch();
    // The tries on a file, or at the folder's lock, are over, however they
    // ended.
    void waitEnded();
    // Between two steps of the preparation: throws SwitchCancelled when
    // cancelled before the first change.
    void stopIfCancelled();
    // Called just before each try that may make the switch's first change
    // (a rename over a file of the pair): waits while the first change is
    // held back (holdFirstChange), then throws SwitchCancelled when a cancel
    // came first. Until endChange(), cancel() answers false: the try may
    // change the folder whatever is asked meanwhile.
    void beginChange();
    // The try is over; changed: a file of the pair changed (or may have), and
    // from here on cancels are not obeyed.
    void endChange(bool changed) noexcept;

    // The waits of the switch running on this thread, for the helpers it
    // calls (a file's look, a rename), which know nothing of the switch;
    // plain waits on a thread that runs none.
    static SwitchWaits& ofThisThread();

    // Makes these the waits of this thread while it lives (the switch's own
    // span); what was awaited is cleared at its end.
    class OnThisThread {
    public:
        explicit OnThisThread(SwitchWaits& waits);
        OnThisThread(const OnThisThread&) = delete;
        OnThisThread& operator=(const OnThisThread&) = delete;
        ~OnThisThread();

    private:
        SwitchWaits* previous_;
    };

private:
    void report(Awaited::Kind kind, std::wstring fileName);

    Watcher* watcher_ = nullptr;
    // Made only for waits that can be cancelled: a plain run asks nothing
    // more of the system than the waits themselves.
    unique_handle cancel_;
    // Set while the first change is not held back: beginChange() waits for
    // it, or for the cancel.
    unique_handle goOn_;
    // Whether a cancel was asked, the first change is held back, a try at a
    // change is under way, a change was made: read and set together, under
    // stateLock_, so that cancel(), holdFirstChange() and beginChange()
    // never both go ahead.
    mutable SRWLOCK stateLock_ = SRWLOCK_INIT;
    bool cancelAsked_ = false;
    bool held_ = false;
    bool changing_ = false;
    bool changed_ = false;
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    Awaited awaited_;
};

// Ends the wait for a file, if one began, when the tries on it end: put
// beside each loop of tries that may pause.
class EndOfTries {
public:
    EndOfTries() = default;
    EndOfTries(const EndOfTries&) = delete;
    EndOfTries& operator=(const EndOfTries&) = delete;
    ~EndOfTries() { SwitchWaits::ofThisThread().waitEnded(); }
};

}  // namespace kestrune
