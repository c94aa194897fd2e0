// What the tests of the offer to retry as administrator share: every seam of
// app/administrator/ given back, once a test has ended, as it was before it
// began, whichever of them the test replaced.
#pragma once

#include "administrator/elevation.h"
#include "administrator/network_folder.h"
#include "administrator/offer_parameters.h"
#include "administrator/retry_as_administrator.h"

namespace kestrune::test {

// A fixture's member: made before its SetUp replaces a seam, gone after its
// TearDown.
class AdministratorSeams {
public:
    AdministratorSeams() = default;
    AdministratorSeams(const AdministratorSeams&) = delete;
    AdministratorSeams& operator=(const AdministratorSeams&) = delete;
    ~AdministratorSeams()
    {
        seams::installVersion = installVersion_;
        seams::isElevated = isElevated_;
        seams::runElevatedCopy = runElevatedCopy_;
        seams::shellExecuteEx = shellExecuteEx_;
        seams::driveType = driveType_;
        seams::finalPathName = finalPathName_;
    }

private:
    decltype(seams::installVersion) installVersion_ = seams::installVersion;
    decltype(seams::isElevated) isElevated_ = seams::isElevated;
    decltype(seams::runElevatedCopy) runElevatedCopy_ = seams::runElevatedCopy;
    seams::ShellExecuteExFunction shellExecuteEx_ = seams::shellExecuteEx;
    seams::DriveTypeFunction driveType_ = seams::driveType;
    seams::FinalPathNameFunction finalPathName_ = seams::finalPathName;
};

}  // namespace kestrune::test
