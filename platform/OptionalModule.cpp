#include "platform/OptionalModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <utility>

namespace platform {

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString lastLoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

OptionalModule::OptionalModule(QString fileName)
    : m_fileName(std::move(fileName))
{ }

QString OptionalModule::searchFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void OptionalModule::setSearchFolder(const QString& folder)
{
    folderOverride() = folder;
}

bool OptionalModule::load()
{
    if (m_handle) {
        return true;
    }
    // A module the process already holds is found by its name alone, and only then: a
    // bare name would otherwise be searched for along the system's library paths.
    const QByteArray name = QFile::encodeName(m_fileName);
    m_handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (m_handle) {
        return true;
    }
    const QString path = QDir(searchFolder()).filePath(m_fileName);
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = lastLoaderError();
        if (m_error.isEmpty()) {
            m_error = path;
        }
        return false;
    }
    return true;
}

void* OptionalModule::resolve(const char* entry)
{
    m_error.clear();
    if (!load()) {
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, entry);
    if (!address) {
        m_error = lastLoaderError();
    }
    return address;
}

} // namespace platform
