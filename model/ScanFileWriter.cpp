/*
 * Turns a folder tree into JSON text in one string buffer and hands that buffer to a sink piece by
 * piece. Each folder becomes an array that begins with its info object and goes on with its
 * entries: an object for a file, a nested array for a folder. The helpers only append to the
 * buffer; Write alone walks the tree, calls the sink and stops when it fails.
 */
#include "model/ScanFileWriter.h"

#include "model/FolderNode.h"
#include "model/FolderTree.h"

#include <charconv>
#include <vector>

namespace {
// Handed to the sink in pieces of about this size.
constexpr std::size_t kChunkBytes = 256 * 1024;

// The buffer cannot be too small: the largest 64-bit value has 20 digits. to_chars writes no
// terminator, so the length comes from the end pointer.
void AppendNumber(std::string& out, std::uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendString(std::string& out, const char* text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char* p = text; *p != '\0'; ++p) {
        // Unsigned, so that bytes from 0x80 up pass the test below; as negative chars they would
        // fail it and be escaped.
        auto c = static_cast<unsigned char>(*p);
        // DEL too: other readers refuse it unescaped.
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        out += '\\';
        switch (c) {
        case '"':
        case '\\':
            out += static_cast<char>(c);
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default:
            out += "u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '"';
}

void AppendInfo(std::string& out, const char* name, std::uint64_t size, bool file) {
    out += "{\"name\":";
    AppendString(out, name);
    // An empty file gets a name and no size fields.
    if (file && size != 0) {
        // The tree keeps the space each file takes, not its length: both fields carry it.
        out += ",\"asize\":";
        AppendNumber(out, size);
        out += ",\"dsize\":";
        AppendNumber(out, size);
    }
    out += '}';
}

// A folder being written and the slot of its next entry.
struct OpenFolder {
    const FolderNode* node;
    std::uint32_t next;
};
} // namespace

bool CScanFileWriter::Write(const CFolderTree& tree, const std::string& rootName,
                            std::int64_t timestamp, const std::string& version, const Sink& sink) {
    std::string out;
    // The size is tested only after a whole entry is appended, so the buffer may pass kChunkBytes;
    // the spare room saves a reallocation for ordinary names.
    out.reserve(kChunkBytes + 4096);
    out += "[1,2,{\"progname\":\"quiltmapper\",\"progver\":";
    AppendString(out, version.c_str());
    out += ",\"timestamp\":";
    // AppendNumber takes unsigned values: a time of -1 would come out as 18446744073709551615.
    AppendNumber(out, timestamp < 0 ? 0 : static_cast<std::uint64_t>(timestamp));
    out += "},\n[";
    AppendInfo(out, rootName.c_str(), 0, false);

    std::vector<OpenFolder> open{{tree.root, 0}};
    while (!open.empty()) {
        OpenFolder& top = open.back();
        // An empty folder closes here at once, with only its info object inside.
        if (top.next == top.node->count) {
            out += ']';
            open.pop_back();
            continue;
        }
        const FolderNode* node = top.node;
        // Advanced before anything else: the free-space entry is then skipped just once, and the
        // folder resumes at its next slot after a child closes. After the push_back below it would
        // be too late, since that may move the elements and leave `top` dangling.
        const std::uint32_t i = top.next++;
        if (tree.IsFreeSpaceEntry(node, i))
            continue;
        // A comma is right before the first entry too, because the folder's info object precedes
        // it.
        out += ",\n";
        const FolderNode* child = node->children[i];
        if (child != nullptr) {
            out += '[';
            AppendInfo(out, node->names[i], 0, false);
            open.push_back({child, 0}); // `top` is not used past this point
        } else {
            AppendInfo(out, node->names[i], node->sizes[i], true);
        }
        if (out.size() >= kChunkBytes) {
            if (!sink(out.data(), out.size()))
                return false;
            out.clear();
        }
    }
    // Closes the outermost array; the root's own bracket was written when its slots ran out.
    out += "]\n";
    return sink(out.data(), out.size());
}
