/*
 * Exercises the built crypto module as a registered in-process server. Each fixture test points
 * the registry home variable at a fresh temporary directory, loads the module with dlopen,
 * registers it and initializes the component runtime; tear-down undoes these in reverse. The tests
 * check the exact keys registration writes and removes, encoding and decoding through dispatch
 * ids, the dispatch errors for bad calls, and when the module may be unloaded. A last test runs
 * the command-line registration and dispatch tools as child processes against their own temporary
 * home.
 */
#include "platform/Registry.h"
#include "platform/automation/Automation.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Path of the module under test; also the value expected under InprocServer32 after registration.
const QString kModule = QStringLiteral(VELLORA_BIN_DIR "/crypto.so");
const QString kClsid = QStringLiteral("{B45F1F15-4D1E-47CD-9810-69C335A329B2}");
const QString kLibid = QStringLiteral("{FCC3A0EF-ECDE-4385-9ABA-3C3BC723E324}");

// The module as the program finds it: registered in a fresh store, driven through the
// automation layer by ProgID and dispatch id.
class EncryptionServerTest : public ::testing::Test
{
protected:
    // The home variable is set before loading and registering, so registration writes into the
    // temporary store; RTLD_NOW resolves all symbols at load, and all three exports are required.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("MORVANE_HOME", m_home.path().toUtf8());
        m_handle = dlopen(QFile::encodeName(kModule).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        m_register = reinterpret_cast<DllRegisterServerFunction>(dlsym(m_handle, "DllRegisterServer"));
        m_unregister = reinterpret_cast<DllUnregisterServerFunction>(dlsym(m_handle, "DllUnregisterServer"));
        m_canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(m_handle, "DllCanUnloadNow"));
        ASSERT_TRUE(m_register && m_unregister && m_canUnload);
        ASSERT_EQ(m_register(), S_OK);
        ASSERT_EQ(CoInitialize(), S_OK);
    }
    // Runs even after a failed SetUp assertion, hence the handle check; the home variable is
    // cleared last.
    void TearDown() override
    {
        CoUninitialize();
        if (m_handle)
            dlclose(m_handle);
        qunsetenv("MORVANE_HOME");
    }

    // Goes from ProgID to class id to an instance through the runtime; on failure the automation
    // layer's error text is attached and an empty pointer is returned, which callers check with
    // ASSERT_TRUE.
    ComPtr<IDispatch> create()
    {
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID(u"Crypto.Encryption.1", &clsid), S_OK);
        ComPtr<IDispatch> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
                  S_OK)
            << automationErrorText().toStdString();
        return object;
    }

    // Calls Encode (1) or Decode (2) with one text, as the program does.
    static Variant call(IDispatch* object, DISPID dispId, const Bstr& text)
    {
        // The raw VARIANT is never cleared, so text keeps ownership of its string.
        VARIANT arg;
        arg.vt = VT_BSTR;
        arg.bstrVal = text.get();
        Variant result;
        // A failing call or a non-string result fails the test, but the result is still returned.
        EXPECT_EQ(invokeMethod(object, dispId, std::span<const VARIANT>(&arg, 1), result.out()), S_OK);
        EXPECT_EQ(result.vt, VT_BSTR);
        return result;
    }

    // Reads the unnamed value of a key under the classes root; a missing key or value gives a
    // marker text so a failed comparison shows what was absent.
    static QString defaultValue(const QString& path)
    {
        RegistryKey key;
        RegValue value;
        if (RegistryKey::open(Hive::ClassesRoot, path, RegistryKey::Access::Read, key) != RegStatus::Ok
            || key.queryValue(QString(), value) != RegStatus::Ok)
            return QStringLiteral("<missing>");
        return value.text;
    }

    QTemporaryDir m_home;
    void* m_handle = nullptr;
    DllRegisterServerFunction m_register = nullptr;
    DllUnregisterServerFunction m_unregister = nullptr;
    DllCanUnloadNowFunction m_canUnload = nullptr;
};

