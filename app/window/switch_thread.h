// The switch started from the window, run on a thread of its own while the
// window's thread goes on dispatching messages: a window that reads none for
// 5 s is drawn as "not responding", and Windows then offers to end it, which
// could be between the two renames. The switch's own waits stay plain waits.
// The window's thread also hears the session's end meanwhile, and gives
// Windows the reason to wait on its window (session/session_end.h).
#pragma once

#include "prompts.h"
#include "switch/switch_waits.h"

#include <windows.h>

#include <string>

namespace kestrune {

// Runs run with waits on a new thread and returns once it has ended, having
// dispatched this thread's messages meanwhile: its text, or its failure (or
// SwitchCancelled) thrown again here. window: this thread's top-level window
// that gives Windows the reason to wait meanwhile (the main window, or the
// application's where there is none).
std::wstring runBesideTheWindow(const Prompts::SwitchRun& run, SwitchWaits& waits, HWND window);

}  // namespace kestrune
