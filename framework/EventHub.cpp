/*
 * Keeps named events in a binary search tree keyed by name and runs the callbacks subscribed to
 * them. A lookup by name creates the event if needed and rotates it to the root, so names in
 * frequent use stay near the top; the event pointer it returns can then be used without another
 * search. Subscribing pushes a record onto one of the event's two lists, and notifying, asking and
 * removing walk those lists. The tree owns the events and each event owns its name and records,
 * while owners are only compared and passed back to callbacks. Nothing here takes a lock.
 */
#include "framework/EventHub.h"

#include <cstring>
#include <new>

CEventHub theEventHub;

// ---- CSearchTree ----

CSearchTree::~CSearchTree() {
    DestroyAll();
}

// The last comparison is kept after the descent because its sign tells on which side of parentNode
// the new leaf belongs. When the key exists, neither the tree nor the candidate is changed, so the
// caller still owns the candidate.
CTreeNode* CSearchTree::InsertOrFind(CTreeNode* candidate, bool* found) {
    CTreeNode* parentNode = nullptr;
    CTreeNode* current = root;
    int last = 0;
    while (current != nullptr) {
        last = candidate->Compare(current);
        if (last == 0) {
            *found = true;
            return current;
        }
        parentNode = current;
        current = last < 0 ? current->left : current->right;
    }
    if (parentNode == nullptr)
        root = candidate;
    else if (last < 0)
        parentNode->left = candidate;
    else
        parentNode->right = candidate;
    candidate->parent = parentNode;
    candidate->left = nullptr;
    candidate->right = nullptr;
    *found = false;
    return candidate;
}

// Lifts x one level above its parent and keeps the sort order; x must have a parent. For example,
// with p = 20, x = 10 on its left and 15 on the right of x, x takes the place of p, 20 becomes its
// right child and 15 moves to the left of 20.
void CSearchTree::RotateUp(CTreeNode* x) {
    CTreeNode* p = x->parent;
    CTreeNode* g = p->parent;
    if (g == nullptr)
        root = x;
    else if (g->left == p)
        g->left = x;
    else
        g->right = x;
    x->parent = g;
    if (p->left == x) {
        // The inner subtree of x is handed to p first, since the link that holds it is about to
        // point to p.
        p->left = x->right;
        if (p->left != nullptr)
            p->left->parent = p;
        x->right = p;
    } else {
        p->right = x->left;
        if (p->right != nullptr)
            p->right->parent = p;
        x->left = p;
    }
    p->parent = x;
}

void CSearchTree::MoveToRoot(CTreeNode* x) {
    if (x == nullptr)
        return;
    // Each rotation brings x one level up, and the one that lifts it over the old root also sets
    // root, which ends the loop. x must belong to this tree.
    while (x != root)
        RotateUp(x);
}

namespace {
void DestroySubtree(CTreeNode* node) {
    if (node == nullptr)
        return;
    DestroySubtree(node->left);
    DestroySubtree(node->right);
    delete node;
}
} // namespace

void CSearchTree::DestroyAll() {
    DestroySubtree(root);
    // An empty root makes a second call harmless: the hub's destructor calls this and then deletes
    // the tree, whose own destructor calls it again.
    root = nullptr;
}

// ---- CEvent ----

CEvent::CEvent(const char* eventName) {
    size_t length = std::strlen(eventName);
    // The event holds its own copy, terminator included, so the caller's string may go away
    // afterwards.
    name = new char[length + 1];
    std::memcpy(name, eventName, length + 1);
}

namespace {
void FreeList(EventSubscriber* record) {
    while (record != nullptr) {
        EventSubscriber* next = record->next;
        delete record;
        record = next;
    }
}
} // namespace

CEvent::~CEvent() {
    delete[] name;
    FreeList(listeners);
    FreeList(providers);
}

// Compares bytes as signed values, so those above 127 sort before ASCII. A prefix sorts first:
// "ab" against "abc" differs at the third byte, giving 0 - 99 = -99.
int CEvent::Compare(const CTreeNode* other) const {
    const auto* a = reinterpret_cast<const signed char*>(name);
    const auto* b = reinterpret_cast<const signed char*>(static_cast<const CEvent*>(other)->name);
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a - *b;
        if (*a == 0)
            return 0;
    }
}

// ---- CEventHub ----

