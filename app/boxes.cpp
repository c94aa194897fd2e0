/*
 * Picks a failure's text by its dynamic type, falling back to what() widened one char at a time,
 * without any code page conversion.
 */
#include "boxes.h"

#include "error.h"
#include "texts.h"

#include <new>

namespace kestrune {

std::wstring Boxes::failureText(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const Error*>(&failure))
        return error->message();
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return texts::kOutOfMemory;
    const std::string what = failure.what();
    return std::wstring(what.begin(), what.end());
}

}  // namespace kestrune
