#pragma once
// The Calculate class of ardenix.so: ICalculate (dual), which scores a typed stretch
// against the exam stretch and counts the characters of a text. The program drives it
// by dispatch id only; every method returns S_OK and gives its result in the last
// parameter. Texts cross the boundary as UTF-16 and are Big5 inside.

#include "platform/automation/Automation.h"

#include <cstdint>
#include <string>

namespace scoring {

inline constexpr platform::CLSID CLSID_Calculate {
    0x70A80946, 0x0987, 0x4FCC, {0xB6, 0xC7, 0x09, 0x49, 0x03, 0x98, 0x73, 0x3D}};
inline constexpr platform::IID IID_ICalculate {
    0xFD12DDEA, 0xB055, 0x4271, {0xBE, 0x39, 0xF8, 0x48, 0x85, 0xFE, 0x53, 0xEC}};
inline constexpr platform::GUID LIBID_ARDENIXLib {
    0x9FA9B0BC, 0x2074, 0x4DB5, {0x96, 0x2E, 0x87, 0xE8, 0x41, 0x05, 0x28, 0x66}};

// Dispatch ids, in the order of the interface.
constexpr platform::DISPID DISPID_OnGetWordCount = 0x60020000;
constexpr platform::DISPID DISPID_OnTextScore = 0x60020001;
constexpr platform::DISPID DISPID_GetLoseCount = 0x60020002;
constexpr platform::DISPID DISPID_GetOverCount = 0x60020003;
constexpr platform::DISPID DISPID_GetWrongCount = 0x60020004;
constexpr platform::DISPID DISPID_GetUnTypePos = 0x60020005;
constexpr platform::DISPID DISPID_OnGetScore = 0x60020006;
constexpr platform::DISPID DISPID_UnTypeWords = 0x60020007;
constexpr platform::DISPID DISPID_GetRevisedAns = 0x60020008;

class ICalculate : public platform::IDispatch
{
public:
    static constexpr const platform::IID& iid = IID_ICalculate;
    virtual platform::HRESULT OnGetWordCount(platform::BSTR m_String, int* retval) = 0;
    virtual platform::HRESULT OnTextScore(platform::BSTR m_cExam, platform::BSTR m_cAns) = 0;
    virtual platform::HRESULT GetLoseCount(int* retval) = 0;
    virtual platform::HRESULT GetOverCount(int* retval) = 0;
    virtual platform::HRESULT GetWrongCount(int* retval) = 0;
    virtual platform::HRESULT GetUnTypePos(int* retval) = 0;
    virtual platform::HRESULT OnGetScore(int* retval) = 0;
    virtual platform::HRESULT UnTypeWords(int* retval) = 0;
    virtual platform::HRESULT GetRevisedAns(platform::BSTR* retval) = 0;

protected:
    ~ICalculate() override = default;
};

// The lock count of this module.
platform::ServerModule& ardenixModule();

class Calculate final : public platform::DispatchObject<Calculate, ICalculate>
{
public:
    Calculate();

    static std::span<const platform::DispatchName> memberNames();

    platform::HRESULT Invoke(platform::DISPID dispId, platform::REFIID riid, platform::LCID locale,
                             platform::WORD flags, platform::DISPPARAMS* params, platform::VARIANT* result,
                             platform::EXCEPINFO* exception, platform::UINT* argError) override;

    platform::HRESULT OnGetWordCount(platform::BSTR m_String, int* retval) override;
    platform::HRESULT OnTextScore(platform::BSTR m_cExam, platform::BSTR m_cAns) override;
    platform::HRESULT GetLoseCount(int* retval) override;
    platform::HRESULT GetOverCount(int* retval) override;
    platform::HRESULT GetWrongCount(int* retval) override;
    platform::HRESULT GetUnTypePos(int* retval) override;
    platform::HRESULT OnGetScore(int* retval) override;
    platform::HRESULT UnTypeWords(int* retval) override;
    platform::HRESULT GetRevisedAns(platform::BSTR* retval) override;

private:
    ~Calculate() override = default;

    platform::HRESULT invokeCounter(platform::DISPID dispId, platform::VARIANT* result);

    // The results of the latest OnTextScore; zero before the first.
    std::int32_t m_nScore = 0;
    std::int32_t m_nWrongCount = 0;
    std::int32_t m_nLoseCount = 0;
    std::int32_t m_nOverCount = 0;
    std::int32_t m_nUnTypeWords = 0;
    std::int32_t m_nUnTypePos = 0;
    std::string m_cAnsText; // the revised answer, Big5
    std::string m_cExamText; // the exam text as received, Big5
};

} // namespace scoring
