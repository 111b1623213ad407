/*
 * Exercises the platform's Automation layer in the order its pieces build on each other: BSTR
 * layout and ownership, Variant coercion (including by-reference sources and in-place change),
 * GUID text parsing, argument passing through the IDispatch helpers, the server-object plumbing of
 * class factory, reference counts and module lock count, and registry-driven ProgID lookup and
 * object creation. Joiner and Tally are small IDispatch implementations defined here to drive
 * those helpers. The registry fixture points MORVANE_HOME at a fresh temporary directory before
 * each test and unsets it afterwards.
 */
#include "platform/automation/Automation.h"

#include "platform/Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Bstr, IsLengthPrefixedNulTerminatedUtf16)
{
    // u"中a" is two UTF-16 code units, so the length is 2 and the byte length is 4.
    BSTR text = SysAllocString(u"中a");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 2u);
    EXPECT_EQ(SysStringByteLen(text), 4u);
    // The four bytes just before the returned pointer hold the byte length as a 32-bit prefix; the
    // test reads that prefix directly.
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(text) - 4), 4u);
    // The terminator sits after the last code unit and is not counted in the length.
    EXPECT_EQ(text[2], u'\0');
    SysFreeString(text);

    // An embedded NUL is part of the length.
    const Bstr withNul(std::u16string_view(u"a\0b", 3));
    EXPECT_EQ(withNul.length(), 3u);
    // Null is accepted throughout: allocating from nullptr gives nullptr, its length is 0, and
    // freeing it must not crash.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    // The bytes are decoded on construction and encoded again by toCp950, so the text round-trips.
    const Bstr big5 = Bstr::fromCp950("\xA4\xA4\xA4\xE5");
    EXPECT_EQ(big5.view(), u"中文");
    EXPECT_EQ(big5.toCp950(), "\xA4\xA4\xA4\xE5");
    Bstr copy = big5;
    // A copy allocates its own string rather than sharing the pointer.
    EXPECT_NE(copy.get(), big5.get());
    EXPECT_EQ(copy.toUtf8(), "中文");
}

