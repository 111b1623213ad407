/*
 * Loads the speech engine's shared library with dlopen and binds each of its nine exports by name
 * into the object's public function pointers. The library is looked for in the program's folder
 * unless a test has set another folder. load fails as a whole when the library cannot be opened or
 * any export is missing. The handle stays open for the object's life and is closed by the
 * destructor.
 */
#include "session/SpeechLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

namespace {

// A function-local static, created on first use; the empty string means no folder has been set.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

template<class Function> bool bind(void* handle, const char* name, Function& function)
{
    // dlsym returns null for a missing export, so false here means the name was not found.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

} // namespace

QString SpeechLibrary::searchFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void SpeechLibrary::setSearchFolder(const QString& folder)
{
    folderOverride() = folder;
}

std::unique_ptr<SpeechLibrary> SpeechLibrary::load()
{
    const QString path = searchFolder() + QStringLiteral("/libtvspeech.so");
    // RTLD_NOW resolves every symbol at load time and RTLD_LOCAL keeps them out of the global
    // namespace; encodeName converts the path to the local 8-bit file name encoding.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    std::unique_ptr<SpeechLibrary> library(new SpeechLibrary(handle));
    // The && chain stops at the first missing export, leaving the later pointers null.
    const bool bound = bind(handle, "_TVVOC_isStop", library->isStop)
        && bind(handle, "_TVVOC_showLastError", library->showLastError)
        && bind(handle, "_TVVOC_setVolume", library->setVolume)
        && bind(handle, "_TVVOC_setParam", library->setParam)
        && bind(handle, "_TVVOC_setPath", library->setPath)
        && bind(handle, "_TVVOC_textOut", library->textOut)
        && bind(handle, "_TVVOC_setPercentOfWavLen", library->setPercentOfWavLen)
        && bind(handle, "_TVVOC_setVoiceType", library->setVoiceType)
        && bind(handle, "_TVVOC_break", library->breakSpeech);
    // Returning here destroys the library object, and its destructor closes the handle.
    if (!bound)
        return nullptr;
    return library;
}

SpeechLibrary::SpeechLibrary(void* handle)
    : m_handle(handle)
{ }

SpeechLibrary::~SpeechLibrary()
{
    dlclose(m_handle);
}
