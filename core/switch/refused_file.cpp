#include "switch/refused_file.h"

#include "error.h"
#include "switch/running_image.h"
#include "switch/switch_waits.h"
#include "texts.h"
#include "unique.h"

#include <iterator>

namespace kestrune {

namespace seams {
WaitBeforeRetryFunction waitBeforeRetry = [](DWORD milliseconds) {
    SwitchWaits::ofThisThread().pause(milliseconds);
};
}

namespace {

bool marksAHold(DWORD error)
{
    // A rename or a delete over a file that someone holds, or that is a
    // running image, comes back as "access denied"; an open that conflicts
    // with a holder's sharing as a sharing violation.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

}  // namespace

Refusal whyRefused(const std::wstring& path, Refused operation, DWORD error)
{
    if (!marksAHold(error))
        return Refusal::Other;
    if (isRunningImage(path))
        return Refusal::Running;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Refusal::ReadOnly;
    if (error != ERROR_ACCESS_DENIED)
        return Refusal::Held;
    if (operation == Refused::Open)
        return Refusal::Rights;
    // Access denied is a hold or a want of rights. Asking for nothing but
    // the right to delete it, shared with nobody, tells them apart: any
    // holder refuses it as a sharing violation, rights (on the file and the
    // folder alike) as access denied. Granted, nothing holds the file: what
    // refused is the folder (a list of rights, or a file system, that lets
    // files be made there and not removed), which no wait changes.
    const unique_hfile probe(::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (probe || ::GetLastError() == ERROR_ACCESS_DENIED)
        return Refusal::Rights;
    return Refusal::Held;
}

void throwInUse(const std::wstring& reportedAs)
{
    throw FileInUse(texts::cannotCreateFile(reportedAs, systemErrorText(ERROR_SHARING_VIOLATION)));
}

void throwReadOnly(const std::wstring& reportedAs)
{
    throw Error(texts::cannotCreateFile(reportedAs, systemErrorText(ERROR_ACCESS_DENIED)));
}

void waitOutRefusal(const std::wstring& path, Refused operation, DWORD error, int tried,
                    const std::wstring& reportedAs)
{
    switch (whyRefused(path, operation, error)) {
    case Refusal::Held:
        if (tried > static_cast<int>(std::size(kHoldPausesMs)))
            throwInUse(reportedAs);
        SwitchWaits::ofThisThread().waitingForFile(reportedAs);
        seams::waitBeforeRetry(kHoldPausesMs[tried - 1]);
        return;
    case Refusal::Running:
        throwInUse(reportedAs);
    case Refusal::ReadOnly:
        throwReadOnly(reportedAs);
    case Refusal::Rights:
        throw AccessDenied(texts::cannotCreateFile(reportedAs, systemErrorText(ERROR_ACCESS_DENIED)));
    case Refusal::Other:
        break;
    }
    throwCannotCreate(reportedAs, error);
}

void throwRefusal(const std::wstring& path, Refused operation, DWORD error,
                  const std::wstring& reportedAs)
{
    // Past the last pause waitOutRefusal throws for every refusal, a hold
    // as "in use"; it would return only for a hold.
    waitOutRefusal(path, operation, error, static_cast<int>(std::size(kHoldPausesMs)) + 1,
                   reportedAs);
    throwInUse(reportedAs);
}

}  // namespace kestrune
