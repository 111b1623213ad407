// The library as the program loads it: by name, with its exports bound by name.

#include "SoundFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// All nine exports must resolve, but only four are called. This checks the state before any data
// path works: isStop reports 1 when nothing is speaking, and a break with no window does nothing.
TEST(ApiLoadTest, TheNineEntryPointsBindAndBehaveBeforeAnyData)
{
    soundtest::ensureApplication();
    void* library = dlopen(VELLORA_BIN_DIR "/libtvspeech.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"_TVVOC_isStop", "_TVVOC_showLastError", "_TVVOC_setVolume", "_TVVOC_setParam", "_TVVOC_setPath",
          "_TVVOC_textOut", "_TVVOC_setPercentOfWavLen", "_TVVOC_setVoiceType", "_TVVOC_break"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;

    auto isStop = reinterpret_cast<int (*)()>(dlsym(library, "_TVVOC_isStop"));
    auto setPath = reinterpret_cast<void (*)(char*)>(dlsym(library, "_TVVOC_setPath"));
    auto textOut = reinterpret_cast<int (*)(char*)>(dlsym(library, "_TVVOC_textOut"));
    auto breakSpeech = reinterpret_cast<void (*)()>(dlsym(library, "_TVVOC_break"));
    ASSERT_TRUE(isStop && setPath && textOut && breakSpeech);

    EXPECT_EQ(isStop(), 1);
    breakSpeech(); // no window: nothing happens
    QTemporaryDir empty;
    std::string dir = empty.path().toStdString() + "/";
    setPath(dir.data());
    char text[] = "\xb4\xfa\xb8\xd5"; // 測試
    // With an empty data directory, textOut fails with -20 before any speech starts, and isStop
    // stays 1.
    EXPECT_EQ(textOut(text), -20) << "no voice index in an empty data directory";
    breakSpeech();
    EXPECT_EQ(isStop(), 1);
    // Objects queued for deferred deletion are deleted now, while the library's code is still
    // loaded, before dlclose unloads it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
