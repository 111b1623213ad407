/*
 * Handles both ends of IDispatch::Invoke. On the calling side, invokeMethod turns the caller's
 * declared-order arguments into the last-to-first rgvarg order that Invoke expects, and
 * invokeTyped builds on it to coerce the raw result with VariantChangeType. On the serving side,
 * checkMethodCall checks the flags and the argument count before methodArgument maps a declared
 * index back to its reversed rgvarg slot. idsOfNames resolves a member name against a static
 * table.
 */
#include "platform/automation/Dispatch.h"

#include <vector>

namespace platform {

HRESULT invokeMethod(IDispatch* object, DISPID dispId, std::span<const VARIANT> args, VARIANT* result,
                     UINT* argError)
{
    if (!object)
        return E_POINTER;
    // Invoke takes the arguments from last to first; the copies share the callers' strings.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    // When the caller passes no argError, this local slot receives the position instead, so Invoke
    // always gets a writable pointer.
    UINT unusedArgError = 0;
    return object->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr,
                          argError ? argError : &unusedArgError);
}

HRESULT invokeMethod(IDispatch* object, DISPID dispId, std::initializer_list<Variant> args, VARIANT* result)
{
    // Each Variant becomes a plain VARIANT for the span overload, and the initializer list keeps
    // the originals alive for the whole call.
    std::vector<VARIANT> plain(args.begin(), args.end());
    return invokeMethod(object, dispId, std::span<const VARIANT>(plain), result);
}

HRESULT invokeTyped(IDispatch* object, DISPID dispId, VARTYPE resultType, Variant& result,
                    std::initializer_list<Variant> args)
{
    // raw receives the result before any coercion, so the requested type can differ from the type
    // the member returns.
    Variant raw;
    if (const HRESULT hr = invokeMethod(object, dispId, args, raw.out()); FAILED(hr))
        return hr;
    // With VT_EMPTY the result is cleared and the call reports S_OK, whatever raw holds.
    if (resultType == VT_EMPTY) {
        VariantClear(result.out());
        return S_OK;
    }
    return VariantChangeType(result.out(), &raw, 0, resultType);
}

HRESULT checkMethodCall(WORD flags, const DISPPARAMS* params, UINT expectedArgs)
{
    // A property get is accepted like a method call, so only a call without either flag (such as a
    // put) fails here.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    const UINT count = params ? params->cArgs : 0;
    if (params && params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    if (count != expectedArgs)
        return DISP_E_BADPARAMCOUNT;
    // This check comes after the count must match, so a call expecting zero arguments never looks
    // at rgvarg.
    if (count > 0 && !params->rgvarg)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT methodArgument(const DISPPARAMS* params, UINT index, VARTYPE type, Variant& value, UINT* argError)
{
    if (!params || index >= params->cArgs)
        return DISP_E_PARAMNOTFOUND;
    // rgvarg holds the arguments last to first: with 3 arguments, index 0 sits at position 2 and
    // index 2 at position 0.
    const UINT position = params->cArgs - 1 - index;
    const HRESULT hr = VariantChangeType(value.out(), &params->rgvarg[position], 0, type);
    if (FAILED(hr) && argError)
        *argError = position;
    return hr;
}

HRESULT idsOfNames(std::span<const DispatchName> table, OLECHAR** names, UINT count, DISPID* dispIds)
{
    if (count > 0 && (!names || !dispIds))
        return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        dispIds[i] = -1; // DISPID_UNKNOWN
        // Only names[0] is a member name; every later name and a null first name get
        // DISPID_UNKNOWN and make the result DISP_E_UNKNOWNNAME.
        if (i > 0 || !names[i]) {
            result = DISP_E_UNKNOWNNAME;
            continue;
        }
        const QString wanted = QString::fromUtf16(names[i]);
        bool found = false;
        for (const DispatchName& entry : table) {
            // The first matching entry wins, so duplicate names in the table resolve to the
            // earlier id.
            if (wanted.compare(QString::fromUtf16(entry.name), Qt::CaseInsensitive) == 0) {
                dispIds[i] = entry.dispId;
                found = true;
                break;
            }
        }
        if (!found)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

} // namespace platform
