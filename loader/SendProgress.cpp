#include "loader/SendProgress.h"

#include <algorithm>

int GetSendProgressPercent(int nTotalBytes, int nRemaining) {
    if (nTotalBytes <= 0) {
        return 100;
    }
    const long long nPercent =
        (static_cast<long long>(nTotalBytes) - nRemaining) * 100 / nTotalBytes;
    return static_cast<int>(std::clamp(nPercent, 0LL, 100LL));
}
