/*
 * Declares the crypto server's identifiers and its dual interface IEncryption, with Encode as
 * dispatch id 1 and Decode as id 2. Encryption implements it through DispatchObject, tied to the
 * lock count of cryptoModule. Both methods take a BSTR and return a new BSTR through an out
 * pointer.
 */
#pragma once
// The Encryption class of crypto.so: IEncryption (dual) with Encode (dispatch id 1) and
// Decode (dispatch id 2). Stateless; every call returns S_OK and a new string.

#include "platform/automation/Automation.h"

namespace crypto {

// The class id under which classEntry registers the object and DllGetClassObject serves it.
inline constexpr platform::CLSID CLSID_Encryption {
    0xB45F1F15, 0x4D1E, 0x47CD, {0x98, 0x10, 0x69, 0xC3, 0x35, 0xA3, 0x29, 0xB2}};
inline constexpr platform::IID IID_IEncryption {
    0x57CCC6B4, 0xDC4E, 0x41C7, {0x89, 0xB6, 0x81, 0xD2, 0xFD, 0x9F, 0x92, 0x52}};
inline constexpr platform::GUID LIBID_CRYPTOLib {
    0xFCC3A0EF, 0xECDE, 0x4385, {0x9A, 0xBA, 0x3C, 0x3B, 0xC7, 0x23, 0xE3, 0x24}};

// These ids are the values that Invoke switches on and that kMembers gives names to.
constexpr platform::DISPID DISPID_Encode = 1;
constexpr platform::DISPID DISPID_Decode = 2;

class IEncryption : public platform::IDispatch
{
public:
    // Exposed as a static so that generic code can find the interface id from the type.
    static constexpr const platform::IID& iid = IID_IEncryption;
    virtual platform::HRESULT Encode(platform::BSTR plain, platform::BSTR* secret) = 0;
    virtual platform::HRESULT Decode(platform::BSTR secret, platform::BSTR* plain) = 0;

protected:
    // A protected destructor, so callers cannot delete the object through an interface pointer.
    ~IEncryption() override = default;
};

// The lock count of this module.
platform::ServerModule& cryptoModule();

class Encryption final : public platform::DispatchObject<Encryption, IEncryption>
{
public:
    Encryption();

    static std::span<const platform::DispatchName> memberNames();

    platform::HRESULT Invoke(platform::DISPID dispId, platform::REFIID riid, platform::LCID locale,
                             platform::WORD flags, platform::DISPPARAMS* params, platform::VARIANT* result,
                             platform::EXCEPINFO* exception, platform::UINT* argError) override;

    platform::HRESULT Encode(platform::BSTR plain, platform::BSTR* secret) override;
    platform::HRESULT Decode(platform::BSTR secret, platform::BSTR* plain) override;

private:
    // A private destructor stops code outside the class from deleting the object or creating it on
    // the stack.
    ~Encryption() override = default;
};

} // namespace crypto
