#pragma once
// The IUnknown and IDispatch plumbing shared by every automation object: the IUnknown of
// UnknownObject (QueryInterface for IUnknown, IDispatch and the object's own interface,
// reference counting that deletes the object at zero), no type information,
// GetIDsOfNames from the object's name table, and a lock on its module for the object's
// lifetime. The object adds its methods and Invoke.

#include "platform/automation/Dispatch.h"
#include "platform/automation/Server.h"

#include <span>

namespace platform {

// Base of `Derived`, which implements `Interface` (an IDispatch with a static `iid`).
// `Derived` provides `static std::span<const DispatchName> memberNames()`.
template<typename Derived, typename Interface> class DispatchObject : public UnknownObject<Interface>
{
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }

    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override
    {
        if (typeInfo)
            *typeInfo = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* dispIds) override
    {
        return idsOfNames(Derived::memberNames(), names, count, dispIds);
    }

protected:
    explicit DispatchObject(ServerModule& module)
        : m_lock(module)
    { }
    ~DispatchObject() override = default;

private:
    ModuleLock m_lock;
};

} // namespace platform
