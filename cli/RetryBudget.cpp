#include "cli/RetryBudget.h"

std::optional<int> CRetryBudget::Spend(RomBlockCode nCode) {
    int& nSpent = m_spent[nCode];
    if (nSpent >= m_nRetriesPerBlock) {
        return std::nullopt;
    }
    return ++nSpent;
}

int CRetryBudget::GetSpent(RomBlockCode nCode) const {
    const auto it = m_spent.find(nCode);
    return it == m_spent.end() ? 0 : it->second;
}