namespace {
void Push(EventSubscriber*& head, std::int32_t& count, void* owner, void* callback) {
    head = new EventSubscriber{head, owner, callback};
    ++count;
}

// Removes every record of `owner` in one pass.
void RemoveFrom(EventSubscriber*& head, std::int32_t& count, void* owner) {
    // link is the address of the pointer leading to the current record, so the head needs no
    // special case. After a removal it stays put, as it already leads to the next record.
    EventSubscriber** link = &head;
    while (*link != nullptr) {
        EventSubscriber* record = *link;
        if (record->owner == owner) {
            *link = record->next;
            delete record;
            --count;
        } else {
            link = &record->next;
        }
    }
}

// Recurses to the left and loops to the right. Events left without subscriptions stay in the tree,
// so CEvent pointers held elsewhere remain valid.
void RemoveOwnerFrom(CTreeNode* node, void* owner) {
    while (node != nullptr) {
        RemoveOwnerFrom(node->left, owner);
        auto* event = static_cast<CEvent*>(node);
        RemoveFrom(event->listeners, event->listenerCount, owner);
        RemoveFrom(event->providers, event->providerCount, owner);
        node = node->right;
    }
}
} // namespace

// Without memory for its tree the hub is unavailable rather than a failed start.
CEventHub::CEventHub() : tree(new (std::nothrow) CSearchTree) {}

CEventHub::~CEventHub() {
    if (tree == nullptr)
        return;
    tree->DestroyAll();
    delete tree;
    // Calls may still arrive after the hub's end at exit; the store must survive the
    // optimiser, which may drop stores to an object that is ending.
    *static_cast<CSearchTree* volatile*>(&tree) = nullptr;
}

CEvent* CEventHub::GetEvent(const char* name) {
    if (tree == nullptr || name == nullptr)
        return nullptr;
    // The search compares nodes, so a full event is built as the key even for a lookup; it is
    // deleted again if the name was already there.
    auto* candidate = new CEvent(name);
    bool found = false;
    CTreeNode* node = tree->InsertOrFind(candidate, &found);
    tree->MoveToRoot(node);
    if (found)
        delete candidate;
    return static_cast<CEvent*>(node);
}

CEvent* CEventHub::AddListener(CEvent* event, void* owner, ListenerCallback callback) {
    if (tree == nullptr || event == nullptr)
        return nullptr;
    // An incomplete subscription is not recorded, yet the event is still returned. Adding the same
    // owner twice makes two records, and both are called.
    if (owner == nullptr || callback == nullptr)
        return event;
    Push(event->listeners, event->listenerCount, owner, reinterpret_cast<void*>(callback));
    return event;
}

CEvent* CEventHub::AddListener(const char* name, void* owner, ListenerCallback callback) {
    return AddListener(GetEvent(name), owner, callback);
}

CEvent* CEventHub::AddProvider(CEvent* event, void* owner, ProviderCallback callback) {
    if (tree == nullptr || event == nullptr)
        return nullptr;
    if (owner == nullptr || callback == nullptr)
        return event;
    Push(event->providers, event->providerCount, owner, reinterpret_cast<void*>(callback));
    return event;
}

CEvent* CEventHub::AddProvider(const char* name, void* owner, ProviderCallback callback) {
    return AddProvider(GetEvent(name), owner, callback);
}

// A listener added to this event during the round goes in at the head, behind the walk, and is
// first called by the next Notify.
CEvent* CEventHub::Notify(CEvent* event, void* argument) {
    if (tree == nullptr || event == nullptr)
        return nullptr;
    // The successor is read before each call, so a listener may remove its own record.
    for (EventSubscriber* record = event->listeners; record != nullptr;) {
        EventSubscriber* next = record->next;
        if (record->owner != nullptr && record->callback != nullptr)
            reinterpret_cast<ListenerCallback>(record->callback)(record->owner, event, argument);
        record = next;
    }
    return event;
}

// A result of 0 can also be a provider's own answer; GetProviderCount gives the bound for index.
std::intptr_t CEventHub::Ask(CEvent* event, std::int32_t index) {
    if (tree == nullptr || event == nullptr || index < 0)
        return 0;
    EventSubscriber* record = event->providers;
    for (std::int32_t i = 0; i < index && record != nullptr; ++i)
        record = record->next;
    if (record == nullptr || record->owner == nullptr || record->callback == nullptr)
        return 0;
    return reinterpret_cast<ProviderCallback>(record->callback)(record->owner, event);
}

std::int32_t CEventHub::GetProviderCount(CEvent* event) {
    if (tree == nullptr || event == nullptr)
        return 0;
    return event->providerCount;
}

CEvent* CEventHub::RemoveListener(CEvent* event, void* owner) {
    if (tree == nullptr)
        return nullptr;
    if (event != nullptr && owner != nullptr)
        RemoveFrom(event->listeners, event->listenerCount, owner);
    return event;
}

CEvent* CEventHub::RemoveProvider(CEvent* event, void* owner) {
    if (tree == nullptr)
        return nullptr;
    if (event != nullptr && owner != nullptr)
        RemoveFrom(event->providers, event->providerCount, owner);
    return event;
}

void CEventHub::RemoveOwner(void* owner) {
    if (tree == nullptr)
        return;
    RemoveOwnerFrom(tree->root, owner);
}
