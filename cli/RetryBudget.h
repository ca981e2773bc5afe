#pragma once
// The retries of a receive command: how many times each block may be
// requested again after a failure, and how many it has used.

#include "rom/RomCatalog.h"

#include <map>
#include <optional>

class CRetryBudget {
public:
    explicit CRetryBudget(int nRetriesPerBlock) : m_nRetriesPerBlock(nRetriesPerBlock) {}

    // Takes one retry of the block's budget: its number (1 for the first), or
    // nothing when none is left.
    std::optional<int> Spend(RomBlockCode nCode);
    int GetSpent(RomBlockCode nCode) const;
    int GetRetriesPerBlock() const { return m_nRetriesPerBlock; }

private:
    int m_nRetriesPerBlock;
    std::map<RomBlockCode, int> m_spent;
};
