#pragma once
// Helpers for both sides of IDispatch::Invoke: the client calls a member with its
// arguments in declared order; the server checks the call and takes each argument
// coerced to the type it needs, with the standard error codes.

#include "platform/automation/Interfaces.h"

#include <initializer_list>
#include <span>

namespace platform {

// Calls method `dispId` of `object` with `args` in declared order; the result (if any) goes
// to `result`, which may be nullptr.
HRESULT invokeMethod(IDispatch* object, DISPID dispId, std::span<const VARIANT> args, VARIANT* result,
                     UINT* argError = nullptr);
HRESULT invokeMethod(IDispatch* object, DISPID dispId, std::initializer_list<Variant> args, VARIANT* result);

// Calls method `dispId` and coerces its result to `resultType` (VT_EMPTY: the result is
// dropped), as a client that asks for, say, a VT_I4 from a member returning VT_INT.
HRESULT invokeTyped(IDispatch* object, DISPID dispId, VARTYPE resultType, Variant& result,
                    std::initializer_list<Variant> args = {});

// Checks a method call on the server side: DISP_E_MEMBERNOTFOUND for a property put,
// DISP_E_NONAMEDARGS for named arguments, DISP_E_BADPARAMCOUNT for another count.
HRESULT checkMethodCall(WORD flags, const DISPPARAMS* params, UINT expectedArgs);

// Argument `index` (in declared order) coerced to `type` into `value`; on failure
// DISP_E_TYPEMISMATCH (or the coercion's code) with `argError` set to its rgvarg position.
HRESULT methodArgument(const DISPPARAMS* params, UINT index, VARTYPE type, Variant& value, UINT* argError);

// A member name and its dispatch id, for GetIDsOfNames.
struct DispatchName
{
    const char16_t* name;
    DISPID dispId;
};

// GetIDsOfNames over a table: the first name is the member (any letter case); further
// names (parameters) are not known. DISP_E_UNKNOWNNAME when any is missing.
HRESULT idsOfNames(std::span<const DispatchName> table, OLECHAR** names, UINT count, DISPID* dispIds);

} // namespace platform
