#pragma once
// A part of the program built as a shared module of its own and loaded on first use, so
// that the libraries only it needs (the chart library, print support) are not loaded
// when the program starts. Modules are looked for in the program's folder, where they are
// built and installed beside the program. A module the process already holds (a test
// program linked with it) is used as it is. Once loaded, a module stays loaded until the
// process ends: widgets and meta-objects it made may live that long.

#include <QString>

namespace platform {

class OptionalModule
{
public:
    // `fileName` is the module's file name, e.g. "libvellora-charts.so".
    explicit OptionalModule(QString fileName);
    OptionalModule(const OptionalModule&) = delete;
    OptionalModule& operator=(const OptionalModule&) = delete;

    // Address of the exported function `entry`, loading the module if it is not loaded
    // yet. Nullptr when the module is missing, cannot be loaded (for example because a
    // library it needs is missing) or lacks the entry; errorText() then says why. A later
    // call tries again.
    void* resolve(const char* entry);

    const QString& fileName() const { return m_fileName; }
    const QString& errorText() const { return m_error; }

    // The folder modules are looked for in: the program's folder unless set (tests).
    static QString searchFolder();
    static void setSearchFolder(const QString& folder);

private:
    bool load();

    QString m_fileName;
    void* m_handle = nullptr; // kept for the process's lifetime, never closed
    QString m_error;
};

} // namespace platform
