#pragma once
// Basic types and result codes of the automation layer, with the names and values that
// automation servers and clients have always used, so the servers read as such.

#include <cstdint>

namespace platform {

using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = char16_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// Builds a failure code from its unsigned form.
constexpr HRESULT failureCode(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = failureCode(0x80004001);
constexpr HRESULT E_NOINTERFACE = failureCode(0x80004002);
constexpr HRESULT E_POINTER = failureCode(0x80004003);
constexpr HRESULT E_FAIL = failureCode(0x80004005);
constexpr HRESULT E_UNEXPECTED = failureCode(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = failureCode(0x8007000E);
constexpr HRESULT E_INVALIDARG = failureCode(0x80070057);
constexpr HRESULT HRESULT_MOD_NOT_FOUND = failureCode(0x8007007E); // module file missing or not loadable
constexpr HRESULT HRESULT_PROC_NOT_FOUND = failureCode(0x8007007F); // module export missing
constexpr HRESULT CLASS_E_NOAGGREGATION = failureCode(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = failureCode(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = failureCode(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = failureCode(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = failureCode(0x80040154);
constexpr HRESULT SELFREG_E_TYPELIB = failureCode(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = failureCode(0x80040201);
constexpr HRESULT CO_E_NOTINITIALIZED = failureCode(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = failureCode(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = failureCode(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = failureCode(0x800401F9);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = failureCode(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = failureCode(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = failureCode(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = failureCode(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = failureCode(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = failureCode(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = failureCode(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = failureCode(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = failureCode(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = failureCode(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = failureCode(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = failureCode(0x8002802B);

// Flags of IDispatch::Invoke.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

// Contexts of CoCreateInstance; only in-process servers exist here.
constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr std::uint32_t CLSCTX_ALL = 0x17;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

// The symbolic name of a result code ("DISP_E_MEMBERNOTFOUND"), or its hexadecimal form.
const char* hresultName(HRESULT hr);

} // namespace platform
