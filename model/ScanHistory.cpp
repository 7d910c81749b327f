/*
 * Keeps past scans as files whose names alone tell root and time, so there is no index to hold in
 * step with the folder. FileName builds such a name and ParseFileName takes it apart; the two must
 * change together. Save writes a scan through CScanFileWriter into a gzip file, then lists the
 * folder and removes what Expired picks. ScansOf and NewestBefore list the folder afresh at each
 * call and match roots by key, not by the readable part of the name.
 */
#include "model/ScanHistory.h"

#include "model/FolderTree.h"
#include "model/ScanFileWriter.h"
#include "platform/CacheFolder.h"
#include "platform/GzipFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace {
// An array, not a pointer: ParseFileName takes the suffix length from its sizeof.
const char kSuffix[] = ".json.gz";
constexpr char kSeparator = '@';
// The readable part of a name stops here; the key tells roots apart anyway.
constexpr std::size_t kReadableBytes = 64;
// "YYYYMMDD-HHMMSS.mmm"
constexpr std::size_t kTimeLength = 19;

// The root without the "/" that may end it ("/" itself stays).
std::string Normalized(const std::string& rootPath) {
    // "/home/u//" gives "/home/u". RootKey and FileName both go through here, so the spellings of
    // a root with and without the end slash share one history.
    std::string root = rootPath;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// "/home/u" gives "home_u", "/" gives "_" and "/.cache" gives "_.cache". The separator '@' is not
// among the plain characters, so it cannot get into this part. A character of several UTF-8 bytes
// becomes as many underscores.
std::string Readable(const std::string& root) {
    std::string text;
    for (char c : root) {
        if (text.size() == kReadableBytes)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (c == '/' && text.empty())
            continue;
        text += plain ? c : '_';
    }
    // A name that begins with "." would be hidden, and hidden files are not history.
    if (text.empty() || text[0] == '.')
        text.insert(text.begin(), '_');
    return text;
}

std::string TimeText(std::int64_t timeMs) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(timeMs)};
    // Rounded down, not toward zero, so that a time before 1970 still has a clock between 0 and 24
    // hours: -1 ms becomes 19691231-235959.999.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{time - day};
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d%02u%02u-%02d%02d%02d.%03d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

// The caller must make sure that `count` characters exist from `at` on. Comparing the end refuses
// a number that stops early: "1x" parses as 1 but leaves a character over.
bool ReadDigits(const std::string& text, std::size_t at, std::size_t count, int& value) {
    const char* begin = text.data() + at;
    auto [end, error] = std::from_chars(begin, begin + count, value);
    return error == std::errc() && end == begin + count;
}

bool ParseTime(const std::string& text, std::int64_t& timeMs) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The length is tested first, as the fixed positions read after it are not checked one by one.
    if (text.size() != kTimeLength || text[8] != '-' || text[15] != '.' ||
        !ReadDigits(text, 0, 4, y) || !ReadDigits(text, 4, 2, mo) || !ReadDigits(text, 6, 2, d) ||
        !ReadDigits(text, 9, 2, h) || !ReadDigits(text, 11, 2, mi) || !ReadDigits(text, 13, 2, s) ||
        !ReadDigits(text, 16, 3, ms))
        return false;
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                              day(static_cast<unsigned>(d))};
    // The date check knows month lengths and leap years: 20230229 is refused, 20240229 passes.
    if (!date.ok() || h > 23 || mi > 59 || s > 59)
        return false;
    // The sum takes the finest unit in it, milliseconds, so its count needs no conversion:
    // "19700102-000000.500" gives 86400500.
    const auto time = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
    timeMs = time.time_since_epoch().count();
    return true;
}

// A whole number from the environment, or `fallback`.
std::uint64_t EnvironmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    std::uint64_t value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    auto [stop, error] = std::from_chars(text, end, value);
    // The whole text must be the number: "10x", "-1", " 5" and values beyond 64 bits give the
    // fallback.
    return error == std::errc() && stop == end ? value : fallback;
}
} // namespace

