/*
 * Blocks are added, handed to another arena or freed together, never resized, so a name's address
 * holds until its block is freed.
 */
#include "model/NameArena.h"

#include "model/FolderNode.h"

#include <cstring>
#include <utility>

namespace {
constexpr std::uint32_t kBlockBytes = 8 * 1024;
}

NameArena::~NameArena() {
    Release();
}

void NameArena::NewBlock(std::uint32_t need) {
    // A need of 9000 gets a block of exactly 9000, a need of 20 gets 8192; the previous block's
    // remainder goes unused.
    std::uint32_t block = need > kBlockBytes ? need : kBlockBytes;
    m_next = new char[block];
    m_left = block;
    m_blocks.push_back(m_next);
    m_reserved += block;
}

void NameArena::FoldCase(char* name, std::uint32_t length) {
    ApplyNameRule(name, length);
}

void NameArena::Adopt(NameArena& other) {
    m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
    m_reserved += other.m_reserved;
    // Without this both arenas would delete the same blocks.
    other.m_blocks.clear();
    other.m_next = nullptr;
    other.m_left = 0;
    other.m_reserved = 0;
}

void NameArena::Release() {
    for (char* block : m_blocks)
        delete[] block;
    m_blocks.clear();
    m_next = nullptr;
    // No room left makes the next Copy start a new block.
    m_left = 0;
    m_reserved = 0;
}

void NameArena::Swap(NameArena& other) {
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_next, other.m_next);
    std::swap(m_left, other.m_left);
    std::swap(m_reserved, other.m_reserved);
}
