#include "platform/Registry.h"
#include "platform/automation/Automation.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kModule = QStringLiteral(VELLORA_BIN_DIR "/ardenix.so");
const QString kClsid = QStringLiteral("{70A80946-0987-4FCC-B6C7-09490398733D}");
const QString kLibid = QStringLiteral("{9FA9B0BC-2074-4DB5-962E-87E841052866}");
const QString kExam = QString::fromUtf8("今天天氣很好我們一起去公園散步");

enum : DISPID
{
    OnGetWordCount = 0x60020000,
    OnTextScore,
    GetLoseCount,
    GetOverCount,
    GetWrongCount,
    GetUnTypePos,
    OnGetScore,
    UnTypeWords,
    GetRevisedAns,
};

// The module as the program uses it: registered in a fresh store, created from the class
// id text and called by dispatch id, integer results asked for as VT_I4.
class CalculateServerTest : public ::testing::Test
{
protected:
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
    void TearDown() override
    {
        CoUninitialize();
        if (m_handle)
            dlclose(m_handle);
        qunsetenv("MORVANE_HOME");
    }

    static ComPtr<IDispatch> create()
    {
        CLSID clsid;
        EXPECT_EQ(CLSIDFromString(kClsid, &clsid), S_OK);
        ComPtr<IDispatch> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
                  S_OK)
            << automationErrorText().toStdString();
        return object;
    }

    static int count(IDispatch* object, DISPID dispId)
    {
        Variant result;
        EXPECT_EQ(invokeMethod(object, dispId, {}, result.out()), S_OK);
        EXPECT_EQ(result.changeType(VT_I4), S_OK);
        return result.lVal;
    }

    static int wordCount(IDispatch* object, const QString& text)
    {
        Variant result;
        EXPECT_EQ(invokeMethod(object, OnGetWordCount, {Variant(text)}, result.out()), S_OK);
        EXPECT_EQ(result.changeType(VT_I4), S_OK);
        return result.lVal;
    }

    static void score(IDispatch* object, const QString& exam, const QString& typed)
    {
        EXPECT_EQ(invokeMethod(object, OnTextScore, {Variant(exam), Variant(typed)}, nullptr), S_OK);
    }

    static QString revised(IDispatch* object)
    {
        Variant result;
        EXPECT_EQ(invokeMethod(object, GetRevisedAns, {}, result.out()), S_OK);
        EXPECT_EQ(result.vt, VT_BSTR);
        return result.toQString();
    }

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

