#pragma once
// The object interfaces of the automation layer: IUnknown (identity and reference
// count), IDispatch (calls by dispatch id) and IClassFactory (object creation), with
// their standard interface ids, and ComPtr, which holds one reference.

#include "platform/automation/Guid.h"
#include "platform/automation/Variant.h"

#include <utility>

namespace platform {

inline constexpr IID IID_IUnknown {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL {};

struct ITypeInfo; // type information objects are not provided; GetTypeInfo reports none

class IUnknown
{
public:
    static constexpr const IID& iid = IID_IUnknown;
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default; // objects are destroyed by Release, never through this pointer
};

class IDispatch : public IUnknown
{
public:
    static constexpr const IID& iid = IID_IDispatch;
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID locale, DISPID* dispIds) = 0;
    // Calls member `dispId`; arguments in params->rgvarg from last to first.
    virtual HRESULT Invoke(DISPID dispId, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argError)
        = 0;

protected:
    ~IDispatch() override = default;
};

class IClassFactory : public IUnknown
{
public:
    static constexpr const IID& iid = IID_IClassFactory;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() override = default;
};

// Holds one reference to an interface and releases it; T needs a static `iid`.
template<typename T> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    ComPtr(const ComPtr& other)
        : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    { }
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr attach(T* ptr)
    {
        ComPtr result;
        result.m_ptr = ptr;
        return result;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    void reset()
    {
        if (T* old = std::exchange(m_ptr, nullptr))
            old->Release();
    }
    // Releases the current reference and gives the address to fill, for [out] parameters.
    T** put()
    {
        reset();
        return &m_ptr;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    T* detach() { return std::exchange(m_ptr, nullptr); }

    // Another interface of the same object.
    template<typename U> HRESULT as(ComPtr<U>& other) const
    {
        if (!m_ptr)
            return E_POINTER;
        return m_ptr->QueryInterface(U::iid, other.putVoid());
    }

private:
    T* m_ptr = nullptr;
};

} // namespace platform
