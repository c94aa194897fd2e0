// The game executables carried as RT_RCDATA resources of our own .exe.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

// A read-only view of one payload, straight in the mapped image: no copy.
class Payload {
public:
    // Looks the name up without regard to case (ET_a finds ET_A); throws
    // "Ressource ET_a non trouvée", with the name as asked, when missing.
    static Payload open(std::wstring_view name);

    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    Payload(Payload&& other) noexcept;
    Payload& operator=(Payload&&) = delete;
    ~Payload();

    std::span<const std::byte> bytes() const noexcept { return bytes_; }

private:
    Payload(HGLOBAL resource, std::span<const std::byte> bytes) noexcept
        : resource_(resource), bytes_(bytes) {}

    HGLOBAL resource_ = nullptr;
    std::span<const std::byte> bytes_;
};

}  // namespace kestrune