TEST_F(CalculateServerTest, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem)
{
    const QString classKey = "CLSID\\" + kClsid;
    const std::pair<QString, QString> expected[] = {
        {"Ardenix.Calculate.1", "Calculate Class"},
        {"Ardenix.Calculate.1\\CLSID", kClsid},
        {"Ardenix.Calculate", "Calculate Class"},
        {"Ardenix.Calculate\\CLSID", kClsid},
        {"Ardenix.Calculate\\CurVer", "Ardenix.Calculate.1"},
        {classKey, "Calculate Class"},
        {classKey + "\\ProgID", "Ardenix.Calculate.1"},
        {classKey + "\\VersionIndependentProgID", "Ardenix.Calculate"},
        {classKey + "\\InprocServer32", QFileInfo(kModule).absoluteFilePath()},
        {classKey + "\\TypeLib", kLibid},
        {"TypeLib\\" + kLibid + "\\1.0", "Ardenix 1.0 Type Library"},
    };
    for (const auto& [path, data] : expected)
        EXPECT_EQ(defaultValue(path), data) << path.toStdString();
    RegistryKey key;
    RegValue value;
    ASSERT_EQ(
        RegistryKey::open(Hive::ClassesRoot, classKey + "\\InprocServer32", RegistryKey::Access::Read, key),
        RegStatus::Ok);
    ASSERT_EQ(key.queryValue("ThreadingModel", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "Apartment");
    QStringList subkeys;
    ASSERT_EQ(RegistryKey::open(Hive::ClassesRoot, classKey, RegistryKey::Access::Read, key), RegStatus::Ok);
    ASSERT_EQ(key.subkeyNames(subkeys), RegStatus::Ok);
    subkeys.sort();
    EXPECT_EQ(
        subkeys,
        QStringList({"InprocServer32", "ProgID", "Programmable", "TypeLib", "VersionIndependentProgID"}));

    ASSERT_EQ(m_unregister(), S_OK);
    for (const auto& entry : expected)
        EXPECT_EQ(defaultValue(entry.first), "<missing>") << entry.first.toStdString();
    EXPECT_EQ(RegistryKey::open(Hive::ClassesRoot, "CLSID", RegistryKey::Access::Read, key), RegStatus::Ok);
}

TEST_F(CalculateServerTest, ScoresByDispatchIdInTheProgramsOrder)
{
    struct Row
    {
        const char* typed;
        int score, over, wrong, lose, unTypeWords, unTypePos, examCount, typedCount;
        const char* revised;
    };
    const Row rows[] = {
        {"今天天汽很好我們一起去公園散步", 14, 0, 1, 0, 0, 30, 15, 15, "今天天╳很好我們一起去公園散步"},
        {"今天天氣很很好我們一起去公園散步", 15, 1, 0, 0, 0, 30, 15, 16, "今天天氣很＃好我們一起去公園散步"},
        {"我們一起去公園散步", 9, 0, 0, 6, 0, 30, 15, 9, "□□□□□□我們一起去公園散步"},
        {"今天天很汽", 4, 0, 1, 1, 9, 12, 15, 5, "今天天□很╳"},
        {"", 0, 0, 0, 0, 15, 0, 15, 0, "※"},
    };
    ComPtr<IDispatch> object = create();
    ASSERT_TRUE(object);
    for (const Row& row : rows) {
        const QString typed = QString::fromUtf8(row.typed);
        score(object.get(), kExam, typed);
        EXPECT_EQ(count(object.get(), OnGetScore), row.score) << row.typed;
        EXPECT_EQ(count(object.get(), GetOverCount), row.over) << row.typed;
        EXPECT_EQ(count(object.get(), GetWrongCount), row.wrong) << row.typed;
        EXPECT_EQ(count(object.get(), GetLoseCount), row.lose) << row.typed;
        EXPECT_EQ(count(object.get(), UnTypeWords), row.unTypeWords) << row.typed;
        EXPECT_EQ(count(object.get(), GetUnTypePos), row.unTypePos) << row.typed;
        EXPECT_EQ(wordCount(object.get(), kExam), row.examCount) << row.typed;
        EXPECT_EQ(wordCount(object.get(), typed), row.typedCount) << row.typed;
        EXPECT_EQ(revised(object.get()), QString::fromUtf8(row.revised)) << row.typed;
        // The getters are repeatable and the word count leaves the state alone.
        EXPECT_EQ(count(object.get(), OnGetScore), row.score) << row.typed;
    }
}

TEST_F(CalculateServerTest, NewObjectsEmptyTextsAndRepeatedCalls)
{
    ComPtr<IDispatch> object = create();
    ASSERT_TRUE(object);
    EXPECT_EQ(revised(object.get()), QString());
    EXPECT_EQ(wordCount(object.get(), QString()), 0);
    EXPECT_EQ(wordCount(object.get(), QString::fromUtf8("，。！「」")), 0);
    EXPECT_EQ(wordCount(object.get(), QString::fromUtf8("2008年3月")), 4);

    score(object.get(), QString(), QString());
    for (const DISPID dispId :
         {OnGetScore, GetOverCount, GetWrongCount, GetLoseCount, UnTypeWords, GetUnTypePos})
        EXPECT_EQ(count(object.get(), dispId), 0) << dispId;
    EXPECT_EQ(revised(object.get()), QString::fromUtf8("※"));

    // A null string is an empty text; a text ends at its first NUL.
    VARIANT args[2];
    args[0].vt = VT_BSTR;
    args[0].bstrVal = nullptr;
    const Bstr typed(std::u16string_view(u"\u4eca\u5929\0\u5929\u6c23", 5)); // 今天 NUL 天氣
    args[1].vt = VT_BSTR;
    args[1].bstrVal = typed.get();
    ASSERT_EQ(invokeMethod(object.get(), OnTextScore, std::span<const VARIANT>(args, 2), nullptr), S_OK);
    EXPECT_EQ(count(object.get(), GetOverCount), 2);
    EXPECT_EQ(revised(object.get()), QString::fromUtf8("＃＃"));

    // A second call with the same texts leaves exactly the state of one.
    score(object.get(), kExam, QString::fromUtf8("今天天很汽"));
    score(object.get(), kExam, QString::fromUtf8("今天天很汽"));
    EXPECT_EQ(count(object.get(), OnGetScore), 4);
    EXPECT_EQ(count(object.get(), GetLoseCount), 1);
    EXPECT_EQ(revised(object.get()), QString::fromUtf8("今天天□很╳"));
}

TEST_F(CalculateServerTest, BadCallsGetTheDispatchErrors)
{
    ComPtr<IDispatch> object = create();
    ASSERT_TRUE(object);
    Variant result;
    EXPECT_EQ(invokeMethod(object.get(), 0x60020009, {}, result.out()), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invokeMethod(object.get(), OnTextScore, {Variant(kExam)}, result.out()), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invokeMethod(object.get(), OnGetScore, {Variant(kExam)}, result.out()), DISP_E_BADPARAMCOUNT);
    Variant null;
    null.vt = VT_NULL;
    EXPECT_EQ(invokeMethod(object.get(), OnGetWordCount, {null}, result.out()), DISP_E_TYPEMISMATCH);
    ComPtr<IClassFactory> notThere;
    EXPECT_EQ(object.as(notThere), E_NOINTERFACE);
}

TEST_F(CalculateServerTest, ModuleStaysLoadedWhileAnObjectOrLockIsAlive)
{
    const int before = loadedModuleCount();
    {
        ComPtr<IDispatch> object = create();
        ASSERT_TRUE(object);
        EXPECT_EQ(m_canUnload(), S_FALSE);
        CoFreeUnusedLibraries();
        EXPECT_EQ(loadedModuleCount(), before + 1);
    }
    EXPECT_EQ(m_canUnload(), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedModuleCount(), before);

    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(kClsid, &clsid), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.putVoid()),
              S_OK);
    ASSERT_EQ(factory->LockServer(true), S_OK);
    factory.reset();
    EXPECT_EQ(m_canUnload(), S_FALSE);
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.putVoid()),
              S_OK);
    ASSERT_EQ(factory->LockServer(false), S_OK);
    factory.reset();
    EXPECT_EQ(m_canUnload(), S_OK);
}

