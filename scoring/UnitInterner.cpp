#include "scoring/UnitInterner.h"

#include "scoring/Big5Units.h"

namespace scoring {

namespace {
constexpr unsigned kFirstCode = big5::kUnitLead << 8;
constexpr unsigned kCodeCount = 0x10000 - kFirstCode;
} // namespace

UnitInterner::UnitInterner()
    : characterIds_(kCodeCount, -1)
{ }

std::int32_t UnitInterner::idOf(std::string_view unit)
{
    if (unit.size() == 2 && big5::byteAt(unit, 0) >= big5::kUnitLead) {
        std::int32_t& id = characterIds_[(big5::byteAt(unit, 0) << 8 | big5::byteAt(unit, 1)) - kFirstCode];
        if (id < 0)
            id = count_++;
        return id;
    }
    const auto [it, inserted] = otherIds_.try_emplace(unit, count_);
    if (inserted)
        ++count_;
    return it->second;
}

} // namespace scoring
