// The event hub: the shape of its tree, listener and provider lists, removal by owner, and a
// hub that has been destroyed.
#include "framework/EventHub.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Each test gets its own hub, so events of other tests cannot show up in a tree walk.
class EventHubTest : public ::testing::Test {
protected:
    CEventHub hub;
};

// Visits the left subtree, the node, then the right subtree, so a tree in key order yields its
// names sorted. Names are appended, so a caller that walks twice clears the vector first.
void InOrder(const CTreeNode* node, std::vector<std::string>* names) {
    if (node == nullptr)
        return;
    InOrder(node->left, names);
    // The cast is unchecked: it holds only while each node in the tree is a CEvent.
    names->push_back(static_cast<const CEvent*>(node)->GetName());
    InOrder(node->right, names);
}

// Checks every parent link and the key order, so a broken rotation cannot go unnoticed.
void CheckLinks(const CTreeNode* node, const CTreeNode* parent) {
    if (node == nullptr)
        return;
    // The tests start with a null parent, so this also requires that the root has none.
    EXPECT_EQ(node->parent, parent);
    if (node->left != nullptr) {
        // A negative Compare means that the left child sorts before its parent. Only direct
        // neighbours are compared here; the order of the tree as a whole shows in the names from
        // InOrder.
        EXPECT_LT(node->left->Compare(node), 0);
    }
    if (node->right != nullptr) {
        EXPECT_GT(node->right->Compare(node), 0);
    }
    CheckLinks(node->left, node);
    CheckLinks(node->right, node);
}

// Records the order in which its listeners and providers are called.
struct Recorder {
    // Borrowed, and shared by the recorders of a test, so that one vector shows the order of calls
    // across all of them. It must outlive every call from the hub.
    std::vector<std::string>* log;
    std::string tag;
    // Needed only by ListenAndLeave and ListenAndInvite, which call back into the hub; a test that
    // registers either must set it before Notify.
    CEventHub* hub = nullptr;
    void* lastArgument = nullptr;

    // The hub hands back the owner pointer it was given at registration, so the owner must be the
    // Recorder itself for this cast to hold.
    static void Listen(void* owner, CEvent*, void* argument) {
        auto* self = static_cast<Recorder*>(owner);
        self->log->push_back(self->tag);
        self->lastArgument = argument;
    }
    static std::intptr_t Provide(void* owner, CEvent*) {
        auto* self = static_cast<Recorder*>(owner);
        self->log->push_back(self->tag);
        // Makes the answer tell which provider gave it: tag "P2" has length 2 and ends in '2', so
        // it answers 200 + '2'. With a tag that isn't empty the result is never 0, which the hub
        // returns when no provider was asked.
        return static_cast<std::intptr_t>(self->tag.size() * 100 + self->tag.back());
    }
    // Removes its own record while the hub walks the list.
    static void ListenAndLeave(void* owner, CEvent* event, void* argument) {
        Listen(owner, event, argument);
        auto* self = static_cast<Recorder*>(owner);
        // Removal goes by owner, so the record whose callback is running right now leaves the
        // list, and Notify still has to reach the records behind it.
        self->hub->RemoveListener(event, self);
    }
    // Subscribes another recorder while the hub walks the list.
    static void ListenAndInvite(void* owner, CEvent* event, void* argument) {
        Listen(owner, event, argument);
        auto* self = static_cast<Recorder*>(owner);
        self->hub->AddListener(event, self->invitee, &Recorder::Listen);
        // A second call then passes a null owner to AddListener, which stores nothing, so the
        // guest joins only once.
        self->invitee = nullptr;
    }
    Recorder* invitee = nullptr;
};