TEST(Variant, StandardCoercions)
{
    // One row per coercion: the source, the target VARTYPE, the expected HRESULT and, on success,
    // the expected text.
    struct Case
    {
        Variant source;
        VARTYPE type;
        HRESULT hr;
        QString text; // the result shown as text, when it succeeds
    };
    // The rows show that strings are trimmed before parsing, true becomes -1 as a number or as
    // text, any nonzero number becomes true, and an empty Variant becomes 0 or "" while an empty
    // string is a type mismatch.
    const Case cases[] = {
        {Variant(42), VT_BSTR, S_OK, "42"},
        {Variant(-7), VT_BSTR, S_OK, "-7"},
        {Variant(QString(" 123 ")), VT_I4, S_OK, "123"},
        {Variant(QString("12x")), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(QString("")), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(QString("70000")), VT_I2, DISP_E_OVERFLOW, {}},
        {Variant(QString("4294967295")), VT_UI4, S_OK, "4294967295"},
        {Variant(-1), VT_UI4, DISP_E_OVERFLOW, {}},
        {Variant(true), VT_BSTR, S_OK, "-1"},
        {Variant(true), VT_I4, S_OK, "-1"},
        {Variant(5), VT_BOOL, S_OK, "-1"},
        {Variant(QString("false")), VT_BOOL, S_OK, "0"},
        {Variant(7), VT_INT, S_OK, "7"},
        {Variant(), VT_I4, S_OK, "0"},
        {Variant(), VT_BSTR, S_OK, ""},
        // The edges of each integer type: the last value that fits, the first that does not.
        {Variant(QString("32767")), VT_I2, S_OK, "32767"},
        {Variant(QString("-32768")), VT_I2, S_OK, "-32768"},
        {Variant(QString("32768")), VT_I2, DISP_E_OVERFLOW, {}},
        {Variant(QString("-32769")), VT_I2, DISP_E_OVERFLOW, {}},
        {Variant(40000), VT_I2, DISP_E_OVERFLOW, {}},
        {Variant(QString("2147483647")), VT_I4, S_OK, "2147483647"},
        {Variant(QString("-2147483648")), VT_I4, S_OK, "-2147483648"},
        {Variant(QString("2147483648")), VT_I4, DISP_E_OVERFLOW, {}},
        {Variant(QString("-2147483649")), VT_I4, DISP_E_OVERFLOW, {}},
        {Variant(QString("2147483648")), VT_INT, DISP_E_OVERFLOW, {}},
        {Variant(QString("-2147483649")), VT_INT, DISP_E_OVERFLOW, {}},
        {Variant(QString("4294967296")), VT_UI4, DISP_E_OVERFLOW, {}},
        // Texts to Booleans: the words in any case, or a number.
        {Variant(QString(" True ")), VT_BOOL, S_OK, "-1"},
        {Variant(QString("TRUE")), VT_BOOL, S_OK, "-1"},
        {Variant(QString("0")), VT_BOOL, S_OK, "0"},
        {Variant(QString("yes")), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
        // "True" is a Boolean word, not a number.
        {Variant(QString("True")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    };
    for (const Case& c : cases) {
        // The trace prints the source text and the numeric VARTYPE so a failing row can be
        // identified.
        SCOPED_TRACE(c.source.toQString().toStdString() + " -> " + std::to_string(c.type));
        Variant result;
        EXPECT_EQ(VariantChangeType(result.out(), &c.source, 0, c.type), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(result.vt, c.type);
            EXPECT_EQ(result.toQString(), c.text);
        } else {
            // On failure the destination must be left VT_EMPTY rather than partly written.
            EXPECT_EQ(result.vt, VT_EMPTY);
        }
    }
    // VT_NULL, unlike VT_EMPTY, does not convert to a number.
    Variant null;
    null.vt = VT_NULL;
    Variant result;
    EXPECT_EQ(VariantChangeType(result.out(), &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(Variant, ByReferenceAndInPlaceCoercion)
{
    std::int32_t number = 99;
    // A raw VARIANT pointing at a local; the conversion must read through the pointer, not the
    // pointer itself.
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &number;
    Variant text;
    ASSERT_EQ(VariantChangeType(text.out(), &byRef, 0, VT_BSTR), S_OK);
    EXPECT_EQ(text.toQString(), "99");

    // Each by-reference form reads the value it points to, and its range is checked.
    std::int16_t shortNumber = -5;
    VARIANT shortRef;
    shortRef.vt = VT_BYREF | VT_I2;
    shortRef.piVal = &shortNumber;
    Variant converted;
    ASSERT_EQ(VariantChangeType(converted.out(), &shortRef, 0, VT_I4), S_OK);
    EXPECT_EQ(converted.lVal, -5);
    // 3000000000 is above 2147483647, the largest VT_I4, so the range check fails even through a
    // reference.
    std::uint32_t large = 3000000000u;
    VARIANT largeRef;
    largeRef.vt = VT_BYREF | VT_UI4;
    largeRef.pulVal = &large;
    EXPECT_EQ(VariantChangeType(converted.out(), &largeRef, 0, VT_I4), DISP_E_OVERFLOW);
    VARIANT_BOOL flag = VARIANT_TRUE;
    VARIANT flagRef;
    flagRef.vt = VT_BYREF | VT_BOOL;
    flagRef.pboolVal = &flag;
    // With VARIANT_ALPHABOOL a Boolean becomes the word "True" instead of "-1" as in the table
    // above.
    ASSERT_EQ(VariantChangeType(converted.out(), &flagRef, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(converted.toQString(), "True");
    Bstr word(QString("17"));
    BSTR wordPointer = word.get();
    VARIANT textRef;
    textRef.vt = VT_BYREF | VT_BSTR;
    textRef.pbstrVal = &wordPointer;
    Variant inner(QString("-8"));
    VARIANT variantRef;
    variantRef.vt = VT_BYREF | VT_VARIANT;
    variantRef.pvarVal = &inner;
    // Both sources land in the same destination, so only the last one's value, -8, is checked
    // after the loop.
    for (const VARIANT* source : {&textRef, &variantRef}) {
        ASSERT_EQ(VariantChangeType(converted.out(), source, 0, VT_I2), S_OK);
        EXPECT_EQ(converted.vt, VT_I2);
    }
    EXPECT_EQ(converted.iVal, -8);
    // Converting from a BSTR reference must neither free nor replace the string it points to.
    EXPECT_EQ(*textRef.pbstrVal, word.get()) << "the referenced string stays its owner's";

    // The same variant as source and destination: the old string is freed, not leaked twice.
    Variant value(QString("31"));
    // changeType converts the variant in place, freeing its old string.
    ASSERT_EQ(value.changeType(VT_I4), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 31);
    Variant unchanged(QString("x"));
    // A failed in-place change leaves the original value intact.
    EXPECT_EQ(unchanged.changeType(VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(unchanged.toQString(), "x");

    Variant copy = unchanged;
    // Copying duplicates the BSTR; moving leaves the source VT_EMPTY.
    EXPECT_NE(copy.bstrVal, unchanged.bstrVal);
    Variant moved = std::move(copy);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(moved.toQString(), "x");
}

TEST(Guid, TextFormRoundTripsAndBadTextIsRefused)
{
    // Lowercase hex is accepted on input; guidToString writes uppercase with braces.
    const auto guid = guidFromString(u"{b45f1f15-4d1e-47cd-9810-69c335a329b2}");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->Data1, 0xB45F1F15u);
    EXPECT_EQ(guid->Data4[7], 0xB2);
    EXPECT_EQ(guidToString(*guid), "{B45F1F15-4D1E-47CD-9810-69C335A329B2}");
    // Refused forms: no braces, a non-hex digit, a missing hyphen, empty braces, and an empty
    // string.
    for (const char16_t* bad :
         {u"B45F1F15-4D1E-47CD-9810-69C335A329B2", u"{B45F1F15-4D1E-47CD-9810-69C335A329BZ}",
          u"{B45F1F15-4D1E-47CD-981069C335A329B2}", u"{}", u""})
        EXPECT_FALSE(guidFromString(bad)) << QString::fromUtf16(bad).toStdString();
}

// Answers member 5 with the text of its arguments joined in the order received, as VT_INT
// when it is a number.
class Joiner final : public IDispatch
{
public:
    // Answers IUnknown and IDispatch with itself and clears the out pointer for anything else.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Reference counting is a no-op; the object lives on the test's stack and is never deleted
    // through Release.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override
    {
        if (dispId != 5)
            return DISP_E_MEMBERNOTFOUND;
        // Rejects calls whose flags or argument count do not suit a two-argument method; a single
        // argument gives DISP_E_BADPARAMCOUNT, as the test below checks.
        if (const HRESULT hr = checkMethodCall(flags, params, 2); FAILED(hr))
            return hr;
        QString joined;
        // Arguments are fetched by declared position, first argument first; methodArgument reports
        // a failing one through argError.
        for (UINT i = 0; i < 2; ++i) {
            Variant text;
            if (const HRESULT hr = methodArgument(params, i, VT_BSTR, text, argError); FAILED(hr))
                return hr;
            joined += text.toQString();
        }
        bool number = false;
        // For example 1 and "2" join to "12", which parses, so the result is VT_INT 12; "ab" and
        // "cd" stay a string.
        const int value = joined.toInt(&number);
        if (number) {
            result->vt = VT_INT;
            result->intVal = value;
        } else {
            // Clears whatever the result held before a new string is stored in it.
            VariantClear(result);
            result->vt = VT_BSTR;
            // release hands ownership of the allocated string to the result variant.
            result->bstrVal = Bstr(joined).release();
        }
        return S_OK;
    }
};

TEST(Dispatch, ArgumentsArriveInDeclaredOrderAndResultsAreCoerced)
{
    Joiner joiner;
    Variant result;
    // The initializer list is in declared order, so "ab" then "cd" joins to "abcd".
    ASSERT_EQ(invokeMethod(&joiner, 5, {Variant(QString("ab")), Variant(QString("cd"))}, result.out()), S_OK);
    EXPECT_EQ(result.toQString(), "abcd");
    // Joiner answers VT_INT 12; invokeTyped then coerces it to the requested VT_I4.
    ASSERT_EQ(invokeTyped(&joiner, 5, VT_I4, result, {Variant(1), Variant(QString("2"))}), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);
    // "x2" is not a number, so Joiner returns a string and the coercion to VT_I4 fails.
    EXPECT_EQ(invokeTyped(&joiner, 5, VT_I4, result, {Variant(QString("x")), Variant(2)}),
              DISP_E_TYPEMISMATCH);
    // Requesting VT_EMPTY discards the answer even though the call succeeded.
    ASSERT_EQ(invokeTyped(&joiner, 5, VT_EMPTY, result, {Variant(1), Variant(2)}), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);

    // The failing argument is reported by its position in rgvarg (last argument first).
    Variant null;
    null.vt = VT_NULL;
    const Variant text(QString("a"));
    // Declared order is text then null; rgvarg holds them reversed, so the null second argument
    // sits at index 0.
    const VARIANT args[] = {text, null};
    // Preset to 99 so the test can see argError was actually written.
    UINT argError = 99;
    EXPECT_EQ(invokeMethod(&joiner, 5, std::span<const VARIANT>(args), result.out(), &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);
    EXPECT_EQ(invokeMethod(&joiner, 5, {Variant(1)}, result.out()), DISP_E_BADPARAMCOUNT);
}

// A one-member server object on the shared plumbing, counting its destructions.
inline constexpr IID IID_ITally {
    0x1D7A3C52, 0x6B0E, 0x4F19, {0x8C, 0x21, 0x5E, 0x90, 0x3A, 0x44, 0x7B, 0x10}};
inline constexpr CLSID CLSID_Tally {
    0x1D7A3C53, 0x6B0E, 0x4F19, {0x8C, 0x21, 0x5E, 0x90, 0x3A, 0x44, 0x7B, 0x10}};

// The protected destructor prevents deleting the object through an ITally pointer; only Release
// can end it.
class ITally : public IDispatch
{
public:
    static constexpr const IID& iid = IID_ITally;

protected:
    ~ITally() override = default;
};

// One function-local module shared by every Tally and by the test below, so its lock count can be
// observed.
ServerModule& tallyModule()
{
    static ServerModule module;
    return module;
}

class Tally final : public DispatchObject<Tally, ITally>
{
public:
    Tally()
        : DispatchObject(tallyModule())
    { }
    // The name table behind GetIDsOfNames; the test below shows the lookup ignores case.
    static std::span<const DispatchName> memberNames()
    {
        static constexpr DispatchName names[] = {{u"Count", 7}};
        return names;
    }
    // Tally has no callable members; only its interface plumbing is under test.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Counts destructor runs so the test can see exactly when the last Release deletes the object.
    static inline int destroyed = 0;

private:
    ~Tally() override { ++destroyed; }
};

TEST(ServerObject, FactoryAndObjectHoldTheModuleAndAnswerTheStandardInterfaces)
{
    ServerModule& module = tallyModule();
    // Preset to a non-null value to prove a failing call clears it.
    void* object = &module;
    // A null out pointer is refused before anything else is checked.
    EXPECT_EQ(getClassObject<Tally>(module, CLSID_Tally, CLSID_Tally, IID_IClassFactory, nullptr), E_POINTER);
    // The requested class id is not the one served, so no factory is made, the out pointer is
    // cleared and no lock is taken.
    EXPECT_EQ(getClassObject<Tally>(module, CLSID_Tally, IID_ITally, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module.lockCount(), 0);

    ASSERT_EQ(getClassObject<Tally>(module, CLSID_Tally, CLSID_Tally, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    // A live factory holds one module lock.
    EXPECT_EQ(module.lockCount(), 1);
    void* notDispatch = &module;
    EXPECT_EQ(factory->QueryInterface(IID_IDispatch, &notDispatch), E_NOINTERFACE);
    EXPECT_EQ(notDispatch, nullptr);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITally, &object), S_OK);
    auto* tally = static_cast<ITally*>(object);
    EXPECT_EQ(factory->Release(), 0u);
    // The factory is gone, yet the object it created still holds the lock.
    EXPECT_EQ(module.lockCount(), 1) << "the object alone keeps the module";

    // Each successful QueryInterface adds a reference: 1 from CreateInstance plus 3 here makes 4,
    // so the next AddRef returns 5.
    for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID_ITally}) {
        void* same = nullptr;
        ASSERT_EQ(tally->QueryInterface(iid, &same), S_OK);
        EXPECT_EQ(same, static_cast<void*>(tally));
    }
    EXPECT_EQ(tally->AddRef(), 5u);
    void* other = &module;
    EXPECT_EQ(tally->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(tally->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    UINT count = 9;
    EXPECT_EQ(tally->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(tally->GetTypeInfoCount(nullptr), E_POINTER);
    // Preset to a non-null value to show a refused GetTypeInfo clears it.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&module);
    EXPECT_EQ(tally->GetTypeInfo(0, 0, &info), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info, nullptr);
    std::u16string name = u"cOUNT";
    OLECHAR* names[] = {name.data()};
    DISPID id = 0;
    // "cOUNT" matches the table entry "Count", so the lookup is case-insensitive.
    EXPECT_EQ(tally->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 7);

    // Releases from 5 down to 1 keep the object alive; only the fifth Release deletes it and frees
    // the module lock.
    const int before = Tally::destroyed;
    for (ULONG left = 4; left > 0; --left)
        EXPECT_EQ(tally->Release(), left);
    EXPECT_EQ(Tally::destroyed, before);
    EXPECT_EQ(tally->Release(), 0u);
    EXPECT_EQ(Tally::destroyed, before + 1);
    EXPECT_EQ(module.lockCount(), 0);
}

class AutomationRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("MORVANE_HOME", m_home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("MORVANE_HOME"); }

    // Writes the unnamed default value of a ClassesRoot key; an ASSERT failure here returns only
    // from this helper.
    void setDefault(const QString& path, const QString& text)
    {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(Hive::ClassesRoot, path, key), RegStatus::Ok);
        ASSERT_EQ(key.setString(QString(), text), RegStatus::Ok);
    }

    QTemporaryDir m_home;
};

TEST_F(AutomationRegistryTest, ProgIdLookUpGoesThroughClassesRoot)
{
    setDefault("Good.Thing.1\\CLSID", "{11111111-2222-3333-4444-555555555555}");
    setDefault("Broken.Thing\\CLSID", "not a class id");
    CLSID clsid;
    // The ProgID lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID(u"good.thing.1", &clsid), S_OK);
    EXPECT_EQ(guidToString(clsid), "{11111111-2222-3333-4444-555555555555}");
    // CLSIDFromString also accepts a ProgID, not only the braced form.
    ASSERT_EQ(CLSIDFromString(u"Good.Thing.1", &clsid), S_OK);
    // The last group has 11 hex digits instead of 12, so the text is refused.
    EXPECT_EQ(CLSIDFromString(u"{11111111-2222-3333-4444-55555555555}", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"Broken.Thing", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"Missing.Thing", &clsid), CO_E_CLASSSTRING);
    // The failed lookup leaves clsid zeroed.
    EXPECT_EQ(clsid, GUID_NULL);
}

TEST_F(AutomationRegistryTest, CreationFailuresAreReported)
{
    // Three classes: one unregistered, one whose server file does not exist, and one pointing at a
    // library the test expects to lack the server entry point.
    const CLSID unknown = *guidFromString(u"{11111111-2222-3333-4444-555555555555}");
    const CLSID badModule = *guidFromString(u"{22222222-2222-3333-4444-555555555555}");
    const CLSID notAServer = *guidFromString(u"{33333333-2222-3333-4444-555555555555}");
    setDefault("CLSID\\" + guidToString(badModule) + "\\InprocServer32", m_home.filePath("missing.so"));
    setDefault("CLSID\\" + guidToString(notAServer) + "\\InprocServer32",
               QStringLiteral(VELLORA_BIN_DIR "/libvellora-platform.so"));

    ComPtr<IDispatch> object;
    // Creation before CoInitialize is refused.
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(), S_OK);
    // A second CoInitialize reports S_FALSE; the CoUninitialize after it balances that call, so
    // one initialization remains until the end of the test.
    EXPECT_EQ(CoInitialize(), S_FALSE);
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(badModule, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
              HRESULT_MOD_NOT_FOUND);
    // The error text names the file that could not be loaded.
    EXPECT_TRUE(automationErrorText().contains("missing.so")) << automationErrorText().toStdString();
    EXPECT_EQ(CoCreateInstance(notAServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
              HRESULT_PROC_NOT_FOUND);
    // Every failed creation leaves the pointer empty.
    EXPECT_FALSE(object);
    CoUninitialize();
}

} // namespace
