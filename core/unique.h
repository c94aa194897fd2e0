// Move-only owners for the few Win32 handles the program holds, in the shape
// of WIL's unique_hkey / unique_hfile: copy deleted, get(), reset(), release();
// and the hold of an SRW lock for a scope, as WIL's srwlock gives it.
#pragma once

#include <windows.h>

#include <utility>

namespace kestrune {

// Traits: type, invalid() and close(); invalid() is a function because
// INVALID_HANDLE_VALUE is not a constant expression.
template <typename Traits>
class unique_any {
    using T = typename Traits::type;

public:
    unique_any() noexcept = default;
    explicit unique_any(T value) noexcept : value_(value) {}
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    T get() const noexcept { return value_; }
    T* put() noexcept
    {
        reset();
        return &value_;
    }
    explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

    void reset(T value = Traits::invalid()) noexcept
    {
        if (value_ != Traits::invalid())
            Traits::close(value_);
        value_ = value;
    }
    T release() noexcept { return std::exchange(value_, Traits::invalid()); }

private:
    T value_ = Traits::invalid();
};

namespace detail {
template <typename T, void (*Close)(T)>
struct null_traits {
    using type = T;
    static T invalid() noexcept { return nullptr; }
    static void close(T value) noexcept { Close(value); }
};
inline void close_handle(HANDLE h) noexcept { ::CloseHandle(h); }
inline void close_key(HKEY k) noexcept { ::RegCloseKey(k); }
inline void delete_font(HFONT f) noexcept { ::DeleteObject(f); }
inline void destroy_window(HWND w) noexcept { ::DestroyWindow(w); }
inline void free_library(HMODULE m) noexcept { ::FreeLibrary(m); }
inline void local_free(HLOCAL m) noexcept { ::LocalFree(m); }
inline void unhook(HHOOK h) noexcept { ::UnhookWindowsHookEx(h); }
inline void release_screen_dc(HDC dc) noexcept { ::ReleaseDC(nullptr, dc); }
struct file_traits {
    using type = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct find_traits {
    using type = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) noexcept { ::FindClose(h); }
};
}  // namespace detail

// CreateFileW reports failure with INVALID_HANDLE_VALUE, most other handle
// APIs with NULL: two owners, so neither is ever tested against the wrong one.
using unique_hfile = unique_any<detail::file_traits>;
using unique_handle = unique_any<detail::null_traits<HANDLE, detail::close_handle>>;
using unique_hkey = unique_any<detail::null_traits<HKEY, detail::close_key>>;
using unique_hfont = unique_any<detail::null_traits<HFONT, detail::delete_font>>;
using unique_hwnd = unique_any<detail::null_traits<HWND, detail::destroy_window>>;
using unique_hmodule = unique_any<detail::null_traits<HMODULE, detail::free_library>>;
// A FindFirstFileW search: INVALID_HANDLE_VALUE on failure, closed with FindClose.
using unique_hfind = unique_any<detail::find_traits>;
// A buffer the system allocated for us (FORMAT_MESSAGE_ALLOCATE_BUFFER).
using unique_hlocal = unique_any<detail::null_traits<HLOCAL, detail::local_free>>;
using unique_hhook = unique_any<detail::null_traits<HHOOK, detail::unhook>>;
// GetDC(nullptr): the screen's device context, given back with ReleaseDC.
using unique_screen_dc = unique_any<detail::null_traits<HDC, detail::release_screen_dc>>;

namespace detail {
struct srw_exclusive {
    static void acquire(SRWLOCK& lock) noexcept { ::AcquireSRWLockExclusive(&lock); }
    static void release(SRWLOCK& lock) noexcept { ::ReleaseSRWLockExclusive(&lock); }
};
struct srw_shared {
    static void acquire(SRWLOCK& lock) noexcept { ::AcquireSRWLockShared(&lock); }
    static void release(SRWLOCK& lock) noexcept { ::ReleaseSRWLockShared(&lock); }
};
}  // namespace detail

// An SRW lock held until the end of the scope.
template <typename Mode>
class srw_hold {
public:
    explicit srw_hold(SRWLOCK& lock) noexcept : lock_(lock) { Mode::acquire(lock_); }
    srw_hold(const srw_hold&) = delete;
    srw_hold& operator=(const srw_hold&) = delete;
    ~srw_hold() { Mode::release(lock_); }

private:
    SRWLOCK& lock_;
};
using srw_exclusive_hold = srw_hold<detail::srw_exclusive>;
using srw_shared_hold = srw_hold<detail::srw_shared>;

}  // namespace kestrune