TEST_F(EventHubTest, LookedUpEventMovesToTheRootAndTheTreeStaysOrdered) {
    CEvent* create = hub.GetEvent("MainFrame Create");
    CEvent* pos = hub.GetEvent("MainFrame Pos");
    CEvent* move = hub.GetEvent("MainFrame Move");
    // The event asked for last is at the root, even when the lookup has just created it.
    EXPECT_EQ(hub.tree->root, move);
    std::vector<std::string> names;
    InOrder(hub.tree->root, &names);
    // "MainFrame Pos" was created before "MainFrame Move" but sorts after it, so creation order
    // would not pass here.
    EXPECT_EQ(names,
              (std::vector<std::string>{"MainFrame Create", "MainFrame Move", "MainFrame Pos"}));
    CheckLinks(hub.tree->root, nullptr);

    // Looking up existing names gives the same events, creates none and brings each to the root.
    for (CEvent* expected : {pos, create, move, pos}) {
        EXPECT_EQ(hub.GetEvent(expected->GetName()), expected);
        // The root was move before the loop, and each pass asks for a different event than the one
        // before, so every lookup has to lift a node from below the root.
        EXPECT_EQ(hub.tree->root, expected);
        CheckLinks(hub.tree->root, nullptr);
    }
    names.clear();
    InOrder(hub.tree->root, &names);
    // Still three nodes: a lookup that missed an existing name would have added a second one.
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(EventHubTest, NamesAreComparedByteByByteWithCase) {
    CEvent* upper = hub.GetEvent("MainFrame Move");
    CEvent* lower = hub.GetEvent("mainframe move");
    CEvent* prefix = hub.GetEvent("MainFrame");
    CEvent* high = hub.GetEvent("MainFrame\xC4");
    EXPECT_NE(upper, lower);
    EXPECT_STREQ(upper->GetName(), "MainFrame Move");
    EXPECT_STREQ(lower->GetName(), "mainframe move");
    // Bytes of 128 and above count as negative: they sort before the terminating zero.
    std::vector<std::string> names;
    InOrder(hub.tree->root, &names);
    // The names differ first after "MainFrame": 0xC4 is -60 as a signed char, the terminator is 0
    // and the space is 32, which gives the first three places. 'm' (109) sorts after 'M' (77), so
    // the lower-case name comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"MainFrame\xC4", "MainFrame", "MainFrame Move",
                                               "mainframe move"}));
    CheckLinks(hub.tree->root, nullptr);
    EXPECT_EQ(hub.GetEvent("MainFrame"), prefix);
    EXPECT_EQ(hub.GetEvent("MainFrame\xC4"), high);
}

TEST_F(EventHubTest, NameIsCopiedByTheEvent) {
    std::string name = "Scan Done";
    CEvent* event = hub.GetEvent(name.c_str());
    // Changes the caller's buffer after the call; an event that kept the pointer would now be
    // named "Xcan Done".
    name[0] = 'X';
    EXPECT_STREQ(event->GetName(), "Scan Done");
    EXPECT_EQ(hub.GetEvent("Scan Done"), event);
}

TEST_F(EventHubTest, ListenersAreCalledNewestFirstAndOncePerRecord) {
    std::vector<std::string> log;
    Recorder a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
    CEvent* event = hub.AddListener("Test Event", &a, &Recorder::Listen);
    EXPECT_EQ(hub.AddListener(event, &b, &Recorder::Listen), event);
    hub.AddListener("Test Event", &c, &Recorder::Listen);
    // A second record for the same owner and callback is kept, not merged with the first, hence
    // the count of 4.
    hub.AddListener(event, &a, &Recorder::Listen);
    EXPECT_EQ(event->listenerCount, 4);

    int argument = 0;
    EXPECT_EQ(hub.Notify(event, &argument), event);
    // Registered as A, B, C, A and called from the newest back.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "B", "A"}));
    EXPECT_EQ(b.lastArgument, &argument);
}

TEST_F(EventHubTest, NotifyWithoutListenersOrEvent) {
    CEvent* event = hub.GetEvent("Quiet Event");
    EXPECT_EQ(hub.Notify(event, nullptr), event);
    EXPECT_EQ(hub.Notify(nullptr, nullptr), nullptr);
}