TEST_F(EncryptionServerTest, RegistrationWritesExactlyTheClassKeysAndUnregistrationRemovesThem)
{
    const QString classKey = "CLSID\\" + kClsid;
    // Each key path with its expected default value: both ProgIDs, the class key and its subkeys,
    // and the type-library version key.
    const std::pair<QString, QString> expected[] = {
        {"Crypto.Encryption.1", "Encryption Class"},
        {"Crypto.Encryption.1\\CLSID", kClsid},
        {"Crypto.Encryption", "Encryption Class"},
        {"Crypto.Encryption\\CLSID", kClsid},
        {"Crypto.Encryption\\CurVer", "Crypto.Encryption.1"},
        {classKey, "Encryption Class"},
        {classKey + "\\ProgID", "Crypto.Encryption.1"},
        {classKey + "\\VersionIndependentProgID", "Crypto.Encryption"},
        {classKey + "\\InprocServer32", QFileInfo(kModule).absoluteFilePath()},
        {classKey + "\\TypeLib", kLibid},
        {"TypeLib\\" + kLibid + "\\1.0", "Crypto 1.0 Type Library"},
    };
    for (const auto& [path, data] : expected)
        EXPECT_EQ(defaultValue(path), data) << path.toStdString();
    RegistryKey key;
    RegValue value;
    // The in-process key must also carry ThreadingModel set to Apartment.
    ASSERT_EQ(
        RegistryKey::open(Hive::ClassesRoot, classKey + "\\InprocServer32", RegistryKey::Access::Read, key),
        RegStatus::Ok);
    ASSERT_EQ(key.queryValue("ThreadingModel", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "Apartment");
    ASSERT_EQ(
        RegistryKey::open(Hive::ClassesRoot, classKey + "\\Programmable", RegistryKey::Access::Read, key),
        RegStatus::Ok);
    // Programmable must exist but hold no values at all.
    QList<std::pair<QString, RegValue>> values;
    ASSERT_EQ(key.values(values), RegStatus::Ok);
    EXPECT_TRUE(values.isEmpty());
    QStringList subkeys;
    // The class key must hold exactly these five subkeys, sorted for a stable comparison; any
    // extra one fails.
    ASSERT_EQ(RegistryKey::open(Hive::ClassesRoot, classKey, RegistryKey::Access::Read, key), RegStatus::Ok);
    ASSERT_EQ(key.subkeyNames(subkeys), RegStatus::Ok);
    subkeys.sort();
    EXPECT_EQ(
        subkeys,
        QStringList({"InprocServer32", "ProgID", "Programmable", "TypeLib", "VersionIndependentProgID"}));

    // Registering twice leaves the same keys; a stale subkey of the class key goes.
    ASSERT_EQ(RegistryKey::create(Hive::ClassesRoot, classKey + "\\Stale", key), RegStatus::Ok);
    // Registering again replaces the class key's subtree, so the Stale subkey created above must
    // be gone.
    ASSERT_EQ(m_register(), S_OK);
    EXPECT_EQ(RegistryKey::open(Hive::ClassesRoot, classKey + "\\Stale", RegistryKey::Access::Read, key),
              RegStatus::NotFound);

    // Another class under CLSID keeps the CLSID root alive after unregistration.
    ASSERT_EQ(RegistryKey::create(Hive::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", key),
              RegStatus::Ok);
    // Every expected key and the whole type-library key go, but CLSID stays because the dummy
    // class created above is still under it.
    ASSERT_EQ(m_unregister(), S_OK);
    for (const auto& entry : expected)
        EXPECT_EQ(defaultValue(entry.first), "<missing>") << entry.first.toStdString();
    EXPECT_EQ(RegistryKey::open(Hive::ClassesRoot, "TypeLib\\" + kLibid, RegistryKey::Access::Read, key),
              RegStatus::NotFound);
    ASSERT_EQ(RegistryKey::open(Hive::ClassesRoot, "CLSID", RegistryKey::Access::Read, key), RegStatus::Ok);
    ASSERT_EQ(key.subkeyNames(subkeys), RegStatus::Ok);
    EXPECT_EQ(subkeys, QStringList({"{00000000-0000-0000-0000-000000000001}"}));
    // Unregistering again is harmless.
    EXPECT_EQ(m_unregister(), S_OK);
}

TEST_F(EncryptionServerTest, EncodeAndDecodeByDispatchId)
{
    ComPtr<IDispatch> object = create();
    ASSERT_TRUE(object);

    // Encoding the empty text gives a fixed four-character result.
    EXPECT_EQ(call(object.get(), 1, Bstr(QString())).toQString(), "02dk");
    // fromCp950 converts the code-page 950 bytes, so non-ASCII characters go through encoding too.
    const Bstr plain = Bstr::fromCp950("Driver=SQLite;\xA4\xA4\xA4\xE5");
    const QString secret = call(object.get(), 1, plain).toQString();
    // Four characters per input character plus four more; e.g. a 16-character text gives 68.
    EXPECT_EQ(secret.size(), 4 * (plain.length() + 1));
    EXPECT_EQ(call(object.get(), 2, Bstr(secret)).toQString(), plain.toQString());
    // Decoding accepts upper case and ignores two trailing characters after the last whole group
    // of four.
    EXPECT_EQ(call(object.get(), 2, Bstr(secret.toUpper() + "ab")).toQString(), plain.toQString());
    // Four characters decode to an empty text, fewer to a null string.
    const Variant empty = call(object.get(), 2, Bstr(QString("zzzz")));
    ASSERT_NE(empty.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(empty.bstrVal), 0u);
    EXPECT_EQ(call(object.get(), 2, Bstr(QString("02d"))).bstrVal, nullptr);
    // Input is read up to its first NUL, not to the string's length.
    EXPECT_EQ(call(object.get(), 1, Bstr(std::u16string_view(u"ab\0cd", 5))).toQString(),
              call(object.get(), 1, Bstr(QString("ab"))).toQString());
    // A number argument is coerced to its text.
    Variant number;
    // The integer 42 is coerced to text, so its encoding must equal that of "42".
    ASSERT_EQ(invokeMethod(object.get(), 1, {Variant(42)}, number.out()), S_OK);
    EXPECT_EQ(number.toQString(), call(object.get(), 1, Bstr(QString("42"))).toQString());
}

TEST_F(EncryptionServerTest, BadCallsGetTheDispatchErrors)
{
    ComPtr<IDispatch> object = create();
    ASSERT_TRUE(object);
    Variant result;
    // Dispatch id 3 names no member.
    EXPECT_EQ(invokeMethod(object.get(), 3, {Variant(QString("x"))}, result.out()), DISP_E_MEMBERNOTFOUND);
    // Both methods take exactly one argument; none and two both give DISP_E_BADPARAMCOUNT.
    EXPECT_EQ(invokeMethod(object.get(), 1, {}, result.out()), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invokeMethod(object.get(), 2, {Variant(QString("a")), Variant(QString("b"))}, result.out()),
              DISP_E_BADPARAMCOUNT);
    Variant null;
    null.vt = VT_NULL;
    // A null variant cannot be coerced to text.
    EXPECT_EQ(invokeMethod(object.get(), 1, {null}, result.out()), DISP_E_TYPEMISMATCH);

    const OLECHAR* names[] = {u"decode"};
    DISPID id = 0;
    // Name lookup ignores case: "decode" maps to dispatch id 2.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, const_cast<OLECHAR**>(names), 1, LOCALE_USER_DEFAULT, &id),
              S_OK);
    EXPECT_EQ(id, 2);
    ComPtr<IClassFactory> notThere;
    // The object does not expose the class-factory interface.
    EXPECT_EQ(object.as(notThere), E_NOINTERFACE);
}

TEST_F(EncryptionServerTest, ModuleStaysLoadedWhileInUseAndUnloadsAfter)
{
    // Counts modules before creating anything, so the test holds whatever else is already loaded.
    const int before = loadedModuleCount();
    {
        ComPtr<IDispatch> object = create();
        ASSERT_TRUE(object);
        // While an object lives, DllCanUnloadNow answers S_FALSE and CoFreeUnusedLibraries keeps
        // the module.
        EXPECT_EQ(m_canUnload(), S_FALSE);
        CoFreeUnusedLibraries();
        EXPECT_EQ(loadedModuleCount(), before + 1);
        EXPECT_EQ(call(object.get(), 1, Bstr(QString())).toQString(), "02dk");
    }
    EXPECT_EQ(m_canUnload(), S_OK);
    // The last CoUninitialize of the process unloads what is no longer used.
    CoUninitialize();
    // After that CoUninitialize the count is back to where it started; the runtime is initialized
    // again for the rest of the test and for TearDown's CoUninitialize.
    EXPECT_EQ(loadedModuleCount(), before);
    ASSERT_EQ(CoInitialize(), S_OK);

    // A server lock through the class factory also keeps it.
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"Crypto.Encryption", &clsid), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.putVoid()),
              S_OK);
    // The lock holds the module with no object alive; passing a non-null outer object must be
    // refused with CLASS_E_NOAGGREGATION.
    ASSERT_EQ(factory->LockServer(true), S_OK);
    ComPtr<IUnknown> aggregate;
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.get()), IID_IUnknown,
                                      aggregate.putVoid()),
              CLASS_E_NOAGGREGATION);
    // Releasing the factory does not release the lock.
    factory.reset();
    EXPECT_EQ(m_canUnload(), S_FALSE);
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedModuleCount(), before + 1);
    // The lock is dropped through a second factory of the same module.
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.putVoid()),
              S_OK);
    // Unlocking through a different factory instance succeeds, after which the module may unload.
    ASSERT_EQ(factory->LockServer(false), S_OK);
    factory.reset();
    EXPECT_EQ(m_canUnload(), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedModuleCount(), before);
}

