// The event hub: a process-wide registry of named events through which parts of the program
// announce things to, and ask things of, parts they hold no pointer to.
//
// An event comes into being the first time it is named (GetEvent) and lives until exit. Each
// has listeners, all called newest first by Notify, and providers, one of which Ask calls by
// position (0 is the newest). Subscriptions are removed by owner alone. The hub is unavailable
// (every call does nothing and returns null or 0) when its tree could not be made, and again
// after it was destroyed at exit.
#pragma once

#include <cstdint>

class CEvent;

using ListenerCallback = void (*)(void* owner, CEvent* event, void* argument);
using ProviderCallback = std::intptr_t (*)(void* owner, CEvent* event);

// One subscription; lists are singly linked, new records at the head.
struct EventSubscriber {
    EventSubscriber* next;
    void* owner;    // never owned, never dereferenced by the hub
    void* callback; // a ListenerCallback or a ProviderCallback, by list
};

// Base of the nodes of the hub's search tree.
class CTreeNode {
public:
    CTreeNode() = default;
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;
    virtual ~CTreeNode() = default;
    // Negative when this node sorts before `other`, 0 for the same key, positive after.
    virtual int Compare(const CTreeNode* other) const = 0;

    CTreeNode* left = nullptr;
    CTreeNode* right = nullptr;
    CTreeNode* parent = nullptr;
};

// An unbalanced binary search tree that moves every looked-up node to the root.
class CSearchTree {
public:
    CSearchTree() = default;
    CSearchTree(const CSearchTree&) = delete;
    CSearchTree& operator=(const CSearchTree&) = delete;
    ~CSearchTree();

    // Links `candidate` as a leaf unless a node with its key exists; returns that node or the
    // candidate, with `found` telling which.
    CTreeNode* InsertOrFind(CTreeNode* candidate, bool* found);
    void RotateUp(CTreeNode* x);
    void MoveToRoot(CTreeNode* x);
    // Destroys every node, children before their parents.
    void DestroyAll();

    CTreeNode* root = nullptr;
};

class CEvent : public CTreeNode {
public:
    explicit CEvent(const char* eventName);
    ~CEvent() override;
    int Compare(const CTreeNode* other) const override;
    const char* GetName() const { return name; }

    char* name;
    std::int32_t listenerCount = 0;
    EventSubscriber* listeners = nullptr;
    std::int32_t providerCount = 0;
    EventSubscriber* providers = nullptr;
};

class CEventHub {
public:
    CEventHub();
    CEventHub(const CEventHub&) = delete;
    CEventHub& operator=(const CEventHub&) = delete;
    ~CEventHub();

    CEvent* GetEvent(const char* name);
    CEvent* AddListener(CEvent* event, void* owner, ListenerCallback callback);
    CEvent* AddListener(const char* name, void* owner, ListenerCallback callback);
    CEvent* AddProvider(CEvent* event, void* owner, ProviderCallback callback);
    CEvent* AddProvider(const char* name, void* owner, ProviderCallback callback);
    CEvent* Notify(CEvent* event, void* argument);
    std::intptr_t Ask(CEvent* event, std::int32_t index);
    std::int32_t GetProviderCount(CEvent* event);
    CEvent* RemoveListener(CEvent* event, void* owner);
    CEvent* RemoveProvider(CEvent* event, void* owner);
    void RemoveOwner(void* owner);

    bool IsAvailable() const { return tree != nullptr; }
    CSearchTree* tree;
};

extern CEventHub theEventHub;
