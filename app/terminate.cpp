// libstdc++'s default terminate handler demangles the type of the exception
// it reports, which links the whole C++ demangler into the program (about a
// fifth of its code). Every failure is caught at the window procedure, so
// terminate only ever means a bug: end at once, as the default would.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
}  // namespace __gnu_cxx
