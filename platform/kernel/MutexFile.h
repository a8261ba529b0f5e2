#pragma once

// The cross-process half of a named mutex: one file per name in a folder of names, and two
// open-file-description locks on it. The kernel drops both locks when a process dies, so no
// state outlives its holder:
// - byte 0, shared: "this process has the name open". The name exists exactly while someone
//   holds it; whoever gets it exclusively is alone with the name (creating it, or the last one
//   closing it, who removes the file).
// - byte 1, exclusive: "a thread of this process owns the mutex".
// The file's first data byte is 1 while an owner holds the mutex. A new owner that finds it
// still 1 knows the previous owner died owning it: the wait is abandoned.

#include <platform/base/Types.h>

#include <memory>
#include <string>

namespace win {

class MutexFile {
public:
    // Opens the name ("Global\x" machine-wide, "Local\x" or "x" for this user). With create, a
    // missing name is made and *existed says whether it was already there; with take_ownership
    // a newly made name is owned before anyone else can see it (*owned). Without create a
    // missing name fails with ERROR_FILE_NOT_FOUND. Nothing, with the last error, on failure.
    static std::unique_ptr<MutexFile> Open(const std::string& name, bool create, bool take_ownership, bool* existed,
                                           bool* owned);
    ~MutexFile();
    MutexFile(const MutexFile&) = delete;
    MutexFile& operator=(const MutexFile&) = delete;

    // The key of the name within this machine, for sharing one object per name in a process.
    static std::string KeyOf(const std::string& name);

    // Takes the owner lock without blocking; *abandoned when the previous owner died owning it.
    bool TryLockOwner(bool* abandoned);
    // Gives the owner lock up; with abandoned the next owner is told so.
    void UnlockOwner(bool abandoned);

private:
    MutexFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    bool StillNamed() const;
    void SetHeldMark(bool held);

    int m_fd;
    std::string m_path;
};

} // namespace win
