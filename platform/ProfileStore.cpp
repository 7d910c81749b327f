#include "platform/ProfileStore.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// The file is written here with POSIX calls rather than through QSettings: in this Qt a failed
// write (a full disk) still lets QSaveFile commit the truncated temporary file and report
// success, and QSettings keeps a parsed copy of each file that it trusts while size and
// modification time (to the millisecond) look unchanged, so a file rewritten quickly can be
// read back stale. The text stays the one QSettings reads and writes for integers.

namespace {

// A settings file is a few hundred bytes; anything far larger is not ours to parse.
constexpr off_t kMaxFileSize = 1 << 20;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool IsBlank(std::string_view line) {
    return Trim(line).empty();
}

// "[name]" gives true and the section's name.
bool SectionOf(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    name = Trim(line.substr(1, line.size() - 2));
    return true;
}

// "key = value" gives true with both parts trimmed; comments and other lines give false.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
        return false;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

// Signed decimal text (optionally in double quotes) that fits 32 bits.
bool ParseInt32(std::string_view text, std::int32_t& value) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::int64_t{INT32_MAX} + 1)
            return false;
    }
    std::int64_t result = negative ? -magnitude : magnitude;
    if (result < INT32_MIN || result > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

// The per-user settings folder of the XDG base directories; a relative XDG_CONFIG_HOME is
// ignored, as those rules ask.
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + (home[1] == '\0' ? "" : "/") + ".config";
    return {};
}

std::string JoinPath(std::string folder, const std::string& name) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + name;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    // O_NONBLOCK: a FIFO in the file's place must not hang the start-up.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    char buffer[4096];
    while (ok) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        else if (got == 0)
            break;
        else
            content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > static_cast<std::size_t>(kMaxFileSize))
            ok = false;
    }
    close(fd);
    return ok;
}

// Creates `folder` and its missing parents (mode 0700, as for the settings folder itself).
bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes `data` to a new file beside `target` and renames it over `target`.
bool ReplaceFile(const std::string& target, const std::string& data) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == 0 ? "/" : target.substr(0, slash);
    if (!MakeFolders(folder))
        return false;

    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    struct stat old {};
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, data) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Makes the rename itself durable; a failure here does not undo the new file.
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

} // namespace

CProfileStore::CProfileStore(const char* organisation, const char* application, const char* group)
    : group(group) {
    std::string folder = ConfigFolder();
    if (folder.empty())
        return;
    path = JoinPath(JoinPath(folder, organisation), std::string(application) + ".conf");
    std::string content;
    if (ReadWholeFile(path, content)) {
        lines = SplitLines(content);
        onDisk = std::move(content);
        readWhole = true;
    }
}

// The first line of the group that sets `name` counts; Compose keeps only that one.
bool CProfileStore::FindValue(const std::string& name, std::string& text) const {
    bool inGroup = false;
    for (const std::string& line : lines) {
        std::string_view section, key, value;
        if (SectionOf(line, section))
            inGroup = section == group;
        else if (inGroup && KeyOf(line, key, value) && key == name) {
            text = value;
            return true;
        }
    }
    return false;
}

bool CProfileStore::ReadInt(const char* name, std::int32_t& value) const {
    for (const auto& [writtenName, writtenValue] : written)
        if (writtenName == name) {
            value = writtenValue;
            return true;
        }
    std::string text;
    return FindValue(name, text) && ParseInt32(text, value);
}

void CProfileStore::WriteInt(const char* name, std::int32_t value) {
    for (auto& entry : written)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    written.emplace_back(name, value);
}

// The file's lines with the written values in place: each replaces the first line of the
// group that sets it (later ones are dropped), new ones follow the group's last line, and a
// missing group is added at the end. Every other line is kept as it was.
std::string CProfileStore::Compose() const {
    std::vector<std::string> out;
    std::vector<bool> placed(written.size(), false);
    bool inGroup = false;
    bool seenGroup = false;
    bool inFirstGroup = false;
    std::size_t insertAt = 0;
    for (const std::string& line : lines) {
        std::string_view section, key, value;
        if (SectionOf(line, section)) {
            inGroup = section == group;
            inFirstGroup = inGroup && !seenGroup;
            seenGroup = seenGroup || inGroup;
        } else if (inGroup && KeyOf(line, key, value)) {
            std::size_t i = 0;
            while (i < written.size() && written[i].first != key)
                ++i;
            if (i < written.size()) {
                if (placed[i])
                    continue;
                placed[i] = true;
                out.push_back(written[i].first + "=" + std::to_string(written[i].second));
                if (inFirstGroup)
                    insertAt = out.size();
                continue;
            }
        }
        out.push_back(line);
        if (inFirstGroup && !IsBlank(line))
            insertAt = out.size();
    }
    if (!seenGroup) {
        if (!out.empty() && !IsBlank(out.back()))
            out.emplace_back();
        out.push_back("[" + group + "]");
        insertAt = out.size();
    }
    std::vector<std::string> added;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (!placed[i])
            added.push_back(written[i].first + "=" + std::to_string(written[i].second));
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());

    std::string text;
    for (const std::string& line : out)
        text += line + "\n";
    return text;
}

bool CProfileStore::Save() {
    if (path.empty())
        return false;
    // A file that already says all this is left alone: no write and no wait for the disk (the
    // program saves its settings at every start).
    std::string text = Compose();
    if (readWhole && text == onDisk) {
        written.clear();
        return true;
    }
    // A settings file kept elsewhere through a symbolic link stays a link: its target is
    // replaced.
    std::string target = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    if (!ReplaceFile(target, text))
        return false;
    lines = SplitLines(text);
    onDisk = std::move(text);
    readWhole = true;
    written.clear();
    return true;
}
