// The game's executables carried in our own image: looked up without regard
// to the case of their names, a missing one named as it was asked for, and
// read where the image is mapped, never copied.
#include "error.h"
#include "support.h"
#include "switch/replace_file.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "versions/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kestrune::test {
namespace {

constexpr size_t kClientSize = 1286144;
constexpr size_t kServerSize = 581632;

TEST(PayloadTest, LookupIgnoresCaseOfTheBuiltNames)
{
    const std::pair<const wchar_t*, size_t> cases[] = {
        {L"ET_a", kClientSize},    {L"ET_A", kClientSize},    {L"et_b", kClientSize},
        {L"ETDED_a", kServerSize}, {L"etded_B", kServerSize},
    };
    for (const auto& [name, size] : cases)
        EXPECT_EQ(Payload::open(name).bytes().size(), size) << narrow(name);

    // Each release is its own file.
    EXPECT_NE(payloadBytes(L"ET_a"), payloadBytes(L"ET_b"));
    EXPECT_NE(payloadBytes(L"ETDED_a"), payloadBytes(L"ETDED_b"));
}

TEST(PayloadTest, MissingPayloadIsNamedAsAskedFor)
{
    for (const std::wstring name : {L"ETDED_c", L"ET_", L"et"})
        EXPECT_EQ(failureOf([&] { Payload::open(name); }), L"Ressource " + name + L" non trouvée");
}

TEST(PayloadTest, ViewPointsIntoTheImageWithoutCopying)
{
    const Payload payload = Payload::open(L"ET_a");
    const auto* image = reinterpret_cast<const std::byte*>(::GetModuleHandleW(nullptr));
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_NE(::VirtualQuery(payload.bytes().data(), &region, sizeof region), 0u);
    EXPECT_EQ(region.AllocationBase, image);
    EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_IMAGE));
}

}  // namespace
}  // namespace kestrune::test
