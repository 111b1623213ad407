#include "examserver/RunCount.h"

std::int32_t& runCount()
{
    static std::int32_t count = 0;
    return count;
}
