/*
 * Checks folder paths and decodes file URIs with the help of the system and GLib. The two
 * functions that take a `reason` write their result only on success and the reason only on
 * failure.
 */
#include "platform/FolderPath.h"

#include "platform/DriveTable.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool ResolveFolderPath(const std::string& path, std::string& rootPath, std::string& reason) {
    char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        reason = std::strerror(path.empty() ? ENOENT : errno);
        return false;
    }
    const std::string resolved = real;
    std::free(real);
    // Opening is the real test: O_DIRECTORY refuses a file with ENOTDIR, and a folder without read
    // permission fails here although realpath found it.
    const int fd = open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    rootPath = DriveRootPath(resolved);
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUriPath(const std::string& uri, std::string& path, std::string& reason) {
    gchar* host = nullptr;
    // c_str() ends at the first NUL for GLib, so a URI holding one would otherwise be decoded as
    // its shorter beginning.
    gchar* decoded = uri.find('\0') == std::string::npos
                         ? g_filename_from_uri(uri.c_str(), &host, nullptr)
                         : nullptr;
    const bool local = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0;
    if (decoded != nullptr && local)
        path = decoded;
    else
        reason = decoded == nullptr ? "not a valid file URI" : "not a file on this computer";
    g_free(decoded);
    g_free(host);
    return decoded != nullptr && local;
}
