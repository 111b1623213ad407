/*
 * Converts GUIDs to and from their braced text form and turns class-id text into a class id,
 * either read directly as a GUID or looked up as a ProgID under HKCR. guidFromString checks the
 * whole layout before converting any digit, so the conversions that follow need no error checks.
 * CLSIDFromString tries a GUID first and falls back to a ProgID only for text that does not start
 * with a brace. The OLECHAR overloads only convert the text and forward it.
 */
#include "platform/automation/Guid.h"

#include "platform/Registry.h"

#include <cstdio>

namespace platform {
namespace {

QString fromOle(const OLECHAR* text)
{
    // A null pointer becomes a null QString, which fails the empty-name check in CLSIDFromProgID
    // with CO_E_CLASSSTRING.
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

std::optional<GUID> guidFromString(QStringView text)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != QLatin1Char('{') || text.back() != QLatin1Char('}'))
        return std::nullopt;
    const QStringView body = text.mid(1, 36);
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Offsets 8, 13, 18 and 23 of the body are the dashes of 8-4-4-4-12; every other position
        // must be a hex digit.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const QChar c = body[i];
        if (dash ? c != QLatin1Char('-')
                 : !(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))))
            return std::nullopt;
    }
    // Fields are read at fixed body offsets: 0–7 Data1, 9–12 Data2, 14–17 Data3, 19–22 the first
    // two Data4 bytes, and 24–35 the last six, two digits per byte.
    const auto hex
        = [&](qsizetype from, qsizetype length) { return body.mid(from, length).toULongLong(nullptr, 16); };
    GUID guid;
    guid.Data1 = static_cast<std::uint32_t>(hex(0, 8));
    guid.Data2 = static_cast<std::uint16_t>(hex(9, 4));
    guid.Data3 = static_cast<std::uint16_t>(hex(14, 4));
    guid.Data4[0] = static_cast<std::uint8_t>(hex(19, 2));
    guid.Data4[1] = static_cast<std::uint8_t>(hex(21, 2));
    for (int i = 0; i < 6; ++i)
        guid.Data4[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(hex(24 + 2 * i, 2));
    return guid;
}

QString guidToString(const GUID& guid)
{
    char text[40];
    // The zero-padded widths make the text 38 characters, which fits the 40-byte buffer with its
    // NUL.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return QString::fromLatin1(text);
}

HRESULT CLSIDFromString(const QString& text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    if (const auto guid = guidFromString(text)) {
        *clsid = *guid;
        return S_OK;
    }
    // Text that starts with a brace is taken as a class id, so a malformed one fails here instead
    // of being looked up as a ProgID.
    if (text.startsWith(QLatin1Char('{'))) {
        *clsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    return CLSIDFromProgID(text, clsid);
}

HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    // An empty name, or one with a backslash that would reach into another key's path, is rejected
    // before the look-up; clsid is already GUID_NULL for every failure below.
    if (progId.isEmpty() || progId.contains(QLatin1Char('\\')))
        return CO_E_CLASSSTRING;
    RegistryKey key;
    if (RegistryKey::open(Hive::ClassesRoot, progId + QStringLiteral("\\CLSID"), RegistryKey::Access::Read,
                          key)
        != RegStatus::Ok)
        return CO_E_CLASSSTRING;
    RegValue value;
    if (key.queryValue(QString(), value) != RegStatus::Ok || value.type != RegType::String)
        return CO_E_CLASSSTRING;
    // Whitespace around the stored value is trimmed; any other extra text fails the parse.
    const auto guid = guidFromString(value.text.trimmed());
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid)
{
    return CLSIDFromString(fromOle(text), clsid);
}

HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid)
{
    return CLSIDFromProgID(fromOle(progId), clsid);
}

} // namespace platform
