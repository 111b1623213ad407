#include "examserver/RunCount.h"

std::int32_t& runCount()
{
    thread_local std::int32_t count = 0;
    return count;
}
