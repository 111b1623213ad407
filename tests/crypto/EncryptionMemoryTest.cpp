// The Encryption object when memory runs out: the call reports E_OUTOFMEMORY and nothing
// is thrown across the module's boundary. Allocations fail on demand through a replaced
// global operator new, so this test runs without sanitizers.

#include "crypto/Encryption.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {

// Allocations of at least this many bytes fail; 0: none fails.
std::atomic<std::size_t> g_failFrom {0};

} // namespace

void* operator new(std::size_t size)
{
    const std::size_t failFrom = g_failFrom.load();
    if (failFrom != 0 && size >= failFrom)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using namespace platform;

class FailingAllocations
{
public:
    explicit FailingAllocations(std::size_t from) { g_failFrom = from; }
    ~FailingAllocations() { g_failFrom = 0; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

TEST(EncryptionMemory, FailedAllocationIsAResultNotAnException)
{
    auto* created = new crypto::Encryption;
    created->AddRef();
    const auto object = ComPtr<crypto::Encryption>::attach(created);
    const std::u16string text(4000, u'中');
    const Bstr plain {std::u16string_view(text)};
    Bstr secret;
    ASSERT_EQ(object->Encode(plain.get(), secret.out()), S_OK);
    ASSERT_NE(secret.get(), nullptr);

    {
        const FailingAllocations failing(1024);
        BSTR encoded = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->Encode(plain.get(), &encoded), E_OUTOFMEMORY);
        EXPECT_EQ(encoded, nullptr);
        BSTR decoded = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->Decode(secret.get(), &decoded), E_OUTOFMEMORY);
        EXPECT_EQ(decoded, nullptr);

        // Through dispatch, as the program calls it.
        VARIANT arg;
        arg.vt = VT_BSTR;
        arg.bstrVal = plain.get();
        DISPPARAMS params {&arg, nullptr, 1, 0};
        Variant result;
        EXPECT_EQ(object->Invoke(crypto::DISPID_Encode, IID_NULL, 0, DISPATCH_METHOD, &params, result.out(),
                                 nullptr, nullptr),
                  E_OUTOFMEMORY);
    }

    // The object still works once memory is back.
    Bstr decoded;
    ASSERT_EQ(object->Decode(secret.get(), decoded.out()), S_OK);
    EXPECT_EQ(std::u16string_view(decoded.get(), SysStringLen(decoded.get())), text);
}

} // namespace