TEST_F(EventHubTest, NullOwnerCallbackOrEventStoresNothing) {
    std::vector<std::string> log;
    Recorder a{&log, "A"};
    CEvent* event = hub.GetEvent("Test Event");
    // The event comes back although nothing was stored, so the return value does not tell whether
    // a record was added. The counts and list heads below do.
    EXPECT_EQ(hub.AddListener(event, nullptr, &Recorder::Listen), event);
    EXPECT_EQ(hub.AddListener(event, &a, nullptr), event);
    EXPECT_EQ(hub.AddProvider(event, nullptr, &Recorder::Provide), event);
    EXPECT_EQ(hub.AddProvider(event, &a, nullptr), event);
    EXPECT_EQ(event->listenerCount, 0);
    EXPECT_EQ(event->listeners, nullptr);
    EXPECT_EQ(hub.GetProviderCount(event), 0);
    EXPECT_EQ(event->providers, nullptr);

    // The cast picks the overload that takes an event; a bare nullptr would fit the one that takes
    // a name equally well.
    EXPECT_EQ(hub.AddListener(static_cast<CEvent*>(nullptr), &a, &Recorder::Listen), nullptr);
    EXPECT_EQ(hub.AddProvider(static_cast<CEvent*>(nullptr), &a, &Recorder::Provide), nullptr);
    EXPECT_EQ(hub.Ask(nullptr, 0), 0);
    EXPECT_EQ(hub.GetProviderCount(nullptr), 0);
    EXPECT_EQ(hub.RemoveListener(nullptr, &a), nullptr);
    EXPECT_EQ(hub.RemoveProvider(nullptr, &a), nullptr);
    hub.Notify(event, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventHubTest, ProvidersAreAskedByPosition) {
    std::vector<std::string> log;
    Recorder p1{&log, "P1"}, p2{&log, "P2"};
    CEvent* event = hub.AddProvider("Test Query", &p1, &Recorder::Provide);
    hub.AddProvider("Test Query", &p2, &Recorder::Provide);
    EXPECT_EQ(hub.GetProviderCount(event), 2);

    // Position 0 is the newest provider: P2 was added last and answers first.
    EXPECT_EQ(hub.Ask(event, 0), 200 + '2');
    EXPECT_EQ(hub.Ask(event, 1), 200 + '1');
    EXPECT_EQ(log, (std::vector<std::string>{"P2", "P1"}));
    // With two providers only 0 and 1 are valid. 2 is the first index past the end, and the
    // negative ones must not reach the list either; the unchanged log shows that no provider ran.
    for (std::int32_t index : {2, 3, -1, INT32_MIN})
        EXPECT_EQ(hub.Ask(event, index), 0) << index;
    EXPECT_EQ(log.size(), 2u);
    // Notify calls listeners only, never providers.
    hub.Notify(event, nullptr);
    EXPECT_EQ(log.size(), 2u);

    EXPECT_EQ(hub.RemoveProvider(event, &p1), event);
    EXPECT_EQ(hub.GetProviderCount(event), 1);
    // Positions are not fixed to a provider: they count through the records that are left, so
    // after a removal position 1 is empty.
    EXPECT_EQ(hub.Ask(event, 0), 200 + '2');
    EXPECT_EQ(hub.Ask(event, 1), 0);
}

TEST_F(EventHubTest, RemoveOwnerClearsBothListsOfEveryEvent) {
    std::vector<std::string> log;
    Recorder x{&log, "X"}, y{&log, "Y"};
    // Several events, so that the walk has to visit left and right subtrees.
    const char* names[] = {"Event M", "Event C", "Event T", "Event A", "Event Z", "Event K"};
    std::vector<CEvent*> events;
    for (const char* name : names) {
        CEvent* event = hub.AddListener(name, &x, &Recorder::Listen);
        hub.AddListener(event, &y, &Recorder::Listen);
        // X now owns the newest and the oldest listener record with Y between them, so its removal
        // has to unlink at both ends of the list.
        hub.AddListener(event, &x, &Recorder::Listen);
        hub.AddProvider(event, &x, &Recorder::Provide);
        hub.AddProvider(event, &y, &Recorder::Provide);
        events.push_back(event);
    }
    hub.GetEvent("Event K"); // a root with subtrees on both sides

    // An address that no record has as its owner: the walk must leave all counts alone.
    int stranger = 0;
    hub.RemoveOwner(&stranger);
    for (CEvent* event : events) {
        EXPECT_EQ(event->listenerCount, 3);
        EXPECT_EQ(event->providerCount, 2);
    }

    hub.RemoveOwner(&x);
    for (CEvent* event : events) {
        EXPECT_EQ(event->listenerCount, 1) << event->GetName();
        EXPECT_EQ(event->providerCount, 1) << event->GetName();
        log.clear();
        hub.Notify(event, nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"Y"}));
        // The tag "Y" has length 1, so the surviving provider answers 100 + 'Y'.
        EXPECT_EQ(hub.Ask(event, 0), 100 + 'Y');
    }
    hub.RemoveOwner(&y);
    std::vector<std::string> walked;
    InOrder(hub.tree->root, &walked);
    EXPECT_EQ(walked.size(), 6u); // events stay although their lists are empty
    for (CEvent* event : events) {
        // The heads must be null again, not just the counts 0, or a later walk would follow a
        // removed record.
        EXPECT_EQ(event->listeners, nullptr);
        EXPECT_EQ(event->providers, nullptr);
    }
}