// exitCode is -1 when the tool did not exit normally.
struct ToolResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a tool from the build's bin directory with the given home added to the inherited
// environment; waits up to 20 seconds, and a timeout fails the test but still returns whatever
// output arrived.
ToolResult runTool(const QString& home, const QString& tool, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MORVANE_HOME", home);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELLORA_BIN_DIR "/") + tool, args);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(EncryptionTools, RegisterAndCallThroughTheCommandLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Before registration, a call by ProgID must fail with exit code 1 and a not-registered
    // message.
    const ToolResult notYet = runTool(home.path(), "mvdisp", {"Crypto.Encryption.1", "1", "x"});
    EXPECT_EQ(notYet.exitCode, 1);
    EXPECT_TRUE(notYet.err.contains("not registered")) << notYet.err.toStdString();

    ASSERT_EQ(runTool(home.path(), "mvregsvr", {kModule}).exitCode, 0);
    const QString text = QString::fromUtf8("Driver=SQLite;Database=/tmp/考試.db");
    const ToolResult encoded
        = runTool(home.path(), "mvdisp", {"Crypto.Encryption.1", "1", text, "--", "1", ""});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
    const QStringList lines = encoded.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 4 * (text.size() + 1));
    EXPECT_EQ(lines[1], "02dk");

    // Addressed by class id rather than ProgID, with the id given in hex; the second call prints
    // an empty line.
    const ToolResult decoded = runTool(home.path(), "mvdisp", {kClsid, "2", lines[0], "--", "0x2", "i:12"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    EXPECT_EQ(decoded.out, text + "\n\n");

    // An unknown id and a missing argument each end with exit code 1 and their own message.
    const ToolResult badId = runTool(home.path(), "mvdisp", {"Crypto.Encryption.1", "7", "x"});
    EXPECT_EQ(badId.exitCode, 1);
    EXPECT_TRUE(badId.err.contains("no member with dispatch id 7")) << badId.err.toStdString();
    const ToolResult badCount = runTool(home.path(), "mvdisp", {"Crypto.Encryption.1", "1"});
    EXPECT_EQ(badCount.exitCode, 1);
    EXPECT_TRUE(badCount.err.contains("wrong number of arguments")) << badCount.err.toStdString();

    // After unregistration the ProgID no longer resolves, and registering a file that does not
    // exist fails with exit code 1.
    ASSERT_EQ(runTool(home.path(), "mvregsvr", {"-u", kModule}).exitCode, 0);
    EXPECT_EQ(runTool(home.path(), "mvdisp", {"Crypto.Encryption.1", "1", "x"}).exitCode, 1);
    const ToolResult missing = runTool(home.path(), "mvregsvr", {home.filePath("nothing.so")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("does not exist")) << missing.err.toStdString();
}

} // namespace
