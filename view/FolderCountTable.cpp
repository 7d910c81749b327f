/*
 * Counts sit in a hash table keyed by the folder's address, which is compared but not followed.
 * Find and Insert start at SlotOf and step forward, wrapping at the end. Single entries are not
 * removed and at least half the slots stay empty, so a probe ends at an empty slot.
 */
#include "view/FolderCountTable.h"

#include <cstdint>

namespace {
// Slots: a power of two, at least twice the folders kept.
std::size_t SlotsFor(std::size_t folders) {
    std::size_t slots = 16;
    while (slots < folders * 2)
        slots *= 2;
    return slots;
}
} // namespace

std::size_t FolderCountTable::SlotOf(const FolderNode* folder) const {
    // Records are aligned: the low bits say nothing; a multiplicative hash spreads the rest.
    const auto bits = reinterpret_cast<std::uintptr_t>(folder) >> 4;
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
}

void FolderCountTable::Clear(std::size_t expected) {
    m_slots.assign(SlotsFor(expected), Slot{});
    m_used = 0;
}

const FolderCountTable::Counts* FolderCountTable::Find(const FolderNode* folder) const {
    // A null key would match an empty slot.
    if (m_slots.empty() || folder == nullptr)
        return nullptr;
    for (std::size_t i = SlotOf(folder);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[i];
        if (slot.folder == folder)
            return &slot.counts;
        if (slot.folder == nullptr)
            return nullptr;
    }
}

void FolderCountTable::Insert(const FolderNode* folder, const Counts& counts) {
    // Also gives an empty table its first slots. With 16 slots, the ninth folder makes 18 > 16 and
    // grows it to 32.
    if ((m_used + 1) * 2 > m_slots.size())
        Grow(SlotsFor(m_used + 1));
    std::size_t i = SlotOf(folder);
    while (m_slots[i].folder != nullptr)
        i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = Slot{folder, counts};
    ++m_used;
}

// A slot's index depends on the table size, so entries are inserted anew; pointers from Find do
// not survive this.
void FolderCountTable::Grow(std::size_t slots) {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(slots, Slot{});
    m_used = 0;
    for (const Slot& slot : old)
        if (slot.folder != nullptr)
            Insert(slot.folder, slot.counts);
}
