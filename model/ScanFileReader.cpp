/*
 * Parses the JSON by hand, one byte of lookahead at a time, from a buffer refilled through the
 * source callback. Read takes the header, then walks the folder tree and calls the sink as each
 * folder opens, each entry is read and each folder closes, then passes over what follows. The
 * parsing methods return false on a fault, and their callers hand that straight up; the first
 * message recorded is the one kept. The end of the data and a failed read both look like -1 to the
 * parser, and m_readFailed tells them apart.
 */
#include "model/ScanFileReader.h"

#include <cstdio>
#include <utility>

namespace {
constexpr std::uint32_t kBufferBytes = 256 * 1024;
// Sizes and link counts are st_size and st_nlink values: below 2^63.
constexpr std::uint64_t kNumberLimit = 0x7FFFFFFFFFFFFFFFull;
// Inclusive: 10000 is still read, 10001 is refused.
constexpr std::uint64_t kHighestMinor = 10000;
// Counts bytes of the name before escaping, so the shown text can be up to four times as long.
constexpr std::size_t kShownNameBytes = 60;
// Sound JSON in the wrong place.
const char kNotScanFile[] = "not a scan file";

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// Gives -1 for anything else, including the -1 Peek returns at the end of the data.
int HexDigit(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A name as a message shows it: printable ASCII as it is, every other byte as \xNN, long names
// cut short.
std::string Shown(const std::string& name) {
    // Backslashes and quotes are escaped as well, so a \x in the message cannot be confused with
    // the name's own text. A name of a, newline, b appears as "a\x0ab".
    std::string text = "\"";
    for (std::size_t i = 0; i < name.size() && i < kShownNameBytes; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    if (name.size() > kShownNameBytes)
        text += "...";
    return text + "\"";
}

// Writes one to four bytes by the size of the code point: 0x20AC takes the third branch and
// becomes E2 82 AC. ReadEscape is the caller and has already paired surrogates, so the highest
// value to arrive is 0x10FFFF, which four bytes hold.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

CScanFileReader::CScanFileReader(Source source)
    : m_source(std::move(source)), m_buffer(new char[kBufferBytes]) {
    // Equal pointers mean an empty buffer, so the first Peek or SkipSpace triggers the first read.
    m_pos = m_end = m_buffer.get();
}

CScanFileReader::~CScanFileReader() = default;

// Called only when the buffer is used up, since it overwrites the old contents; pointers into the
// buffer do not outlive it. After the end or a failure the source is not asked again.
bool CScanFileReader::Fill() {
    if (m_atEnd)
        return false;
    std::int64_t got = m_source(m_buffer.get(), kBufferBytes, m_readError);
    m_pos = m_buffer.get();
    // A failure ends the data just as the end of the file does. Only m_readFailed keeps them
    // apart, and FailUnexpected and Read look at it to report the right cause.
    if (got <= 0) {
        m_atEnd = true;
        m_readFailed = got < 0;
        m_end = m_pos;
        return false;
    }
    m_end = m_pos + got;
    return true;
}

// The cast to unsigned char keeps byte 0xFF at 255, distinct from the -1 for no more data. Once
// Peek has returned a byte, m_pos is below m_end, which is why callers may then simply advance
// m_pos.
inline int CScanFileReader::Peek() {
    if (m_pos == m_end && !Fill())
        return -1;
    return static_cast<unsigned char>(*m_pos);
}

inline int CScanFileReader::Get() {
    if (m_pos == m_end && !Fill())
        return -1;
    return static_cast<unsigned char>(*m_pos++);
}

// The only place where lines are counted. That is enough, because a raw newline inside a string is
// refused as a control byte and no other token can contain one.
void CScanFileReader::SkipSpace() {
    for (;;) {
        if (m_pos == m_end && !Fill())
            return;
        char c = *m_pos;
        if (c == '\n')
            ++m_line;
        else if (c != ' ' && c != '\t' && c != '\r')
            return;
        ++m_pos;
    }
}

// Keeps the first fault only, so a caller may add a broader message after a helper has failed
// without hiding the precise one. Returns false so that it can stand directly in a return
// statement.
bool CScanFileReader::Fail(const std::string& reason) {
    if (!m_failed) {
        m_failed = true;
        m_errorLine = m_line;
        m_errorText = reason;
    }
    return false;
}

// Looks at the next byte without taking it. A byte outside printable ASCII, or a space, is given
// in hex, so a stray tab shows as byte 0x09.
bool CScanFileReader::FailUnexpected(const char* expected, const char* kind) {
    int c = Peek();
    if (c < 0) {
        if (m_readFailed)
            return Fail(m_readError.empty() ? std::string("the file cannot be read") : m_readError);
        return Fail("the file ends early, it is cut short");
    }
    char found[16];
    if (c > 0x20 && c < 0x7F)
        std::snprintf(found, sizeof found, "\"%c\"", c);
    else
        std::snprintf(found, sizeof found, "byte 0x%02x", c);
    return Fail(std::string(kind) + ": expected " + expected + ", found " + found);
}

bool CScanFileReader::Expect(char c, const char* expected) {
    SkipSpace();
    if (Peek() != static_cast<unsigned char>(c))
        return FailUnexpected(expected);
    ++m_pos;
    return true;
}

// A null reason is success here; anything else becomes the fault, with the line reached so far.
bool CScanFileReader::SinkResult(const char* reason) {
    return reason == nullptr || Fail(reason);
}

// Nothing resets the position, the line or the end flag, so a reader serves for one Read.
bool CScanFileReader::Read(Sink& sink) {
    if (!ReadHeader() || !ReadFolders(sink))
        return false;
    // Elements after the root are left to later versions of the format.
    for (;;) {
        SkipSpace();
        int c = Peek();
        if (c == ']') {
            ++m_pos;
            break;
        }
        if (c != ',')
            return FailUnexpected("\"]\"");
        ++m_pos;
        if (!SkipValue())
            return false;
    }
    SkipSpace();
    if (Peek() >= 0)
        return Fail("more text follows the end of the scan");
    // Peek also gives -1 after a failed read; without this test a file whose last read failed
    // would count as complete.
    if (m_readFailed)
        return FailUnexpected("the end of the file");
    return true;
}

bool CScanFileReader::ReadHeader() {
    SkipSpace();
    // Spaces were skipped first, so a file of blanks counts as empty too. A read failure is left
    // to the next test, which reports its reason.
    if (Peek() < 0 && !m_readFailed)
        return Fail("the file is empty");
    if (Peek() != '[')
        return Peek() < 0 ? FailUnexpected("\"[\"")
                          : Fail("not a scan file: it does not begin with \"[\"");
    ++m_pos;
    SkipSpace();
    int c = Peek();
    if (c < 0)
        return FailUnexpected("a version number");
    // A minus sign is let through so that ReadNumber can say the version is negative.
    if (!IsDigit(c) && c != '-')
        return Fail("not a scan file: it does not begin with a version number");
    std::uint64_t major = 0;
    if (!ReadNumber(&major, "the major version"))
        return false;
    if (major != 1)
        return Fail("major version " + std::to_string(major) +
                    " is not 1, the only one this program reads");
    if (!Expect(',', "\",\""))
        return false;
    SkipSpace();
    std::uint64_t minor = 0;
    if (!ReadNumber(&minor, "the minor version"))
        return false;
    if (minor > kHighestMinor)
        return Fail("minor version " + std::to_string(minor) + " is unknown (above " +
                    std::to_string(kHighestMinor) + ")");
    if (!Expect(',', "\",\""))
        return false;
    SkipSpace();
    if (Peek() != '{')
        return FailUnexpected("the metadata object", kNotScanFile);
    return ReadMetadata() && Expect(',', "\",\"");
}

// Expects the opening brace to be next, as ReadHeader has checked. A known field whose value has
// another type is passed over like an unknown one, but a timestamp starting with a digit must be a
// plain whole number.
bool CScanFileReader::ReadMetadata() {
    ++m_pos;
    SkipSpace();
    if (Peek() == '}') {
        ++m_pos;
        return true;
    }
    for (;;) {
        if (!ReadKey(&m_key))
            return false;
        SkipSpace();
        if (m_key == "progname" && Peek() == '"') {
            ++m_pos;
            bool nul = false;
            if (!ReadString(&m_programName, nul, "the program's name"))
                return false;
        } else if (m_key == "timestamp" && IsDigit(Peek())) {
            if (!ReadNumber(&m_timestamp, "timestamp"))
                return false;
        } else if (!SkipValue()) {
            return false;
        }
        SkipSpace();
        int c = Peek();
        if (c == '}') {
            ++m_pos;
            return true;
        }
        if (c != ',')
            return FailUnexpected("\",\" or \"}\"");
        ++m_pos;
    }
}

// Only the count of open folders is kept, and the sink must track which one is current. For
// [{"name":"/a"},{"name":"f"},[{"name":"d"}]] the calls are BeginFolder, AddEntry, BeginFolder,
// EndFolder, EndFolder, with depth going 1, 1, 2, 1, 0.
bool CScanFileReader::ReadFolders(Sink& sink) {
    SkipSpace();
    if (Peek() != '[')
        return FailUnexpected("the scanned folder, an array", kNotScanFile);
    ++m_pos;
    // The same m_entry is refilled for every entry, so a sink has to copy what it wants to keep.
    // The root's info object is required before the loop, which then sees only a comma or a
    // closing bracket.
    if (!ReadEntry(m_entry, true) || !SinkResult(sink.BeginFolder(m_entry)))
        return false;
    std::uint64_t depth = 1;
    while (depth > 0) {
        SkipSpace();
        int c = Peek();
        if (c == ']') {
            ++m_pos;
            --depth;
            if (!SinkResult(sink.EndFolder()))
                return false;
            continue;
        }
        if (c != ',')
            return FailUnexpected("\",\" or \"]\"");
        ++m_pos;
        SkipSpace();
        c = Peek();
        if (c == '[') {
            ++m_pos;
            if (!ReadEntry(m_entry, false) || !SinkResult(sink.BeginFolder(m_entry)))
                return false;
            ++depth;
        } else if (c == '{') {
            if (!ReadEntry(m_entry, false) || !SinkResult(sink.AddEntry(m_entry)))
                return false;
        } else {
            return FailUnexpected("an entry (\"{\") or a folder (\"[\")", kNotScanFile);
        }
    }
    return true;
}

bool CScanFileReader::ReadEntry(ScanFileEntry& entry, bool root) {
    SkipSpace();
    if (Peek() != '{')
        return FailUnexpected("an info object (\"{\")", kNotScanFile);
    ++m_pos;
    entry.name.clear();
    // Everything is reset because the object is reused; otherwise a field missing here would keep
    // the value of the entry before.
    entry.asize = entry.dsize = entry.nlink = entry.dev = entry.ino = 0;
    entry.excluded = entry.hasDev = entry.hasIno = entry.linked = false;
    m_hasName = m_nameHasNul = false;
    SkipSpace();
    if (Peek() == '}') {
        ++m_pos;
    } else {
        for (;;) {
            if (!ReadField(entry))
                return false;
            SkipSpace();
            int c = Peek();
            if (c == '}') {
                ++m_pos;
                break;
            }
            if (c != ',')
                return FailUnexpected("\",\" or \"}\"");
            ++m_pos;
        }
    }
    if (!m_hasName)
        return Fail("an entry has no name");
    return CheckName(entry, root);
}

// Reads one key with its value and stops before the comma or brace. If the name is given twice,
// the later one replaces the earlier.
bool CScanFileReader::ReadField(ScanFileEntry& entry) {
    if (!ReadKey(&m_key))
        return false;
    SkipSpace();
    if (m_key == "name") {
        if (Peek() != '"')
            return Peek() < 0 ? FailUnexpected("a name") : Fail("a name is not a string");
        ++m_pos;
        m_hasName = true;
        return ReadString(&entry.name, m_nameHasNul, "a name");
    }
    if (m_key == "asize")
        return ReadNumber(&entry.asize, "asize");
    if (m_key == "dsize")
        return ReadNumber(&entry.dsize, "dsize");
    if (m_key == "nlink")
        return ReadNumber(&entry.nlink, "nlink");
    // Device and inode numbers take all 64 bits.
    if (m_key == "dev") {
        entry.hasDev = true;
        return ReadNumber(&entry.dev, "dev", UINT64_MAX);
    }
    if (m_key == "ino") {
        // Tells an inode number given as 0 from none given.
        entry.hasIno = true;
        return ReadNumber(&entry.ino, "ino", UINT64_MAX);
    }
    // Any other value, false included, falls through to SkipValue and leaves the mark unset.
    if (m_key == "hlnkc" && Peek() == 't') {
        entry.linked = true;
        return ReadLiteral("true");
    }
    if (m_key == "excluded") {
        // Older files say true, newer ones why; anything but false or null means not scanned.
        int c = Peek();
        // Decided by the first byte alone: "excluded":"pattern" begins with a quote and sets the
        // flag. The value itself is then consumed by SkipValue below.
        entry.excluded = c != 'f' && c != 'n';
        if (!entry.excluded)
            return ReadLiteral(c == 'f' ? "false" : "null");
    }
    return SkipValue();
}

bool CScanFileReader::CheckName(const ScanFileEntry& entry, bool root) {
    const std::string& name = entry.name;
    if (m_nameHasNul)
        return Fail("the name " + Shown(name) + " holds a NUL byte");
    // The root is a path, so it may hold slashes or be "."; the NUL test above applies to it all
    // the same.
    if (root)
        return !name.empty() || Fail("the scanned folder has an empty name");
    if (name.empty())
        return Fail("an entry has an empty name");
    if (name.find('/') != std::string::npos)
        return Fail("the name " + Shown(name) + " holds a \"/\"");
    if (name == "." || name == "..")
        return Fail("an entry is named " + Shown(name));
    return true;
}

// Starts after the opening quote. With a null `out` the string is only checked and passed over,
// without a length limit, and `what` may then be null too.
bool CScanFileReader::ReadString(std::string* out, bool& hasNul, const char* what) {
    if (out != nullptr)
        out->clear();
    hasNul = false;
    for (;;) {
        if (m_pos == m_end && !Fill())
            return FailUnexpected("the end of a string");
        const char* start = m_pos;
        while (m_pos < m_end) {
            auto c = static_cast<unsigned char>(*m_pos);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            ++m_pos;
        }
        // Plain bytes are appended a run at a time, and this must happen before the next Fill
        // overwrites them. Decoded escapes are counted on the next round, which comes before the
        // closing quote is accepted, so 65536 bytes pass and 65537 do not.
        if (out != nullptr) {
            out->append(start, static_cast<std::size_t>(m_pos - start));
            if (out->size() > kMaxString)
                return Fail(std::string(what) + " is longer than " + std::to_string(kMaxString) +
                            " bytes");
        }
        if (m_pos == m_end)
            continue;
        auto c = static_cast<unsigned char>(*m_pos++);
        if (c == '"')
            return true;
        if (c != '\\') {
            char reason[64];
            std::snprintf(reason, sizeof reason,
                          "invalid JSON: a string holds the control byte 0x%02x", c);
            return Fail(reason);
        }
        if (!ReadEscape(out, hasNul))
            return false;
    }
}

bool CScanFileReader::ReadEscape(std::string* out, bool& hasNul) {
    int c = Peek();
    if (c < 0)
        return FailUnexpected("an escape");
    ++m_pos;
    char plain = 0;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        plain = static_cast<char>(c);
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u':
        break;
    default: {
        char reason[64];
        std::snprintf(reason, sizeof reason, "invalid JSON: unknown escape \\%c",
                      c > 0x20 && c < 0x7F ? c : '?');
        return Fail(reason);
    }
    }
    if (plain != 0) {
        if (out != nullptr)
            *out += plain;
        return true;
    }
    std::uint32_t cp = 0;
    if (!ReadHex4(cp))
        return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        return Fail("invalid JSON: a \\u escape is the second half of a pair without the first");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t low = 0;
        if (Peek() < 0)
            return FailUnexpected("the second half of a \\u pair");
        // The tests run left to right and each consumes input. If ReadHex4 has already failed, its
        // own message stands and this one is dropped.
        if (Get() != '\\' || Get() != 'u' || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF)
            return Fail("invalid JSON: a \\u escape is the first half of a pair without the "
                        "second");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    // Only noted here; CheckName turns it into a fault for entry names, while other strings may
    // hold one.
    if (cp == 0)
        hasNul = true;
    if (out != nullptr)
        AppendUtf8(*out, cp);
    return true;
}

// Takes exactly four digits, most significant first: 00e9 runs through 0, 0, 14 and ends at 233.
bool CScanFileReader::ReadHex4(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int c = Peek();
        int digit = HexDigit(c);
        if (digit < 0)
            return c < 0 ? FailUnexpected("a hex digit")
                         : Fail("invalid JSON: a \\u escape needs four hex digits");
        ++m_pos;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// With a null `field` only the syntax is checked, so a skipped value may be negative, fractional
// or of any size. Otherwise the value is stored only when it is a whole number from 0 to `limit`.
bool CScanFileReader::ReadNumber(std::uint64_t* value, const char* field, std::uint64_t limit) {
    bool negative = Peek() == '-';
    if (negative)
        ++m_pos;
    int c = Peek();
    if (!IsDigit(c)) {
        if (field != nullptr && !negative && c >= 0)
            return Fail(std::string(field) + " is not a number");
        return FailUnexpected("a digit");
    }
    std::uint64_t v = 0;
    bool tooLarge = false;
    // A leading zero must stand alone: 0 and 0.0 pass, 01 does not.
    if (c == '0') {
        ++m_pos;
        if (IsDigit(Peek()))
            return Fail("invalid JSON: a number begins with 0");
    } else {
        while (IsDigit(c = Peek())) {
            ++m_pos;
            auto digit = static_cast<std::uint64_t>(c - '0');
            // Tests before multiplying, so v cannot overflow. With the 2^63 - 1 limit and v at
            // 922337203685477580, a last digit of 7 still fits and 8 does not. The remaining
            // digits are still consumed, so the syntax check goes on.
            if (v > (limit - digit) / 10)
                tooLarge = true;
            else
                v = v * 10 + digit;
        }
    }
    bool fraction = false;
    bool exponent = false;
    if (Peek() == '.') {
        ++m_pos;
        if (!IsDigit(Peek()))
            return FailUnexpected("a digit after \".\"");
        while (IsDigit(c = Peek())) {
            ++m_pos;
            // Only a nonzero digit counts as a fraction, so 12.00 is read as 12 and 12.5 is
            // refused.
            fraction = fraction || c != '0';
        }
    }
    if (Peek() == 'e' || Peek() == 'E') {
        ++m_pos;
        exponent = true;
        if (Peek() == '+' || Peek() == '-')
            ++m_pos;
        if (!IsDigit(Peek()))
            return FailUnexpected("a digit of an exponent");
        while (IsDigit(Peek()))
            ++m_pos;
    }
    if (field == nullptr)
        return true;
    // Lets -0 through as 0, while -0.5 is reported as negative and not as a fraction.
    if (negative && (v != 0 || fraction || tooLarge))
        return Fail(std::string(field) + " is negative");
    // Any exponent is refused for a field, even where the result would be whole, as in 1e3.
    if (fraction || exponent)
        return Fail(std::string(field) + " is not a plain whole number");
    if (tooLarge)
        return Fail(std::string(field) +
                    (limit == kNumberLimit ? " is 2^63 or more" : " is 2^64 or more"));
    *value = v;
    return true;
}

// Does not look past the word; in "truex" the x is found by the caller, which expects a comma or a
// closing bracket.
bool CScanFileReader::ReadLiteral(const char* word) {
    for (const char* p = word; *p != '\0'; ++p) {
        if (Peek() != static_cast<unsigned char>(*p))
            return FailUnexpected(word);
        ++m_pos;
    }
    return true;
}

bool CScanFileReader::ReadKey(std::string* key) {
    SkipSpace();
    if (Peek() != '"')
        return FailUnexpected("a field name");
    ++m_pos;
    bool nul = false;
    return ReadString(key, nul, "a field name") && Expect(':', "\":\"");
}

bool CScanFileReader::SkipValue() {
    // The open arrays ("[") and objects ("{") the value is inside, innermost last.
    std::string& open = m_skipStack;
    // The string is a member so that its storage can be reused from one skipped value to the next.
    open.clear();
    for (;;) {
        SkipSpace();
        int c = Peek();
        bool nested = false;
        if (c == '[' || c == '{') {
            ++m_pos;
            SkipSpace();
            // An empty array or object is already a complete value and is never pushed.
            if (Peek() == (c == '[' ? ']' : '}')) {
                ++m_pos;
            } else {
                open.push_back(static_cast<char>(c));
                // An object's first key is read here, so the next round of the outer loop always
                // starts at a value.
                if (c == '{' && !ReadKey(nullptr))
                    return false;
                nested = true;
            }
        } else if (c == '"') {
            ++m_pos;
            bool nul = false;
            if (!ReadString(nullptr, nul, nullptr))
                return false;
        } else if (c == 't' || c == 'f' || c == 'n') {
            if (!ReadLiteral(c == 't' ? "true" : c == 'f' ? "false" : "null"))
                return false;
        } else if (c == '-' || IsDigit(c)) {
            if (!ReadNumber(nullptr, nullptr))
                return false;
        } else {
            return FailUnexpected("a value");
        }
        if (nested)
            continue;
        // After a value: the next one of the innermost array or object, or its end.
        for (;;) {
            // The whole value is done; the comma or bracket after it is left to the caller. For
            // {"a":[1,2]} the stack goes "{", "{[", "{", empty.
            if (open.empty())
                return true;
            SkipSpace();
            char close = open.back() == '[' ? ']' : '}';
            c = Peek();
            if (c == close) {
                ++m_pos;
                open.pop_back();
                continue;
            }
            if (c != ',')
                return FailUnexpected(close == ']' ? "\",\" or \"]\"" : "\",\" or \"}\"");
            ++m_pos;
            // In an object a comma must be followed by a key, in an array directly by a value.
            if (open.back() == '{' && !ReadKey(nullptr))
                return false;
            break;
        }
    }
}
