// COutputFile: a file written from start to end through a buffer, or standard output for "-".
// A file on disk is never emptied or cut short by a write that does not complete: the data go
// to a temporary file beside it, which Close flushes to the disk and renames over the file
// only when everything was written. Writes after a failure do nothing; Close says whether
// everything reached the file.
//
// Failures are return values with a reason in ErrorText; nothing here throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class COutputFile {
public:
    COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    // Removes the temporary file of a file that was not closed: the file stays as it was.
    ~COutputFile();

    // Starts writing `path`: "-" is standard output (left open when this object closes); an
    // existing entry that is not a regular file (a device, a named pipe) is written in place;
    // anything else is written to a new temporary file in the same folder (a link: in its
    // target's folder), with the mode of the file it replaces or a new file's mode. False
    // (with the reason) when that cannot be created.
    bool Open(const std::string& path);
    // Appends to the file; false once anything failed.
    bool Write(const char* data, std::size_t size);
    // Writes what is buffered, flushes the temporary file to the disk and renames it over the
    // file; false when any write, the flush, the close or the rename failed, and then the
    // temporary file is gone and the file is as it was.
    bool Close();
    // Gives the file up: the temporary file is removed, the file stays as it was.
    void Discard();
    const std::string& ErrorText() const { return m_error; }

    // From now on SIGINT, SIGTERM and SIGHUP end the process at once with exit code 130,
    // after removing the temporary file of the open file (if any) and writing `message` to
    // standard error. A reader of standard output that went away (a broken pipe) makes the
    // next write fail with its reason instead of ending the process silently.
    void EndOnInterrupt(const std::string& message);

    // True when standard error goes to a terminal (progress is worth showing there).
    static bool StandardErrorIsTerminal();

private:
    bool Flush();
    bool Fail(int error);
    void ForgetTemporary();

    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_failed = false;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    // The file to replace and the temporary file written in its place; empty when writing in
    // place.
    std::string m_target;
    std::string m_temporary;
    std::string m_error;
};
