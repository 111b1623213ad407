#pragma once
// Globally unique identifiers of classes, interfaces and type libraries, their text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and the class look-up by ProgID.

#include "platform/automation/Types.h"

#include <QString>
#include <array>
#include <optional>

namespace platform {

struct GUID
{
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4 {};

    bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr GUID GUID_NULL {};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, hex digits any case).
std::optional<GUID> guidFromString(QStringView text);
// Upper-case text form with braces.
QString guidToString(const GUID& guid);

// Class id of a braced class id text or, failing that, of a ProgID; CO_E_CLASSSTRING when
// neither applies.
HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid);
// Class id registered for a ProgID (HKCR\ProgID\CLSID); CO_E_CLASSSTRING when the ProgID
// is not registered or its class id is not valid.
HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);
// Both of the above for a QString.
HRESULT CLSIDFromString(const QString& text, CLSID* clsid);
HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid);

} // namespace platform