CScanHistory::CScanHistory(std::string folder, Limits limits)
    : m_folder(std::move(folder)), m_limits(limits) {}

std::string CScanHistory::DefaultFolder() {
    return CCacheFolder::UserFolder("quiltmapper");
}

CScanHistory::Limits CScanHistory::DefaultLimits() {
    Limits limits;
    // Capped before the cast: 4294967296 would otherwise be cut to 0 and switch the history off.
    limits.scans = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(EnvironmentNumber("QM_HISTORY_SCANS", limits.scans), UINT32_MAX));
    const std::uint64_t mib = EnvironmentNumber("QM_HISTORY_MIB", limits.bytes >> 20);
    // Tested before the shift, which would drop the high bits of a huge value and leave a small
    // limit. The default passes through unchanged: 1 GiB is 1024 MiB, shifted back to 1 GiB.
    limits.bytes = mib > (UINT64_MAX >> 20) ? UINT64_MAX : mib << 20;
    return limits;
}

std::string CScanHistory::RootKey(const std::string& rootPath) {
    // FNV-1a, 64 bits: short, stable across runs and machines.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : Normalized(rootPath)) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // the key would differ between machines.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char text[17];
    // Padded with zeros to 16 digits, the exact length ParseFileName asks for.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string CScanHistory::FileName(const std::string& rootPath, std::int64_t timeMs) {
    return Readable(Normalized(rootPath)) + kSeparator + RootKey(rootPath) + kSeparator +
           TimeText(timeMs) + kSuffix;
}