TEST(CalculateTools, ScoresTheWorkedExamplesThroughTheCommandLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto run = [&](const QString& tool, const QStringList& args) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MORVANE_HOME", home.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELLORA_BIN_DIR "/") + tool, args);
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    run("mvregsvr", {kModule});

    const std::pair<const char*, const char*> cases[] = {
        {"今天天氣很好我們一起去公園散步", "\n15\n0\n0\n0\n0\n30\n今天天氣很好我們一起去公園散步\n"},
        {"今天天很好我們一起去公園散步", "\n14\n0\n0\n1\n0\n30\n今天天□很好我們一起去公園散步\n"},
        {"今天天氣很好我們", "\n8\n0\n0\n0\n7\n16\n今天天氣很好我們\n"},
        {"今天天氣好很", "\n4\n0\n2\n0\n9\n12\n今天天氣╳╳\n"},
    };
    for (const auto& [typed, expected] : cases) {
        // OnTextScore, then score, over, wrong, lose, untyped words and position, revised answer.
        const QString out = run("mvdisp",
                                {"Ardenix.Calculate.1", "0x60020001", kExam, QString::fromUtf8(typed), "--",
                                 "0x60020006", "--", "0x60020003", "--", "0x60020004", "--", "0x60020002",
                                 "--", "0x60020007", "--", "0x60020005", "--", "0x60020008"});
        EXPECT_EQ(out, QString::fromUtf8(expected)) << typed;
    }
    EXPECT_EQ(run("mvdisp", {kClsid, "1610743808", QString::fromUtf8("2008年3月，")}), "4\n");
}

} // namespace
