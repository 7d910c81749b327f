// CPtrList: an ordered list of untyped pointers with opaque positions; it owns its nodes, not
// the pointers it holds. A position stays valid until its entry is removed; GetNext, GetAt and
// RemoveAt take only valid positions (not null).
#pragma once

struct __POSITION {};
using POSITION = __POSITION*;

class CPtrList {
public:
    CPtrList() = default;
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;
    ~CPtrList() { RemoveAll(); }

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_head); }
    POSITION AddTail(void* value);
    // Returns the value at `pos` and moves `pos` to the next entry (null after the last).
    void* GetNext(POSITION& pos) const;
    void* GetAt(POSITION pos) const { return reinterpret_cast<Node*>(pos)->value; }
    // The first entry holding `value` at or after `start` (from the head when null).
    POSITION Find(void* value, POSITION start = nullptr) const;
    void RemoveAt(POSITION pos);
    void RemoveAll();

private:
    struct Node {
        Node* next;
        Node* prev;
        void* value;
    };
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