// Works from the end of the name, where time and key have fixed forms; the readable part is not
// checked. `scan` changes only on success, and its `bytes` must be set by the caller beforehand,
// since the name does not hold them.
bool CScanHistory::ParseFileName(const std::string& name, HistoryScan& scan) {
    const std::size_t suffixLength = sizeof kSuffix - 1;
    if (name.size() < suffixLength ||
        name.compare(name.size() - suffixLength, suffixLength, kSuffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffixLength);
    const std::size_t second = stem.rfind(kSeparator);
    // A separator at position 0 leaves no room for a key, and `second - 1` would wrap round.
    if (second == std::string::npos || second == 0)
        return false;
    const std::size_t first = stem.rfind(kSeparator, second - 1);
    if (first == std::string::npos || second - first - 1 != 16)
        return false;
    HistoryScan parsed;
    parsed.key = stem.substr(first + 1, 16);
    if (parsed.key.find_first_not_of("0123456789abcdef") != std::string::npos ||
        !ParseTime(stem.substr(second + 1), parsed.timeMs))
        return false;
    parsed.fileName = name;
    parsed.bytes = scan.bytes;
    scan = std::move(parsed);
    return true;
}

std::vector<std::string> CScanHistory::Expired(std::vector<HistoryScan> scans,
                                               const std::string& keep, const Limits& limits) {
    // Newest first; a tie goes by name, so every run decides alike.
    std::sort(scans.begin(), scans.end(), [](const HistoryScan& a, const HistoryScan& b) {
        return a.timeMs != b.timeMs ? a.timeMs > b.timeMs : a.fileName > b.fileName;
    });
    std::vector<std::string> expired;
    // Points into `scans`, which must not be sorted or resized from here on.
    std::vector<const HistoryScan*> kept;
    std::map<std::string, std::uint32_t> perRoot;
    std::uint64_t total = 0;
    // The new scan takes its root's first place, whatever its time.
    for (const HistoryScan& scan : scans)
        if (scan.fileName == keep)
            ++perRoot[scan.key];
    for (const HistoryScan& scan : scans) {
        if (scan.fileName != keep) {
            std::uint32_t& count = perRoot[scan.key];
            // With a limit of 3 and `keep` already counted, the two newest others of that root
            // stay; other roots count for themselves.
            if (count >= limits.scans) {
                expired.push_back(scan.fileName);
                continue;
            }
            ++count;
        }
        kept.push_back(&scan);
        total += scan.bytes;
    }
    // Then the oldest of every root go until the whole fits.
    for (auto it = kept.rbegin(); it != kept.rend() && total > limits.bytes; ++it) {
        // Going backwards starts at the oldest. With a limit of 100 and sizes 60, 30, 40 from
        // newest to oldest, the 40 goes and the remaining 90 fit. `keep` is passed over, so a new
        // scan larger than the limit stays, alone.
        if ((*it)->fileName == keep)
            continue;
        expired.push_back((*it)->fileName);
        total -= (*it)->bytes;
    }
    return expired;
}

bool CScanHistory::Save(const CFolderTree& tree, std::int64_t timeMs, const std::string& version,
                        std::string& error) const {
    // Tested before the folder is touched, so a history that is switched off does not even create
    // it.
    if (tree.root == nullptr || m_limits.scans == 0) {
        error = "nothing to keep";
        return false;
    }
    CCacheFolder folder(m_folder);
    if (!folder.Create() || !folder.Lock()) {
        error = m_folder + ": the history folder cannot be made or written";
        return false;
    }
    folder.RemoveLeftovers();

    const std::string name = FileName(tree.rootPath, timeMs);
    CGzipFile file;
    // Each step runs only if the one before it succeeded. Close belongs to the chain: a file that
    // cannot be finished counts as not written, and no old scan is removed for it. The lambda
    // passes a failed write back to the writer, which then stops. The file's timestamp is in whole
    // seconds; the milliseconds live only in the name.
    const bool written =
        file.Open(folder.PathOf(name)) &&
        CScanFileWriter::Write(
            tree, Normalized(tree.rootPath), timeMs / 1000, version,
            [&file](const char* data, std::size_t size) { return file.Write(data, size); }) &&
        file.Close();
    if (!written) {
        error = folder.PathOf(name) + ": " + file.ErrorText();
        file.Discard();
        return false;
    }

    std::vector<HistoryScan> scans;
    // Listed after the new file is closed, so that its size counts toward the total. Names that
    // ParseFileName refuses never reach Expired and so are never removed.
    for (const CachedFile& cached : folder.Files()) {
        HistoryScan scan;
        scan.bytes = cached.bytes;
        if (ParseFileName(cached.name, scan))
            scans.push_back(std::move(scan));
    }
    const std::vector<std::string> expired = Expired(std::move(scans), name, m_limits);
    for (const std::string& old : expired)
        folder.Remove(old);
    return true;
}

std::vector<HistoryScan> CScanHistory::ScansOf(const std::string& rootPath) const {
    const std::string key = RootKey(rootPath);
    std::vector<HistoryScan> scans;
    for (const CachedFile& cached : CCacheFolder(m_folder).Files()) {
        HistoryScan scan;
        scan.bytes = cached.bytes;
        if (ParseFileName(cached.name, scan) && scan.key == key)
            scans.push_back(std::move(scan));
    }
    // Oldest first, the reverse of the order in Expired; NewestBefore relies on it.
    std::sort(scans.begin(), scans.end(),
              [](const HistoryScan& a, const HistoryScan& b) { return a.timeMs < b.timeMs; });
    return scans;
}

bool CScanHistory::NewestBefore(const std::string& rootPath, std::int64_t timeMs,
                                HistoryScan& scan) const {
    const std::vector<HistoryScan> scans = ScansOf(rootPath);
    for (auto it = scans.rbegin(); it != scans.rend(); ++it) {
        // Strictly before: with scans at 100, 200 and 300, asking for 300 gives 200, so a scan is
        // not compared with itself. `scan` is left alone when none is found.
        if (it->timeMs < timeMs) {
            scan = *it;
            return true;
        }
    }
    return false;
}
