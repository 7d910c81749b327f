/*
 * Keeps a doubly linked list whose positions are the node addresses themselves, so adding and
 * removing relink neighbours without moving any entry.
 */
#include "platform/PtrList.h"

POSITION CPtrList::AddTail(void* value) {
    Node* n = new Node{nullptr, m_tail, value};
    if (m_tail != nullptr)
        m_tail->next = n;
    else
        m_head = n;
    m_tail = n;
    ++m_count;
    return reinterpret_cast<POSITION>(n);
}

// Moves pos on before returning, so a caller that kept the old position can pass it to RemoveAt
// and continue with pos.
void* CPtrList::GetNext(POSITION& pos) const {
    Node* n = reinterpret_cast<Node*>(pos);
    pos = reinterpret_cast<POSITION>(n->next);
    return n->value;
}

// The entry at start is tested too, so a search for further duplicates must begin after the last
// match.
POSITION CPtrList::Find(void* value, POSITION start) const {
    for (Node* n = start != nullptr ? reinterpret_cast<Node*>(start) : m_head; n != nullptr;
         n = n->next)
        if (n->value == value)
            return reinterpret_cast<POSITION>(n);
    return nullptr;
}

void CPtrList::RemoveAt(POSITION pos) {
    Node* n = reinterpret_cast<Node*>(pos);
    if (n->prev != nullptr)
        n->prev->next = n->next;
    else
        m_head = n->next;
    if (n->next != nullptr)
        n->next->prev = n->prev;
    else
        m_tail = n->prev;
    delete n;
    --m_count;
}

void CPtrList::RemoveAll() {
    while (m_head != nullptr) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
}
