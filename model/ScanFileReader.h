// CScanFileReader: reads a scan file, the JSON export format other disk-usage tools write
// (`-o FILE`), as a stream: folder by folder and entry by entry it hands what it reads to a
// Sink, which builds whatever it likes from it.
//
// The file is one JSON array [MAJOR, MINOR, METADATA, ROOT]; a folder is an array of its own
// info object followed by its entries, subfolders again as arrays, everything else as bare info
// objects. Only major version 1 is read; unknown fields are passed over. Names are the bytes
// the file holds, escapes decoded (\uXXXX into UTF-8), every other byte kept as it is, so names
// that are not UTF-8 come through unchanged.
//
// The reader keeps one buffer of the file and the name being read, never the document, and
// walks the nesting with counters, not recursion, so the stack does not follow the file's
// depth and memory only by a byte per level of a value it passes over: folders may be nested
// as deep as any file holds them. It stops at the first fault: Read returns false, and
// ErrorLine and ErrorText say where and why; what the sink received until then is incomplete
// and to be thrown away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One entry of a scan file as the reader hands it on.
struct ScanFileEntry {
    // The root folder: its path; any other entry: one path component, never empty, never ".",
    // ".." or holding "/" or a NUL byte.
    std::string name;
    // Apparent size and disk usage in bytes (0 where the file gives none), below 2^63.
    std::uint64_t asize = 0;
    std::uint64_t dsize = 0;
    // The link count; 0 where the file gives none.
    std::uint64_t nlink = 0;
    // The device and inode number, where the file gives them (a folder's device holds for
    // everything below it that names none).
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool hasDev = false;
    bool hasIno = false;
    // Marked as one of several names of a file (`hlnkc`).
    bool linked = false;
    // Not scanned (another file system, a kernel file system, an exclusion pattern). A folder
    // that could not be read (`read_error`) simply holds what was read of it, often nothing.
    bool excluded = false;
};

class CScanFileReader {
public:
    // Reads at most `size` bytes into `buffer`: the count, 0 at the end of the file, -1 on a
    // failure, with its reason in `error`.
    using Source =
        std::function<std::int64_t(char* buffer, std::uint32_t size, std::string& error)>;

    // Receives the folders and entries in file order. Each function returns null to go on or
    // a reason to stop the reading with.
    class Sink {
    public:
        virtual ~Sink() = default;
        // The root (first call) or a subfolder of the folder begun last and not yet ended.
        virtual const char* BeginFolder(const ScanFileEntry& folder) = 0;
        // An entry other than a folder, of the folder begun last and not yet ended.
        virtual const char* AddEntry(const ScanFileEntry& entry) = 0;
        // The end of the folder begun last.
        virtual const char* EndFolder() = 0;
    };

    // Names and field names longer than this are refused (a file system's names are far
    // shorter).
    static constexpr std::uint32_t kMaxString = 65536;

    explicit CScanFileReader(Source source);
    ~CScanFileReader();
    CScanFileReader(const CScanFileReader&) = delete;
    CScanFileReader& operator=(const CScanFileReader&) = delete;

    // Reads the whole file into `sink`. True when the file was complete and sound.
    bool Read(Sink& sink);
    // Where the first fault was found (lines counted from 1) and what it is.
    std::uint64_t ErrorLine() const { return m_errorLine; }
    const std::string& ErrorText() const { return m_errorText; }
    // The writer the metadata names ("progname"), once Read has passed it; empty when it names
    // none.
    const std::string& ProgramName() const { return m_programName; }
    // The scan's time the metadata gives (`timestamp`, seconds since 1970); 0 for none.
    std::uint64_t Timestamp() const { return m_timestamp; }

private:
    bool Fill();
    int Peek();
    int Get();
    void SkipSpace();
    bool Fail(const std::string& reason);
    // At the end of the file: cut short (or the read error); otherwise "KIND: expected X,
    // found Y".
    bool FailUnexpected(const char* expected, const char* kind = "invalid JSON");
    bool Expect(char c, const char* expected);

    bool ReadHeader();
    bool ReadMetadata();
    bool ReadFolders(Sink& sink);
    bool ReadEntry(ScanFileEntry& entry, bool root);
    bool ReadField(ScanFileEntry& entry);
    bool ReadString(std::string* out, bool& hasNul, const char* what);
    bool ReadEscape(std::string* out, bool& hasNul);
    bool ReadHex4(std::uint32_t& value);
    bool ReadNumber(std::uint64_t* value, const char* field,
                    std::uint64_t limit = 0x7FFFFFFFFFFFFFFFull);
    bool ReadLiteral(const char* word);
    // A field's name and the ":" after it, into `key`, or passed over when it is null.
    bool ReadKey(std::string* key);
    bool SkipValue();
    bool CheckName(const ScanFileEntry& entry, bool root);
    bool SinkResult(const char* reason);

    Source m_source;
    std::unique_ptr<char[]> m_buffer;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_atEnd = false;
    bool m_readFailed = false;
    std::string m_readError;
    std::uint64_t m_line = 1;
    bool m_failed = false;
    std::uint64_t m_errorLine = 0;
    std::string m_errorText;
    std::string m_key;
    std::string m_programName;
    std::uint64_t m_timestamp = 0;
    std::string m_skipStack;
    bool m_hasName = false;
    bool m_nameHasNul = false;
    ScanFileEntry m_entry;
};
