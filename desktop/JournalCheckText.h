#pragma once
// Why the check of the kept blocks did not finish, in the desktop
// application's words (res/'s string table), for both its forms.

#include "dump/MachineCheck.h"

#include <string>

// The cause of a check that ended without a verdict; strPortCause is the
// port's own failure text, added when the port stopped. Empty for the ends
// that are not failures (the same machine, a differing block, a cancel).
std::string DescribeJournalCheckFailure(const CMachineCheckResult& result,
                                        const std::string& strPortCause);
