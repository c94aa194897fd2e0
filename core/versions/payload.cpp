#include "versions/payload.h"

#include "error.h"
#include "texts.h"

#include <string>
#include <utility>

namespace kestrune {

Payload Payload::open(std::wstring_view name)
{
    const std::wstring asked(name);
    // Module 0: our own executable. String resource names are stored in
    // upper case and the lookup upper-cases the name asked for.
    HRSRC info = ::FindResourceW(nullptr, asked.c_str(), RT_RCDATA);
    if (!info)
        throw Error(texts::resourceNotFound(asked));
    HGLOBAL resource = ::LoadResource(nullptr, info);
    const DWORD size = ::SizeofResource(nullptr, info);
    const void* data = resource ? ::LockResource(resource) : nullptr;
    if (!data)
        throw Error(texts::resourceNotFound(asked));
    return Payload(resource, {static_cast<const std::byte*>(data), size});
}

Payload::Payload(Payload&& other) noexcept
    : resource_(std::exchange(other.resource_, nullptr)), bytes_(std::exchange(other.bytes_, {}))
{
}

Payload::~Payload()
{
    // Both are no-ops for a module's own resources on Win32; kept so that a
    // view is released the way it was obtained.
    if (resource_) {
        UnlockResource(resource_);
        ::FreeResource(resource_);
    }
}

}  // namespace kestrune