TEST_F(EventHubTest, RemoveListenerTakesEveryRecordOfTheOwnerOnly) {
    std::vector<std::string> log;
    Recorder a{&log, "A"}, b{&log, "B"};
    CEvent* event = hub.AddListener("Test Event", &a, &Recorder::Listen);
    hub.AddListener(event, &b, &Recorder::Listen);
    hub.AddListener(event, &a, &Recorder::Listen);
    hub.AddProvider(event, &a, &Recorder::Provide);
    // The list reads A, B, A from the newest; both records of A go in one call.
    EXPECT_EQ(hub.RemoveListener(event, &a), event);
    EXPECT_EQ(event->listenerCount, 1);
    EXPECT_EQ(event->providerCount, 1); // the other list is untouched
    hub.Notify(event, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
}

TEST_F(EventHubTest, ListenerMayRemoveItselfOrSubscribeDuringNotify) {
    std::vector<std::string> log;
    Recorder first{&log, "first"}, leaver{&log, "leaver"}, last{&log, "last"};
    Recorder host{&log, "host"}, guest{&log, "guest"};
    leaver.hub = &hub;
    host.hub = &hub;
    host.invitee = &guest;
    // Calls run against the order of registration: last, host, leaver, first. The leaver therefore
    // goes while first is still waiting to be called.
    CEvent* event = hub.AddListener("Test Event", &first, &Recorder::Listen);
    hub.AddListener(event, &leaver, &Recorder::ListenAndLeave);
    hub.AddListener(event, &host, &Recorder::ListenAndInvite);
    hub.AddListener(event, &last, &Recorder::Listen);

    hub.Notify(event, nullptr);
    // The guest went to the head of the list, ahead of the walk: not called this time.
    EXPECT_EQ(log, (std::vector<std::string>{"last", "host", "leaver", "first"}));
    // Four before, less the leaver, plus the guest.
    EXPECT_EQ(event->listenerCount, 4);

    log.clear();
    hub.Notify(event, nullptr);
    // The guest is now the newest record and is called first; the host runs again but has nobody
    // left to invite.
    EXPECT_EQ(log, (std::vector<std::string>{"guest", "last", "host", "first"}));
}

TEST(EventHubLifetime, DestroyedHubDoesNothing) {
    // The hub's storage outlives the hub, as the storage of the global hub does at exit.
    alignas(CEventHub) unsigned char storage[sizeof(CEventHub)];
    // Placement new leaves the storage to the test, so the destructor is called by hand below and
    // no delete may follow.
    auto* hub = new (storage) CEventHub;
    std::vector<std::string> log;
    Recorder a{&log, "A"};
    hub->AddListener("Test Event", &a, &Recorder::Listen);
    hub->AddProvider("Test Event", &a, &Recorder::Provide);
    hub->~CEventHub();

    EXPECT_FALSE(hub->IsAvailable());
    EXPECT_EQ(hub->GetEvent("Test Event"), nullptr);
    // A destroyed hub creates no events either: a new name gets null just like one it used to
    // hold.
    EXPECT_EQ(hub->GetEvent("Another Event"), nullptr);
    EXPECT_EQ(hub->AddListener("Test Event", &a, &Recorder::Listen), nullptr);
    EXPECT_EQ(hub->AddProvider("Test Event", &a, &Recorder::Provide), nullptr);
    hub->RemoveOwner(&a);
    EXPECT_EQ(hub->Notify(nullptr, nullptr), nullptr);
    EXPECT_EQ(hub->Ask(nullptr, 0), 0);
    EXPECT_EQ(hub->GetProviderCount(nullptr), 0);
    EXPECT_EQ(hub->RemoveListener(nullptr, &a), nullptr);
    EXPECT_EQ(hub->RemoveProvider(nullptr, &a), nullptr);
    // Neither the destructor nor the calls after it ran a callback.
    EXPECT_TRUE(log.empty());
}

} // namespace
