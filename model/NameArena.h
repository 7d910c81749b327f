// NameArena: the store of the entry names of one scanned tree. Names are copied into large
// blocks one after the other and freed all at once with the tree, so a name costs its
// characters and its NUL and nothing more: no allocation header, no rounding.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class NameArena {
public:
    NameArena() = default;
    NameArena(const NameArena&) = delete;
    NameArena& operator=(const NameArena&) = delete;
    ~NameArena();

    // A NUL-terminated copy of the name, after the name rule of CopyEntryName when `nameRule`
    // is set. It lives until Release or the arena's end.
    char* Copy(const char* name, std::uint32_t length, bool nameRule) {
        const std::uint32_t need = length + 1;
        if (need > m_left)
            NewBlock(need);
        char* copy = m_next;
        std::memcpy(copy, name, length);
        copy[length] = '\0';
        m_next += need;
        m_left -= need;
        if (nameRule)
            FoldCase(copy, length);
        return copy;
    }
    // Takes over every name of `other`, which is left empty: names stored on several threads
    // in arenas of their own end up in the tree's.
    void Adopt(NameArena& other);
    // Frees every name.
    void Release();
    // Exchanges the names of two arenas (each name stays where it is).
    void Swap(NameArena& other);
    // Bytes held in blocks.
    std::uint64_t Reserved() const { return m_reserved; }

private:
    // Starts a block with room for at least `need` bytes.
    void NewBlock(std::uint32_t need);
    static void FoldCase(char* name, std::uint32_t length);

    std::vector<char*> m_blocks;
    char* m_next = nullptr;
    std::uint32_t m_left = 0;
    std::uint64_t m_reserved = 0;
};
